/* Rinse dye-extraction engine and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_RINSE_ENGINE_H
#define KESTRANE_RINSE_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define RINSE_ENG_PIGMENT 0
#define RINSE_ENG_DYE 1
#define RINSE_SPACE_709 0
#define RINSE_SPACE_2020 1
#define RINSE_SPACE_DWG 2
#define RINSE_SPACE_C3 3
#define RINSE_SPACE_C4 4

/* Parameter fields in record and kernel-argument order: the HUD size comes before
 * the HUD switch. */
#define RINSE_PARAMS(X)                                                                     \
  X(int, p_Engine) X(int, p_Gamut) X(float, p_H) X(float, p_Push) X(float, p_Inertia)      \
  X(float, p_LumaComp) X(float, p_ST) X(float, p_HT) X(float, p_SM) X(float, p_HUDSz)      \
  X(int, p_VizHUD)

typedef struct {
  RINSE_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneRinseParams;

/* The kernel source's name for the shared quintic; the gates are ks_gate_mask. */
KS_FUNC float rinse_quintic(float low, float high, float v) { return ks_quintic_smooth(low, high, v); }
KS_FUNC void rinse_dye_from_hue(float H, float* r, float* g, float* b) { ks_dye_from_hue(H, r, g, b); }
KS_FUNC float rinse_highlight_cushion(float v) { return ks_highlight_cushion(v, 0.96f, 0.04f); }

/* Gate over normalised luma, as the engine applies it and the HUD draws it. */
KS_FUNC float rinse_gate(const KestraneRinseParams* p, float v) { return ks_gate_mask(p->p_ST, p->p_HT, p->p_SM, v); }

/* Linear light of a code value. Past 2^126 the exponent is held there (a code value
 * of 10.5, or 9.79 in LogC4): beyond it the luma sums overflow and the luma ratio
 * turns into inf / inf. */
KS_FUNC float rinse_linear(float c, float l_base, float l_off) {
  return ks_exp2(ks_min(c * l_base - l_off, 126.0f));
}

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* engine: 0 Organic Pigment, 1 Subtractive Dye */
  KsHudBox hud;
  float l_base, l_off, log_p;
  float dyeR, dyeG, dyeB;
  float d_gain;             /* engine 1 density compensation */
  float kR, kG, kB;         /* engine 2 absorption per unit inertia, -ink * 1.6 */
  /* HUD */
  int H, r_rad, bw, bh, by_s, bx_s, bx_e, cx, cy;
  float t_sc, fr, fbw, fbh, t_cos, t_sin, dot_x, dot_y, w_str, blend;
} RinseFrame;
#define RINSE_PATHS 2

KS_FUNC void rinse_frame(const KestraneRinseParams* p, int W, int H, RinseFrame* f) {
  f->path = p->p_Engine == RINSE_ENG_PIGMENT ? 0 : 1;
  /* Every colour space is read as log-style code values; LogC4 has its own curve. */
  const int c4 = p->p_Gamut == RINSE_SPACE_C4;
  f->l_base = c4 ? 14.0f : 13.0f;
  f->l_off = c4 ? 11.0f : 10.5f;
  f->log_p = ks_log_pivot(p->p_Gamut);
  rinse_dye_from_hue(p->p_H, &f->dyeR, &f->dyeG, &f->dyeB);
  f->d_gain = p->p_Push * p->p_LumaComp * 1.8f;
  f->kR = -((1.0f - f->dyeR) * p->p_Push) * 1.6f;
  f->kG = -((1.0f - f->dyeG) * p->p_Push) * 1.6f;
  f->kB = -((1.0f - f->dyeB) * p->p_Push) * 1.6f;

  /* HUD: compass at the left, gate box at the right, both on the bottom margin. */
  const float b_sc = (float)W / 1920.0f;
  f->t_sc = b_sc * p->p_HUDSz;
  f->H = H;
  f->r_rad = ks_to_int(80.0f * f->t_sc);
  const int m_g = ks_to_int(60.0f * b_sc);
  f->bw = ks_to_int(250.0f * f->t_sc);
  f->bh = 2 * f->r_rad;
  f->by_s = H - m_g - f->bh;
  f->bx_e = W - m_g;
  f->bx_s = f->bx_e - f->bw;
  f->cx = f->bx_s - m_g - f->r_rad;
  f->cy = f->by_s + f->r_rad;
  f->fr = (float)f->r_rad;
  f->fbw = (float)f->bw;
  f->fbh = (float)f->bh;
  f->w_str = ks_min(p->p_Push / 2.0f, 1.0f);
  f->blend = 0.9f * f->w_str;
  /* Both panels; the ring reaches 1.2 t_sc beyond the compass's rim. Taken with
   * magnitudes so that a negative size still keeps every drawn pixel inside. */
  const int ra = f->r_rad < 0 ? -f->r_rad : f->r_rad;
  const int reach = ra + ks_to_int(1.2f * ks_fabs(f->t_sc)) + 2;
  ks_hud_box(&f->hud, (p->p_VizHUD > 0 && W > 800) ? 1 : 0, ks_min_i(f->cx - reach, f->bx_s),
             ks_max_i(f->cx + reach, f->bx_e), ks_min_i(f->cy - reach, f->by_s),
             ks_max_i(f->cy + reach, f->by_s + f->bh), H);
  /* A size far beyond its range (or not a number) draws the ring wider than the
   * integer geometry above can hold (it saturates from t_sc = 2^16 on): every
   * pixel may be claimed. */
  if (!(ks_fabs(f->t_sc) < 65536.0f)) ks_hud_box_everywhere(&f->hud);

  /* The dot and the wash line only with the HUD on: the GPU kernels run this part
   * for every pixel. */
  f->t_cos = 0.0f;
  f->t_sin = 0.0f;
  f->dot_x = 0.0f;
  f->dot_y = 0.0f;
  if (f->hud.on) {
    const float t_ang = -2.0944f + ((p->p_H - 3.0f) / 6.0f) * 6.283185f;
    f->t_cos = ks_cos(t_ang);
    f->t_sin = ks_sin(t_ang);
    f->dot_x = f->t_cos * f->fr;
    f->dot_y = f->t_sin * f->fr;
  }
}

/* HUD: hue compass with the target dot and the wash line, and the gate box.
 * Returns 1 and sets the colour for HUD pixels. */
KS_FUNC int rinse_hud(int x, int y, float oR, float oG, float oB, const KestraneRinseParams* p,
                      const RinseFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int pY = f->H - 1 - y;
  const float dx = (float)(x - f->cx);
  const float dy = (float)(pY - f->cy);
  const float d2 = dx * dx + dy * dy;
  if (ks_fabs(ks_sqrt(d2) - f->fr) < 1.2f * f->t_sc) return ks_hud_grey(0.4f, hR, hG, hB);
  if (d2 < f->fr * f->fr) {
    if (ks_hypot(dx - f->dot_x, dy - f->dot_y) < 5.0f * f->t_sc) return ks_hud_grey(1.0f, hR, hG, hB);
    if (f->w_str > 0.01f && ks_fabs(dx * f->t_sin - dy * f->t_cos) < 1.2f * f->t_sc)
      return ks_hud_dimmed_mix(oR, oG, oB, 0.4f, 0.95f, f->blend, hR, hG, hB);
    return ks_hud_dimmed(oR, oG, oB, 0.4f, hR, hG, hB);
  }
  if (x >= f->bx_s && x <= f->bx_e && pY >= f->by_s && pY <= f->by_s + f->bh) {
    const float nx = (float)(x - f->bx_s) / f->fbw;
    const float ny = (float)(f->by_s + f->bh - pY) / f->fbh;
    if (ks_fabs(ny - rinse_gate(p, nx)) < 0.015f) return ks_hud_grey(0.8f, hR, hG, hB);
    return ks_hud_dimmed(oR, oG, oB, 0.4f, hR, hG, hB);
  }
  return 0;
}

KS_FUNC void rinse_pixel(int x, int y, float R, float G, float B, float A, const KestraneRinseParams* p,
                         const RinseFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const float lin_r = rinse_linear(R, f->l_base, f->l_off);
  const float lin_g = rinse_linear(G, f->l_base, f->l_off);
  const float lin_b = rinse_linear(B, f->l_base, f->l_off);
  const float oL = ks_max(ks_trinity_luma(lin_r, lin_g, lin_b), 0.000001f);
  const float r_lum = ks_trinity_luma(R, G, B);
  /* Linear spaces floor the luma at 0 without clamping it above. */
  const float n_lum = ks_max(ks_norm_luma(r_lum, f->log_p), 0.0f);

  float res_r, res_g, res_b;
  if (f->path == 0) {
    /* Organic Pigment: push each channel toward the luma by the dye's complement,
     * then compensate density in the shadows. */
    const float w = ks_shadow_inertia(n_lum, p->p_Inertia, 0.001f);
    const float ext_r = (r_lum - f->dyeR * r_lum) * p->p_Push * w;
    const float ext_g = (r_lum - f->dyeG * r_lum) * p->p_Push * w;
    const float ext_b = (r_lum - f->dyeB * r_lum) * p->p_Push * w;
    /* Bright linear-light pixels take the divisor through 0: it is held at 1e-6. */
    const float den = 1.0f + (f->d_gain * (1.0f - n_lum) + 0.000001f);
    const float d_mod = 1.0f / ks_max(den, 0.000001f);
    res_r = (R + ext_r) * d_mod;
    res_g = (G + ext_g) * d_mod;
    res_b = (B + ext_b) * d_mod;
  } else {
    /* Subtractive Dye: Beer-Lambert absorption in linear light, luma rebalanced. */
    const float iv = 1.0f + (ks_max(1.0f - oL, 0.0f) - 1.0f) * p->p_Inertia;
    const float den_r = lin_r * ks_exp(f->kR * iv);
    const float den_g = lin_g * ks_exp(f->kG * iv);
    const float den_b = lin_b * ks_exp(f->kB * iv);
    const float dL = ks_max(ks_trinity_luma(den_r, den_g, den_b), 0.000001f);
    const float lr = oL / dL;
    /* Held at the largest float: an absorbed channel next to the brightest ones may
     * rebalance past it, and inf would turn into NaN in the compensation blend. */
    float bal_r = ks_min(den_r * lr, 3.4028235e38f);
    float bal_g = ks_min(den_g * lr, 3.4028235e38f);
    float bal_b = ks_min(den_b * lr, 3.4028235e38f);
    bal_r = ks_mix(bal_r, den_r, p->p_LumaComp);
    bal_g = ks_mix(bal_g, den_g, p->p_LumaComp);
    bal_b = ks_mix(bal_b, den_b, p->p_LumaComp);
    res_r = (ks_log2(ks_max(bal_r, 0.00001f)) + f->l_off) / f->l_base;
    res_g = (ks_log2(ks_max(bal_g, 0.00001f)) + f->l_off) / f->l_base;
    res_b = (ks_log2(ks_max(bal_b, 0.00001f)) + f->l_off) / f->l_base;
  }

  res_r = rinse_highlight_cushion(res_r);
  res_g = rinse_highlight_cushion(res_g);
  res_b = rinse_highlight_cushion(res_b);

  const float mask = rinse_gate(p, n_lum);
  const float o_r = ks_max(ks_mix(R, res_r, mask), 0.0f);
  const float o_g = ks_max(ks_mix(G, res_g, mask), 0.0f);
  const float o_b = ks_max(ks_mix(B, res_b, mask), 0.0f);

  *outA = A;
  if (rinse_hud(x, y, o_r, o_g, o_b, p, f, outR, outG, outB)) return;
  ks_out_rgb(o_r, o_g, o_b, outR, outG, outB);
}

KS_ENGINE(kestrane_rinse_transform, KestraneRinseKernelBuffers, KestraneRinseKernelFunc, RINSE_PARAMS,
          KestraneRinseParams, RinseFrame, rinse_frame, rinse_pixel, RINSE_PATHS)

#endif
