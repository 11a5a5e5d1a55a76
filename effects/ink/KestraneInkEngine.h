/* Ink dye-absorption engine and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_INK_ENGINE_H
#define KESTRANE_INK_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

/* Parameter fields in record and kernel-argument order: the HUD scale comes before
 * the HUD switch. */
#define INK_PARAMS(X)                                                                       \
  X(float, p_R_Dark) X(float, p_G_Dark) X(float, p_B_Dark) X(float, p_DMax)               \
  X(float, p_Inertia) X(float, p_Shine) X(float, p_Stab) X(float, p_NBias)                \
  X(float, p_HueTint) X(float, p_BaseTint) X(int, p_SkinProt) X(float, p_H_Gate)          \
  X(float, p_Gate_Soft) X(float, p_EdgeKnee) X(float, p_HUDSize) X(int, p_VizHUD)         \
  X(float, p_Mix)

typedef struct {
  INK_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneInkParams;

KS_FUNC float ink_q_sm_t(float lo, float hi, float v) { return ks_quintic_smooth(lo, hi, v); }
KS_FUNC float ink_soft_knee(float x, float t, float k) { return ks_soft_knee(x, t, k); }
KS_FUNC float ink_hypot(float x, float y) { return ks_hypot(x, y); }

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* one path: the engine has no engine or mode choice */
  KsHudBox hud;
  int skin;
  float dR, dG, dB;    /* densities with the hue tint */
  float aR, aG, aB;    /* absorption exponents per unit weight, -D * 1.6 */
  float btR, btG, btB; /* base tint per channel */
  float in_pow;        /* shadow-weight power, 2.5 * inertia */
  float in_ok;         /* 1 when that power is above 0 (see ks_pow_nonneg_if) */
  float g_lo, g_hi;    /* highlight gate edges */
  float knee_div;      /* tanh range of the gamut knee */
  KsBoxWheel lay;      /* HUD: the graph box and, 40 apart, the compass */
  float vx, vy, vlen2; /* the density vector */
  int vec_on;
} InkFrame;
#define INK_PATHS 1

KS_FUNC void ink_frame(const KestraneInkParams* p, int W, int H, InkFrame* f) {
  f->path = 0;
  f->skin = p->p_SkinProt > 0 ? 1 : 0;
  f->dR = ks_max(p->p_R_Dark + p->p_HueTint, 0.0f);
  f->dG = p->p_G_Dark;
  f->dB = ks_max(p->p_B_Dark - p->p_HueTint, 0.0f);
  f->aR = -f->dR * 1.6f;
  f->aG = -f->dG * 1.6f;
  f->aB = -f->dB * 1.6f;
  f->btR = 1.0f - 0.12f * f->dR;
  f->btG = 1.0f - 0.12f * f->dG;
  f->btB = 1.0f - 0.12f * f->dB;
  f->in_pow = 2.5f * p->p_Inertia;
  f->in_ok = ks_pow_nonneg_ok(f->in_pow);
  f->g_lo = p->p_H_Gate - p->p_Gate_Soft;
  f->g_hi = p->p_H_Gate + p->p_Gate_Soft;
  f->knee_div = ks_max(1.0f - p->p_EdgeKnee, 0.01f);

  ks_box_wheel((p->p_VizHUD > 0 && W > 800) ? 1 : 0, W, H, p->p_HUDSize, 40.0f, &f->lay, &f->hud);
  /* Density vector of the three dye directions, 120 degrees apart. */
  const float r = f->lay.r;
  f->vx = (f->dR * -0.866f + f->dG * 0.0f + f->dB * 0.866f) * r * 0.75f;
  f->vy = (f->dR * 0.5f + f->dG * -1.0f + f->dB * 0.5f) * r * 0.75f;
  f->vlen2 = f->vx * f->vx + f->vy * f->vy;
  f->vec_on = ks_sqrt(f->vlen2) > 1.0f ? 1 : 0;
}

/* HUD: graph box (gate curve, shadow-weight curve, the pixel's own luma) and a
 * compass of the three dye directions with the density vector. Returns 1 and sets
 * the colour for HUD pixels. */
KS_FUNC int ink_hud(int x, int y, float Y, float fR, float fG, float fB, const InkFrame* f, float* hR, float* hG,
                    float* hB) {
  if (!f->hud.on) return 0;
  const KsBoxWheel* l = &f->lay;
  const int pY = l->H - 1 - y;
  float nx, ny;
  if (ks_box_wheel_box(l, x, pY, &nx, &ny)) {
    const float gate_v = 1.0f - ink_q_sm_t(f->g_lo, f->g_hi, nx);
    const float iner_v = ks_pow_nonneg_if(ks_max(1.0f - nx, 0.0f), f->in_pow, f->in_ok);
    if (ks_fabs(ny - gate_v) < 0.012f || ks_fabs(ny - iner_v) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_fabs(nx - Y) < 0.006f) return ks_hud_grey(0.35f, hR, hG, hB);
    return ks_hud_dimmed(fR, fG, fB, 0.35f, hR, hG, hB);
  }
  const float dx = (float)x - l->cx;
  const float dy = l->cy - (float)pY;
  const float r = l->r;
  if (!(dx * dx + dy * dy < r * r)) return 0;
  const float t = l->t_sc;
  const float ring = ks_fabs(ink_hypot(dx, dy) - r);
  const float ax = 0.866f * r, ay = 0.5f * r;
  const float pr = f->vec_on ? ks_clamp((dx * f->vx + dy * f->vy) / f->vlen2, 0.0f, 1.0f) : 0.0f;
  if (ring < 1.5f * t) return ks_hud_grey(0.4f, hR, hG, hB);
  if ((ks_fabs(dx) < t && ks_fabs(dy) < 6.0f * t) || (ks_fabs(dy) < t && ks_fabs(dx) < 6.0f * t))
    return ks_hud_grey(0.5f, hR, hG, hB);
  if (ink_hypot(dx + ax, dy - ay) < 4.5f * t) return ks_hud_rgb(0.85f, 0.1f, 0.1f, hR, hG, hB);
  if (ink_hypot(dx, dy + r) < 4.5f * t) return ks_hud_rgb(0.1f, 0.85f, 0.1f, hR, hG, hB);
  if (ink_hypot(dx - ax, dy - ay) < 4.5f * t) return ks_hud_rgb(0.1f, 0.1f, 0.85f, hR, hG, hB);
  if (f->vec_on && ink_hypot(dx - pr * f->vx, dy - pr * f->vy) < 1.5f * t) return ks_hud_grey(1.0f, hR, hG, hB);
  return ks_hud_dimmed(fR, fG, fB, 0.35f, hR, hG, hB);
}

KS_FUNC void ink_pixel(int x, int y, float R, float G, float B, float A, const KestraneInkParams* p,
                       const InkFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const float Y = ks_max(ks_trinity_luma(R, G, B), 0.00001f);

  /* Shadow weight: 0^0 is 1, so inertia 0 weighs every pixel fully, also above luma 1. */
  float w = ks_pow_nonneg_if(ks_max(1.0f - Y, 0.0f), f->in_pow, f->in_ok);
  const float s = ks_saturation(R, G, B);
  w = w * ks_mix(1.0f, ks_sqrt(s), p->p_Stab);
  if (f->skin) w = w * ks_skin_guard(R, B);

  /* Beer-Lambert absorption per channel, never below the D-max floor. */
  float dR = R * ks_exp(f->aR * w);
  float dG = G * ks_exp(f->aG * w);
  float dB = B * ks_exp(f->aB * w);
  dR = ks_max(dR, p->p_DMax);
  dG = ks_max(dG, p->p_DMax);
  dB = ks_max(dB, p->p_DMax);

  /* Luma-invariant path: the dye's chromaticity at the source luma, under a tanh gamut knee. */
  const float Yd = ks_max(ks_trinity_luma(dR, dG, dB), 0.00001f);
  const float bias = p->p_NBias + s * (1.0f - p->p_NBias);
  float iR = ks_mix(1.0f, dR / Yd, bias) * Y;
  float iG = ks_mix(1.0f, dG / Yd, bias) * Y;
  float iB = ks_mix(1.0f, dB / Yd, bias) * Y;
  const float sp = ks_saturation(iR, iG, iB);
  const float k = p->p_EdgeKnee;
  float knee = sp;
  if (sp > k) knee = k + (1.0f - k) * ks_tanh((sp - k) / f->knee_div);
  const float ratio = knee / ks_max(sp, 0.001f);
  iR = ks_mix(Y, iR, ratio);
  iG = ks_mix(Y, iG, ratio);
  iB = ks_mix(Y, iB, ratio);

  const float bR = ks_mix(dR, iR, p->p_Shine);
  const float bG = ks_mix(dG, iG, p->p_Shine);
  const float bB = ks_mix(dB, iB, p->p_Shine);

  const float hMask = 1.0f - ink_q_sm_t(f->g_lo, f->g_hi, Y);
  float rR = ks_mix(R, bR, hMask);
  float rG = ks_mix(G, bG, hMask);
  float rB = ks_mix(B, bB, hMask);

  /* Base tint, weighted toward the shadows; nothing above luma 1. */
  const float wt = p->p_BaseTint * ks_max(1.0f - Y, 0.0f);
  rR = ks_mix(rR, rR * f->btR, wt);
  rG = ks_mix(rG, rG * f->btG, wt);
  rB = ks_mix(rB, rB * f->btB, wt);

  /* 3% shadow toe. */
  rR = 1.0f - ink_soft_knee(1.0f - rR, 1.0f, 0.03f);
  rG = 1.0f - ink_soft_knee(1.0f - rG, 1.0f, 0.03f);
  rB = 1.0f - ink_soft_knee(1.0f - rB, 1.0f, 0.03f);

  const float fR = ks_mix(R, rR, p->p_Mix);
  const float fG = ks_mix(G, rG, p->p_Mix);
  const float fB = ks_mix(B, rB, p->p_Mix);

  *outA = A;
  if (ink_hud(x, y, Y, fR, fG, fB, f, outR, outG, outB)) return;
  ks_out_floor0(fR, fG, fB, outR, outG, outB);
}

KS_ENGINE(kestrane_ink_transform, KestraneInkKernelBuffers, KestraneInkKernelFunc, INK_PARAMS, KestraneInkParams,
          InkFrame, ink_frame, ink_pixel, INK_PATHS)

#endif
