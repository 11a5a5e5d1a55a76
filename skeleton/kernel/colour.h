/* The colour vocabulary the engines share: Trinity luma, log pivots, the quintic
 * smoothstep, luminance gates, dye-from-hue, highlight cushions and the soft knee.
 * Portable C: see compat.h. */
#ifndef KESTRANE_KERNEL_COLOUR_H
#define KESTRANE_KERNEL_COLOUR_H

#include "compat.h"

/* Working colour spaces (option indices of every "gamut" choice). */
#define KS_CS_709 0
#define KS_CS_2020 1
#define KS_CS_DWG 2
#define KS_CS_LOGC3 3
#define KS_CS_LOGC4 4

#define KS_PHI 1.618034f
#define KS_INV_PHI 0.618034f

KS_FUNC float ks_mix(float a, float b, float t) { return a + (b - a) * t; }

/* Luma weights, without a floor: each engine floors as it needs. */
KS_FUNC float ks_trinity_luma(float r, float g, float b) {
  return 0.236f * r + 0.618f * g + 0.146f * b;
}
KS_FUNC float ks_rec709_luma(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
KS_FUNC float ks_ap1_luma(float r, float g, float b) { return 0.2722f * r + 0.6741f * g + 0.0537f * b; }

/* Saturation (max - min) / max; 0 for pixels too dark to carry a hue. */
KS_FUNC float ks_saturation(float r, float g, float b) {
  const float mx = ks_max(r, ks_max(g, b));
  const float mn = ks_min(r, ks_min(g, b));
  return mx > 0.0001f ? (mx - mn) / mx : 0.0f;
}

/* Tanh knee: straight up to the pivot, then a roll-off that approaches pivot + range. */
KS_FUNC float ks_tanh_knee(float s, float pivot, float range) {
  if (s <= pivot) return s;
  return pivot + range * ks_tanh((s - pivot) / range);
}

/* Density link of one channel, v * exp(-dw (1.1 - v)). Far above 1.1 the factor
 * overflows (and inf * 0 in a later blend is NaN): only then the exponent is held
 * so the channel stays finite, near e^88. Every finite result is kept exactly. */
KS_FUNC float ks_density_link(float v, float dw) {
  const float e = -dw * (1.1f - v);
  const float out = v * ks_exp(e);
  if (ks_isfinite(out) || !ks_isfinite(v) || !(e > 0.0f)) return out;
  return v * ks_exp(ks_min(e, 88.0f - ks_log(ks_fabs(v))));
}

/* Pivot of the log encodings: where mid grey sits in the code values. */
KS_FUNC float ks_log_pivot(int gamut) {
  if (gamut == KS_CS_DWG) return 0.336f;
  if (gamut == KS_CS_LOGC3) return 0.391f;
  if (gamut == KS_CS_LOGC4) return 0.280f;
  return 0.0f;
}

/* Normalised luma: log encodings are rescaled about half their pivot and clamped
 * to [0, 1]; linear spaces pass L through unchanged (it may exceed 1). */
KS_FUNC float ks_norm_luma(float L, float log_p) {
  if (log_p > 0.0f) return ks_clamp((L - log_p * 0.5f) / (1.0f - log_p * 0.5f), 0.0f, 1.0f);
  return L;
}

/* Quintic smoothstep between low and high; the width never falls below 0.0001. */
KS_FUNC float ks_quintic_smooth(float low, float high, float v) {
  const float s = ks_max(high - low, 0.0001f);
  const float t = ks_clamp((v - low) / s, 0.0f, 1.0f);
  return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

/* Luminance gate: open above the shadow gate, closed above the highlight gate. */
KS_FUNC float ks_gate_mask(float shadow, float highlight, float soft, float v) {
  return ks_quintic_smooth(shadow - soft, shadow + soft, v) *
         (1.0f - ks_quintic_smooth(highlight - soft, highlight + soft, v));
}

/* Highlight cushion: above the threshold the excess rolls off towards
 * threshold + knee. An infinite excess returns that limit instead of inf/inf. */
KS_FUNC float ks_highlight_cushion(float v, float threshold, float knee) {
  if (v > threshold) {
    const float d = (v - threshold) / knee;
    if (!ks_isfinite(d)) return threshold + knee;
    return threshold + knee * d / (1.0f + d);
  }
  return v;
}

/* Dye colour of a direction H on the 0-6 hue scale (0 cyan, 1 green, 2 yellow,
 * 3 red, 4 magenta, 5 blue). */
KS_FUNC void ks_dye_from_hue(float H, float* r, float* g, float* b) {
  const float t = 3.0f - H;
  const float h = t - 6.0f * ks_floor(t / 6.0f);
  if (h < 1.0f) { *r = 1.0f; *g = h; *b = 0.0f; }
  else if (h < 2.0f) { *r = 2.0f - h; *g = 1.0f; *b = 0.0f; }
  else if (h < 3.0f) { *r = 0.0f; *g = 1.0f; *b = h - 2.0f; }
  else if (h < 4.0f) { *r = 0.0f; *g = 4.0f - h; *b = 1.0f; }
  else if (h < 5.0f) { *r = h - 4.0f; *g = 0.0f; *b = 1.0f; }
  else { *r = 1.0f; *g = 0.0f; *b = 6.0f - h; }
}

/* Where an engine's HUD may draw, in the pixel coordinates the engine gets: x in
 * [x0, x1), y in [y0, y1); nothing when `on` is 0. The CPU renders the pixels
 * outside with the HUD compiled away. */
typedef struct {
  int on, x0, x1, y0, y1;
} KsHudBox;

/* A HUD's dimmed view of the graded pixel. Only a hostile source (such as 1e30)
 * drives a grade to NaN or infinity; the HUD shows such a value black rather than
 * writing a non-finite colour for a finite pixel. */
KS_FUNC float ks_hud_dim(float v, float k) { return ks_isfinite(v) ? v * k : 0.0f; }

/* Quadratic soft knee: x below t - k, t above t + k, a smooth bend between. */
KS_FUNC float ks_soft_knee(float x, float t, float k) {
  if (x < t - k) return x;
  if (x > t + k) return t;
  const float d = (x - (t - k)) / (2.0f * k);
  return (t - k) + k * d * (2.0f - d);
}

/* v^y for a base v that is +0, positive or NaN: exactly ks_pow(v, y). The CPU's
 * vector power takes a slow scalar path for a zero base, which blacks and primaries
 * bring often, so where `ok` is 1 (the caller has found y > 0, where 0^y is 0) a
 * zero base takes 1^y times 0 instead. z is ok for v = 0 and 0 for every positive or
 * NaN v (2^200 lifts even the smallest to 1 or more; a NaN loses to 1 in ks_min);
 * with ok 0 it is 0 and this is the plain power, 0^0 = 1 and 0^-y = inf included.
 * Written as arithmetic because the compiler folds a test back into the power's
 * argument. */
KS_FUNC float ks_pow_nonneg_if(float v, float y, float ok) {
  const float z = ok * (1.0f - ks_min(v * 1.2676506e30f * 1.2676506e30f, 1.0f));
  return ks_pow(v + z, y) * (1.0f - z);
}

/* The `ok` of ks_pow_nonneg_if for an exponent y: 1 when y > 0, 0 otherwise (NaN too). */
KS_FUNC float ks_pow_nonneg_ok(float y) { return y > 0.0f ? 1.0f : 0.0f; }

/* ks_pow_nonneg_if for an exponent known to be above 0. */
KS_FUNC float ks_pow_nonneg(float v, float y) { return ks_pow_nonneg_if(v, y, 1.0f); }

/* ---- Shared by several engines: choices, working-space scales, zones, knees ---- */

/* A choice as an engine reads it: v itself from 0 to count - 1, the fallback for
 * every other value (an old project, a careless host). */
KS_FUNC int ks_choice(int v, int count, int fallback) { return (v >= 0 && v < count) ? v : fallback; }

KS_FUNC int ks_min_i(int a, int b) { return a < b ? a : b; }
KS_FUNC int ks_max_i(int a, int b) { return a > b ? a : b; }

/* Chroma scale of the working space: Rec.709 1, Rec.2020 1.8, every other value 2.5. */
KS_FUNC float ks_chroma_gamut_scale(int gamut) {
  if (gamut == KS_CS_709) return 1.0f;
  if (gamut == KS_CS_2020) return 1.8f;
  return 2.5f;
}

/* Tint gain of the working space: DWG 1.2, LogC4 1.5, every other value 1. */
KS_FUNC float ks_tint_gamut_gain(int gamut) {
  if (gamut == KS_CS_DWG) return 1.2f;
  if (gamut == KS_CS_LOGC4) return 1.5f;
  return 1.0f;
}

/* Cubic smoothstep of t, without a clamp: t^2 (3 - 2t). */
KS_FUNC float ks_smooth3(float t) { return t * t * (3.0f - 2.0f * t); }

/* Skin protection: a warm pixel (red above blue) loses up to 85% of its weight. */
KS_FUNC float ks_skin_guard(float r, float b) { return 1.0f - ks_min(0.85f, ks_max(0.0f, r - b) * 1.8f); }

/* Green that gives the Trinity luma L with red r and blue b. */
KS_FUNC float ks_trinity_green(float L, float r, float b) { return (L - (0.236f * r + 0.146f * b)) / 0.618f; }

/* Target chroma (R - L, B - L) of a dye at a saturation, times a working-space scale. */
KS_FUNC void ks_dye_chroma(float dR, float dG, float dB, float sat, float scale, float* t_u, float* t_v) {
  const float t_luma = ks_trinity_luma(dR, dG, dB);
  *t_u = (dR - t_luma) * sat * scale;
  *t_v = (dB - t_luma) * sat * scale;
}

/* Pull of a colour zone at distance dist from its centre: full within `range`,
 * easing to nothing over `soft` (above 0) beyond it. */
KS_FUNC float ks_zone_pull(float dist, float range, float soft) {
  const float q = 1.0f - ks_clamp((dist - range) / soft, 0.0f, 1.0f);
  return dist <= range ? 1.0f : ks_smooth3(q);
}

/* Tanh knee above the pivot over `range`; a range below 0.001 means no knee. The
 * CPU's vector loop works the knee out either way, so without one it takes a range
 * of 1 and drops the result: a zero range would hand tanh the infinities that send
 * the vector tanh down its slow scalar path. */
KS_FUNC float ks_tanh_knee_or_none(float s, float pivot, float range) {
  const int on = !(range < 0.001f);
  const float k = ks_tanh_knee(s, pivot, on ? range : 1.0f);
  return on ? k : s;
}

/* The 0.90/0.10 highlight cushion with a share m_v of the uncompressed value kept. */
KS_FUNC float ks_cushion_keep(float v, float m_v) {
  const float k = ks_highlight_cushion(v, 0.90f, 0.10f);
  return k * (1.0f - m_v) + v * m_v;
}

/* Distance between two hues on a circle of length turn (6 for the 0-6 scale). */
KS_FUNC float ks_hue_dist(float a, float b, float turn) {
  float dist = ks_fabs(a - b);
  if (dist > turn * 0.5f) dist = turn - dist;
  return dist;
}

/* A hue band: full within half its width of the centre, fading out over its
 * softness, on a circle of length turn. */
KS_FUNC float ks_hue_band(float hue, float centre, float half_width, float soft, float turn) {
  return 1.0f - ks_clamp((ks_hue_dist(hue, centre, turn) - half_width) / soft, 0.0f, 1.0f);
}

/* Hexcone hue, 0 red, 2 green, 4 blue, up to 6, of a pixel with the maximum mx,
 * its chroma taken as d (which each engine keeps from 0 in its own way). */
KS_FUNC float ks_hexcone_hue(float r, float g, float b, float mx, float d) {
  float h;
  if (mx == r) {
    h = (g - b) / d;
  } else if (mx == g) {
    h = 2.0f + (b - r) / d;
  } else {
    h = 4.0f + (r - g) / d;
  }
  if (h < 0.0f) h += 6.0f;
  return h;
}

/* Exposure in the 1/2.4 power domain: `add` is added there, floored at 0.001. */
KS_FUNC float ks_exposure24(float v, float add) {
  return ks_pow(ks_max(ks_pow(v, 1.0f / 2.4f) + add, 0.001f), 2.4f);
}

/* Shadow inertia of a normalised luma n: 1 with no inertia, dark^2 (+ eps) at full
 * inertia, dark = 1 - n. dark is at least 0.001 (a NaN n counts as 0.999), so an eps
 * of 0 leaves dark^2 exactly as it is. */
KS_FUNC float ks_shadow_inertia(float n, float inertia, float eps) {
  const float dark = 1.0f - ks_min(n, 0.999f);
  return 1.0f + (dark * dark + eps - 1.0f) * inertia;
}

/* Takes back k of the Trinity luma change of v against L from every channel alike. */
KS_FUNC void ks_luma_takeback(float vR, float vG, float vB, float L, float k, float* oR, float* oG, float* oB) {
  const float delta = ks_trinity_luma(vR, vG, vB) - L;
  *oR = vR - delta * k;
  *oG = vG - delta * k;
  *oB = vB - delta * k;
}

/* Dye thickness of a frame: a push of 0.5 or more gets the full thinning (6 % at a
 * thickness of 1). */
KS_FUNC float ks_dye_thickness(float push, float thickness) {
  const float t_blend = ks_min(2.0f * push, 1.0f);
  const float act_thick = (1.0f - thickness) + 0.94f * thickness;
  return (1.0f - t_blend) + act_thick * t_blend;
}

/* Width of the AETHER balance's inertia and of the linear offset's, from one inertia. */
KS_FUNC float ks_aether_den(float inertia) { return ks_max(inertia * KS_PHI, 0.05f); }
KS_FUNC float ks_linear_den(float inertia) { return ks_max(inertia, 0.05f); }

/* AETHER balance weight: a Gaussian in density 1 - L, of width den (ks_aether_den),
 * so the highlights take the shift. */
KS_FUNC float ks_aether_inertia(float L, float den) {
  const float dl = 1.0f - L;
  return ks_exp(-(dl * dl) / den);
}

/* AETHER density shift: each channel's density moves by v times the weight, scaled by
 * its own phi-power anchor, then all are re-centred so the Trinity density is kept. */
KS_FUNC void ks_aether_density_shift(float R, float G, float B, float vR, float vG, float vB, float weight,
                                     float* oR, float* oG, float* oB) {
  const float dR = ks_max(1.0f - R, 0.000001f);
  const float dG = ks_max(1.0f - G, 0.000001f);
  const float dB = ks_max(1.0f - B, 0.000001f);
  const float aR = ks_pow(ks_max(R, 0.000001f), KS_PHI);
  const float aG = ks_pow(ks_max(G, 0.000001f), KS_PHI);
  const float aB = ks_pow(ks_max(B, 0.000001f), KS_PHI);
  const float sR = dR - vR * weight * aR;
  const float sG = dG - vG * weight * aG;
  const float sB = dB - vB * weight * aB;
  const float d_diff = ks_trinity_luma(sR, sG, sB) - ks_trinity_luma(dR, dG, dB);
  *oR = 1.0f - (sR - d_diff);
  *oG = 1.0f - (sG - d_diff);
  *oB = 1.0f - (sB - d_diff);
}

/* Linear offset's shadow hold: 0 at black, towards 1 in the highlights, over a width
 * den (ks_linear_den). */
KS_FUNC float ks_linear_hold(float L, float den) { return 1.0f - ks_exp(-(L * L) / den); }

/* Linear offset: v times the weight added, then 96 % of the luma change against L
 * taken back. */
KS_FUNC void ks_linear_offset(float R, float G, float B, float L, float vR, float vG, float vB, float weight,
                              float* oR, float* oG, float* oB) {
  ks_luma_takeback(R + vR * weight, G + vG * weight, B + vB * weight, L, 0.96f, oR, oG, oB);
}

/* A chroma zone of Duo and Zone, worked out once per frame: the target chroma
 * (R - L, B - L) of a dye, the chroma distance within which the pull is full and the
 * softness beyond it. */
typedef struct {
  float t_u, t_v, range, soft;
} KsChromaZone;

/* The zone of a dye at a saturation; its range is zone_range 0.45 times the
 * working-space scale g_m, its softness (above 0) the engine's own. */
KS_FUNC void ks_chroma_zone(float dR, float dG, float dB, float sat, float zone_range, float soft, float g_m,
                            KsChromaZone* z) {
  ks_dye_chroma(dR, dG, dB, sat, g_m, &z->t_u, &z->t_v);
  z->range = zone_range * 0.45f * g_m;
  z->soft = soft;
}

/* A pixel's chroma (u, v) = (r - L, b - L), its distance from the zone's target (the
 * 1e-10 keeps the root off zero) and, returned, the zone's pull on it. */
KS_FUNC float ks_chroma_zone_pull(const KsChromaZone* z, float r, float b, float L, float* u, float* v, float* dist) {
  *u = r - L;
  *v = b - L;
  const float du = *u - z->t_u;
  const float dv = *v - z->t_v;
  *dist = ks_sqrt(du * du + dv * dv + 1e-10f);
  return ks_zone_pull(*dist, z->range, z->soft);
}

/* Green that gives red r and blue b the Trinity luma L (see ks_trinity_green) and,
 * returned, the factor that brings the rebuilt colour's luma, floored, back to L. */
KS_FUNC float ks_trinity_rebuild(float L, float r, float b, float* g) {
  *g = ks_trinity_green(L, r, b);
  const float n = ks_max(ks_trinity_luma(r, *g, b), 0.00001f);
  return L / n;
}

/* Darkening of a zone's dye: more with the distance moved, the density and the pull. */
KS_FUNC float ks_zone_dye_scale(float dist, float dye, float pull) {
  return 1.0f / (1.0f + dist * dye * 1.5f * pull);
}

/* Whether the pixel in column x and row pY lies in the panel of columns x0..x0 + w
 * and rows y0..y0 + h (rows counted downward); if so, nx and ny are its place there,
 * 0 to 1 rightward and upward: the offsets over fw and fh, the panel's sides as the
 * HUD keeps them. */
KS_FUNC int ks_hud_panel(int x, int pY, int x0, int y0, int w, int h, float fw, float fh, float* nx, float* ny) {
  if (!(x >= x0 && x <= x0 + w && pY >= y0 && pY <= y0 + h)) return 0;
  *nx = (float)(x - x0) / fw;
  *ny = (float)(y0 + h - pY) / fh;
  return 1;
}

/* ---- HUD geometry and drawing, shared by the engines' overlays ---- */

/* The HUD box of panels that span columns x_lo..x_hi and rows top..bottom (both
 * inclusive, rows counted downward from the top: pY = H - 1 - y). */
KS_FUNC void ks_hud_box(KsHudBox* box, int on, int x_lo, int x_hi, int top, int bottom, int H) {
  box->on = on;
  box->x0 = x_lo;
  box->x1 = x_hi + 1;
  box->y0 = H - 1 - bottom;
  box->y1 = H - top;
}

/* A box holding every pixel of any frame, for HUD geometry that a size far outside
 * its range (or not a number) takes beyond what the integer box can hold. */
KS_FUNC void ks_hud_box_everywhere(KsHudBox* box) {
  box->x0 = -16777216; box->x1 = 16777216;
  box->y0 = -16777216; box->y1 = 16777216;
}

/* The box-and-wheel HUD: a box 220 x 150 (at 1920 wide, times the HUD size) in the
 * bottom-right corner, 60 in from both edges (the margin scales with the width
 * only), and to its left, `gap` apart (scaled like the box), a wheel as high as the
 * box. Rows pY count downward from the top. */
typedef struct {
  int H, bw, bh, box_x, by;  /* the box: columns box_x..box_x + bw, rows by..by + bh */
  float t_sc;                /* width / 1920 times the HUD size */
  float fbw, fbh;            /* the box's sides */
  float r, cx, cy;           /* the wheel's radius and centre */
} KsBoxWheel;

/* Lays the panels out and sets the HUD box around both: two pixels to spare around
 * the wheel for rounding, whatever the sign of the sizes; a wheel beyond any frame
 * (a size no host should send) takes every pixel. */
KS_FUNC void ks_box_wheel(int on, int W, int H, float hud_size, float gap, KsBoxWheel* l, KsHudBox* box) {
  const float b_sc = (float)W / 1920.0f;
  l->t_sc = b_sc * hud_size;
  const int mg = ks_to_int(60.0f * b_sc);
  l->H = H;
  l->bh = ks_to_int(150.0f * l->t_sc);
  l->bw = ks_to_int(220.0f * l->t_sc);
  l->by = H - mg - l->bh;
  l->box_x = W - mg - l->bw;
  const int wheel_x = l->box_x - ks_to_int(gap * l->t_sc) - l->bh;
  l->fbw = (float)l->bw;
  l->fbh = (float)l->bh;
  l->r = l->fbh / 2.0f;
  l->cx = (float)wheel_x + l->r;
  l->cy = (float)l->by + l->r;

  const float rr = ks_fabs(l->r);
  if (rr < 1048576.0f && ks_fabs(l->cx) < 4194304.0f && ks_fabs(l->cy) < 4194304.0f) {
    ks_hud_box(box, on, ks_min_i(l->box_x, (int)ks_floor(l->cx - rr) - 2),
               ks_max_i(l->box_x + l->bw, (int)ks_floor(l->cx + rr) + 2),
               ks_min_i(l->by, (int)ks_floor(l->cy - rr) - 2), ks_max_i(l->by + l->bh, (int)ks_floor(l->cy + rr) + 2),
               H);
  } else {
    box->on = on;
    ks_hud_box_everywhere(box);
  }
}

/* Whether the pixel in column x and row pY lies in the layout's box; if so, nx and
 * ny are its place there, 0 to 1 rightward and upward. */
KS_FUNC int ks_box_wheel_box(const KsBoxWheel* l, int x, int pY, float* nx, float* ny) {
  return ks_hud_panel(x, pY, l->box_x, l->by, l->bw, l->bh, l->fbw, l->fbh, nx, ny);
}

/* A HUD pixel's colour: each sets it and returns 1, for a panel's `return`. */
KS_FUNC int ks_hud_grey(float v, float* hR, float* hG, float* hB) {
  *hR = v; *hG = v; *hB = v;
  return 1;
}
KS_FUNC int ks_hud_rgb(float r, float g, float b, float* hR, float* hG, float* hB) {
  *hR = r; *hG = g; *hB = b;
  return 1;
}
/* The graded colour dimmed by k (non-finite values black, see ks_hud_dim). */
KS_FUNC int ks_hud_dimmed(float r, float g, float b, float k, float* hR, float* hG, float* hB) {
  *hR = ks_hud_dim(r, k); *hG = ks_hud_dim(g, k); *hB = ks_hud_dim(b, k);
  return 1;
}
/* The dimmed colour with a share w of grey v mixed in. */
KS_FUNC int ks_hud_dimmed_mix(float r, float g, float b, float k, float v, float w, float* hR, float* hG, float* hB) {
  *hR = ks_hud_dim(r, k) * (1.0f - w) + v * w;
  *hG = ks_hud_dim(g, k) * (1.0f - w) + v * w;
  *hB = ks_hud_dim(b, k) * (1.0f - w) + v * w;
  return 1;
}

/* A pixel's colour where no HUD panel claims it: as graded, floored at 0, or clamped
 * to [0, 1]. */
KS_FUNC void ks_out_rgb(float r, float g, float b, float* oR, float* oG, float* oB) {
  *oR = r; *oG = g; *oB = b;
}
KS_FUNC void ks_out_floor0(float r, float g, float b, float* oR, float* oG, float* oB) {
  *oR = ks_max(r, 0.0f); *oG = ks_max(g, 0.0f); *oB = ks_max(b, 0.0f);
}
KS_FUNC void ks_out_clamp01(float r, float g, float b, float* oR, float* oG, float* oB) {
  *oR = ks_clamp(r, 0.0f, 1.0f); *oG = ks_clamp(g, 0.0f, 1.0f); *oB = ks_clamp(b, 0.0f, 1.0f);
}

KS_FUNC float ks_hypot(float x, float y) { return ks_sqrt(x * x + y * y); }

/* Angles on the hue wheels: hue 0 of the 0-6 scale at 300 degrees, each hue step
 * 60 degrees clockwise (angles counter-clockwise, up positive). */
#define KS_WHEEL_HUE0 (1.5708f + 0.5236f + 3.14159f)
KS_FUNC float ks_wheel_hue_angle(float hue) { return KS_WHEEL_HUE0 - (hue / 6.0f) * 6.283185f; }
/* The marker of hue i (0 to 5). */
KS_FUNC float ks_wheel_marker_angle(int i) { return KS_WHEEL_HUE0 - (float)i * 1.047197f; }

/* Whether the wheel pixel (dx, dy), d from the centre, lies within `size` of the
 * point at angle a, cos(a) k1 k2 k3 and sin(a) k1 k2 k3 from the centre: the factors
 * multiply left to right in the order each HUD gives them, since its edge pixels
 * depend on that order. The point's cosine and sine are worked out only for pixels
 * near its circle: by the triangle inequality no other pixel can be within `size` of
 * it (the slack, a pixel and a thousandth of the radius, covers rounding), so the
 * skip changes nothing, and the GPU kernels do not pay for them on every pixel. */
KS_FUNC int ks_wheel_near(float dx, float dy, float d, float a, float k1, float k2, float k3, float size, float slack) {
  if (!(ks_fabs(d - ks_fabs(k1 * k2 * k3)) < size + slack)) return 0;
  const float mx = dx - ks_cos(a) * k1 * k2 * k3;
  const float my = dy - ks_sin(a) * k1 * k2 * k3;
  return ks_sqrt(mx * mx + my * my) < size;
}

/* The slack of ks_wheel_near for a wheel of radius r. */
KS_FUNC float ks_wheel_slack(float r) { return 1.0f + 0.001f * ks_fabs(r); }

/* Whether the wheel pixel lies within `size` of one of the six hue markers of a
 * wheel of radius r, cos(a) k1 k2 out (k1 k2 is 0.9 r, in the order the HUD
 * multiplies it). */
KS_FUNC int ks_wheel_markers(float dx, float dy, float d, float r, float k1, float k2, float size) {
  const float slack = ks_wheel_slack(r);
  int hit = 0;
  for (int i = 0; i < 6; ++i) hit = hit | ks_wheel_near(dx, dy, d, ks_wheel_marker_angle(i), k1, k2, 1.0f, size, slack);
  return hit;
}

/* The wheel's grey grid: its rim (within 1.5 t_sc of the radius) and the six hue
 * markers (within 2.5 t_sc of each). */
KS_FUNC int ks_wheel_grid(float dx, float dy, float d, float r, float k1, float k2, float t_sc) {
  const int rim = ks_fabs(d - r) < 1.5f * t_sc;
  return rim | ks_wheel_markers(dx, dy, d, r, k1, k2, 2.5f * t_sc);
}

#endif
