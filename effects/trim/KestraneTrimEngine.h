/* Trim chrominance engine and its three-panel HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_TRIM_ENGINE_H
#define KESTRANE_TRIM_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define TRIM_SPACE_709 0
#define TRIM_SPACE_2020 1
#define TRIM_SPACE_DWG 2

/* Parameter fields in record and kernel-argument order: the HUD size comes ahead of
 * the HUD switch, unlike the page. No trailing width and height: the engine takes
 * them as its first two arguments. */
#define TRIM_PARAMS(X)                                                                          \
  X(int, gamut) X(float, globalDesat) X(float, trimThreshold) X(float, lumaBias)               \
  X(float, gamutKnee) X(float, localDesat) X(float, localHue) X(float, localRange)             \
  X(float, dyeReact) X(float, shadowGate) X(float, highlightGate) X(float, hudSize) X(int, hudOnOff)

typedef struct {
  TRIM_PARAMS(KS_FIELD)
} KestraneTrimParams;

/* The gate softness has no control of its own. */
#define TRIM_GATE_SOFT 0.1f

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* one path: the colour space only scales values */
  KsHudBox hud;
  float g_m;         /* chroma scale of the colour space */
  float local_span;  /* hue distance where the local mask reaches 0 */
  float g_thresh;    /* saturation the global trim starts above */
  float g_div;       /* the excess is measured against 1 - g_thresh */
  float g_str;       /* globalDesat * 0.5 */
  float l_str;       /* localDesat * 0.4 */
  float knee_val, knee_space;
  /* HUD: panel side bh, top row bys (counted downward), gate box and knee square
   * columns gx and sx, disc centre (cx, cy) and radius. */
  int H, bh, bys, gx, sx, cx, cy;
  float fbh, r_rad, dot_r, tgt_r, ring_w;
} TrimFrame;
#define TRIM_PATHS 1

KS_FUNC void trim_frame(const KestraneTrimParams* p, int W, int H, TrimFrame* f) {
  f->path = 0;
  f->g_m = ks_chroma_gamut_scale(p->gamut);
  f->local_span = p->localRange * 1.5f * f->g_m;
  f->g_thresh = p->trimThreshold * 0.5f * f->g_m;
  f->g_div = ks_max(1.0f - f->g_thresh, 0.00001f);
  f->g_str = p->globalDesat * 0.5f;
  f->l_str = p->localDesat * 0.4f;
  f->knee_val = p->gamutKnee * f->g_m;
  f->knee_space = 1.5f * f->g_m - f->knee_val;

  const float bsc = (float)W / 1920.0f;
  const float tsc = bsc * p->hudSize;
  f->bh = ks_to_int(140.0f * tsc);
  const int mg = (int)(60.0f * bsc); /* the margin ignores the HUD size */
  const int gap = ks_to_int(30.0f * tsc);
  f->bys = H - mg - f->bh;
  f->gx = W - mg - f->bh;
  f->sx = f->gx - f->bh - gap;
  f->cx = f->sx - f->bh / 2 - gap;
  f->cy = f->bys + f->bh / 2;
  f->fbh = (float)f->bh;
  f->r_rad = (float)f->bh / 2.0f;
  f->dot_r = 2.2f * tsc;
  f->tgt_r = 3.5f * tsc;
  f->ring_w = 1.5f * tsc;
  f->H = H;

  /* Union of the panels: the disc reaches at most one pixel past its square. */
  ks_hud_box(&f->hud, (p->hudOnOff > 0 && W > 1000) ? 1 : 0, f->cx - f->bh / 2 - 1, f->gx + f->bh, f->bys - 1,
             f->bys + f->bh + 1, H);
}

/* Length of the chroma vector, sqrt(u^2 + v^2 + 1e-10). Where the squares overflow
 * (channels near 1e19 and beyond) the length is taken from the vector scaled by its
 * larger component instead, so a finite pixel keeps a finite chroma; every length
 * that does not overflow is computed exactly as written. */
KS_FUNC float trim_chroma_length(float u, float v) {
  const float s2 = u * u + v * v + 1e-10f;
  const float m = ks_max(ks_fabs(u), ks_fabs(v));
  const float inv = 1.0f / m;
  const float a = u * inv;
  const float b = v * inv;
  const float scaled = m * ks_sqrt(a * a + b * b);
  return (ks_isfinite(s2) || !ks_isfinite(m)) ? ks_sqrt(s2) : scaled;
}

/* HUD, right to left: gate box, knee square, hue disc. Returns 1 and sets the colour
 * for pixels a panel claims; those are not floored again. */
KS_FUNC int trim_hud(int x, int y, float luma, float fR, float fG, float fB, const KestraneTrimParams* p,
                     const TrimFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int pY = f->H - 1 - y;
  const int bh = f->bh;
  float nx, ny;
  if (ks_hud_panel(x, pY, f->gx, f->bys, bh, bh, f->fbh, f->fbh, &nx, &ny)) {
    const float g_v = ks_gate_mask(p->shadowGate, p->highlightGate, TRIM_GATE_SOFT, nx);
    if (ks_fabs(ny - g_v) < 0.015f) return ks_hud_grey(0.8f, hR, hG, hB);
    if (ks_fabs(nx - luma) < 0.006f) return ks_hud_grey(0.4f, hR, hG, hB);
  } else if (ks_hud_panel(x, pY, f->sx, f->bys, bh, bh, f->fbh, f->fbh, &nx, &ny)) {
    /* The curve shows the knee unscaled by the colour space, over a span of 1 - knee. */
    const float knee_v = ks_tanh_knee(nx, p->gamutKnee, 1.0f - p->gamutKnee);
    if (ks_fabs(ny - knee_v) < 0.015f) return ks_hud_grey(1.0f, hR, hG, hB);
  } else {
    const float dx = (float)(x - f->cx);
    const float dy = (float)(f->cy - pY);
    const float r = f->r_rad;
    if (!(dx * dx + dy * dy < r * r)) return 0;
    /* The six hue dots 0.9 r out, then the target 0.7 r out, then the rim. */
    const float d = ks_sqrt(dx * dx + dy * dy);
    if (ks_wheel_markers(dx, dy, d, r, 0.9f * r, 1.0f, f->dot_r)) return ks_hud_grey(0.4f, hR, hG, hB);
    if (ks_wheel_near(dx, dy, d, ks_wheel_hue_angle(p->localHue), 0.7f * r, 1.0f, 1.0f, f->tgt_r, ks_wheel_slack(r)))
      return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_fabs(d - r) < f->ring_w) return ks_hud_grey(0.4f, hR, hG, hB);
  }
  return ks_hud_dimmed(fR, fG, fB, 0.4f, hR, hG, hB);
}

KS_FUNC void trim_pixel(int x, int y, float R, float G, float B, float A, const KestraneTrimParams* p,
                        const TrimFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const float luma = ks_max(ks_trinity_luma(R, G, B), 0.00001f);
  /* Chroma as a vector about the luma: scaling u and v together keeps its angle. */
  const float u = R - luma;
  const float v = B - luma;
  const float sat_in = trim_chroma_length(u, v);

  /* Hexcone hue, turned onto the 0-6 scale where 3 is red; a grey pixel counts as red. */
  const float mx = ks_max(R, ks_max(G, B));
  const float mn = ks_min(R, ks_min(G, B));
  const float hue = ks_hexcone_hue(R, G, B, mx, mx - mn + 1e-10f);
  float hue_ui = 3.0f - hue;
  if (hue_ui < 0.0f) hue_ui += 6.0f;
  const float h_dist = ks_hue_dist(hue_ui, p->localHue, 6.0f);

  const float local_mask = 1.0f - ks_quintic_smooth(0.0f, f->local_span, h_dist);
  const float gate = ks_gate_mask(p->shadowGate, p->highlightGate, TRIM_GATE_SOFT, luma);
  const float l_bias = 1.0f + luma * p->lumaBias * 2.0f;

  /* With the threshold at 1 or above the divisor is its floor: the trim becomes a cliff. */
  const float excess = ks_max(0.0f, sat_in - f->g_thresh) / f->g_div;
  const float g_comp = excess * excess * (f->g_str * l_bias);
  const float total_trim = (g_comp + f->l_str * local_mask) * gate;
  float sat_out = ks_max(0.0f, sat_in - total_trim);
  sat_out = ks_tanh_knee(sat_out, f->knee_val, f->knee_space);

  const float factor = sat_in > 0.00001f ? sat_out / sat_in : 0.0f;
  /* The chroma taken away comes back as a dye in red and blue. */
  const float bleach = (sat_in - sat_out) * p->dyeReact * 0.35f;
  const float res_r = luma + u * factor + bleach;
  const float res_b = luma + v * factor + bleach;
  /* Green from the Trinity luma the pixel keeps. */
  const float res_g = ks_trinity_green(luma, res_r, res_b);
  const float fin_r = ks_max(res_r, 0.0f);
  const float fin_g = ks_max(res_g, 0.0f);
  const float fin_b = ks_max(res_b, 0.0f);

  *outA = A;
  if (trim_hud(x, y, luma, fin_r, fin_g, fin_b, p, f, outR, outG, outB)) return;
  ks_out_rgb(fin_r, fin_g, fin_b, outR, outG, outB);
}

KS_ENGINE_WH(kestrane_trim_transform, KestraneTrimKernelBuffers, KestraneTrimKernel, TRIM_PARAMS, KestraneTrimParams,
             TrimFrame, trim_frame, trim_pixel, TRIM_PATHS)

#endif
