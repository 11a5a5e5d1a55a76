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

/* v^y for a base v >= 0 (not NaN) and an exponent y > 0: exactly ks_pow(v, y). The
 * CPU's vector power takes a slow scalar path for a zero base, which blacks and
 * primaries bring often, so a zero base takes 1^y times 0 instead. z is 1 for v = 0
 * and 0 for every positive v (2^200 lifts even the smallest to 1 or more); written as
 * arithmetic because the compiler folds a test back into the power's argument. */
KS_FUNC float ks_pow_nonneg(float v, float y) {
  const float z = 1.0f - ks_min(v * 1.2676506e30f * 1.2676506e30f, 1.0f);
  return ks_pow(v + z, y) * (1.0f - z);
}

#endif
