/* Negative film-emulsion engine and its HUD: one text for the CPU, CUDA and OpenCL.
 *
 * Each channel becomes a dye amount over an orange-mask-like base, the three dyes
 * couple through inter-layer crosstalk, each is held under its layer's D-Max and
 * light is absorbed exponentially, less in the highlights and in deep shadows.
 * A saturation knee and a neutral dye drift then follow. */
#ifndef KESTRANE_NEGATIVE_ENGINE_H
#define KESTRANE_NEGATIVE_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define NEG_SCALE_LINEAR 0
#define NEG_SCALE_LOG_D 1
#define NEG_CHEM_KODAK 0
#define NEG_CHEM_FUJI 1
#define NEG_DMAX_KODAK 0
#define NEG_DMAX_FUJI 1

#define NEG_PHI1 0.618034f

/* Parameter fields in record and kernel-argument order. */
#define NEGATIVE_PARAMS(X)                                                                 \
  X(float, density) X(int, scale) X(int, chem) X(int, dmax) X(float, baseTint)            \
  X(float, chemicalLinkage) X(float, stability) X(float, nBias) X(float, inertia)         \
  X(float, edgeKnee) X(float, shine) X(float, shadowProt) X(float, hudSize) X(int, hudOnOff)

typedef struct {
  NEGATIVE_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneNegativeParams;

/* Straight up to the pivot, then a tanh roll-off that approaches 1. */
KS_FUNC float neg_sat_knee(float s, float pivot) {
  return ks_tanh_knee(s, pivot, 1.0f - pivot);
}

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* the chemistry's linkage: 0 Kodak, 1 Fuji */
  KsHudBox hud;
  float w0;
  float baR, baG, baB, DmR, DmG, DmB;
  float link3, l;
  float prot_exp, inertia_exp;
  float inertia_ok; /* 1 when inertia_exp is above 0 (see ks_pow_nonneg_if) */
  float keep_sat, keep_shine;
  int bw, bh, bx_s, by_s, H;
} NegativeFrame;
#define NEGATIVE_PATHS 2

KS_FUNC void negative_frame(const KestraneNegativeParams* p, int W, int H, NegativeFrame* f) {
  f->w0 = p->scale == NEG_SCALE_LOG_D ? (ks_pow(10.0f, p->density) - 1.0f) / 9.0f : p->density;

  /* Chemistry and architecture tables: any non-zero choice takes the Fuji column. */
  const int kodak = p->chem == NEG_CHEM_KODAK;
  f->path = kodak ? 0 : 1;
  f->baR = kodak ? 0.02f : 0.25f;
  f->baG = kodak ? 0.30f : 0.55f;
  f->baB = kodak ? 0.95f : 0.30f;
  const int kodakDmax = p->dmax == NEG_DMAX_KODAK;
  f->DmR = kodakDmax ? 3.2f : 2.1f;
  f->DmG = kodakDmax ? 2.4f : 2.9f;
  f->DmB = kodakDmax ? 2.0f : 2.5f;
  f->link3 = 1.0f + 3.0f * p->chemicalLinkage;
  f->l = 6.0f * p->chemicalLinkage;
  f->prot_exp = 2.5f * p->shadowProt;
  f->inertia_exp = 2.5f * p->inertia;
  f->inertia_ok = ks_pow_nonneg_ok(f->inertia_exp);
  f->keep_sat = 1.0f - p->stability;
  f->keep_shine = 1.0f - p->shine;

  /* HUD box: every length, the margin too, scales with hudSize. */
  const float b_sc = ((float)W / 1920.0f) * p->hudSize;
  f->bw = ks_to_int(220.0f * b_sc);
  f->bh = ks_to_int(150.0f * b_sc);
  const int m = ks_to_int(60.0f * b_sc);
  f->bx_s = W - m - f->bw;
  f->by_s = H - m - f->bh;
  f->H = H;
  f->hud.on = (p->hudOnOff > 0 && W > 800) ? 1 : 0;
  /* A negative size draws nothing; its box stays empty. */
  f->hud.x0 = f->bx_s;
  f->hud.x1 = f->bx_s + (f->bw < 0 ? -1 : f->bw) + 1;
  f->hud.y0 = H - 1 - (f->by_s + f->bh);
  f->hud.y1 = f->hud.y0 + (f->bh < 0 ? -1 : f->bh) + 1;
}

/* HUD: one box in the bottom-right corner plotting the saturation knee over the
 * dimmed result. Returns 1 and sets the colour for box pixels. */
KS_FUNC int neg_hud(int x, int y, float fR, float fG, float fB, const KestraneNegativeParams* p,
                    const NegativeFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int pY = f->H - 1 - y;
  float nx, ny;
  if (!ks_hud_panel(x, pY, f->bx_s, f->by_s, f->bw, f->bh, (float)f->bw, (float)f->bh, &nx, &ny)) return 0;
  const float c = neg_sat_knee(nx, p->edgeKnee);
  if (ks_fabs(ny - c) < 0.015f) return ks_hud_grey(1.0f, hR, hG, hB);
  return ks_hud_dimmed(fR, fG, fB, 0.3f, hR, hG, hB);
}

KS_FUNC void negative_pixel(int x, int y, float R, float G, float B, float A, const KestraneNegativeParams* p,
                            const NegativeFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const float Y = ks_max(ks_rec709_luma(R, G, B), 0.00001f);

  /* Base mask fades towards the highlights and grows with the linkage. */
  const float decay = ks_pow(NEG_PHI1, 2.0f * Y);
  const float dR = 1.1f - R + f->baR * p->baseTint * decay * f->link3;
  const float dG = 1.1f - G + f->baG * p->baseTint * decay * f->link3;
  const float dB = 1.1f - B + f->baB * p->baseTint * decay * f->link3;

  /* Inter-image linkage, all from the uncoupled dyes. */
  const float l = f->l;
  float cR, cG, cB;
  if (f->path == 0) {
    cR = dR + (0.15f * dG + 0.05f * dB) * l;
    cG = dG + (0.35f * dR + 0.10f * dB) * l;
    cB = dB + (0.15f * dR + 0.30f * dG) * l;
  } else {
    const float f4 = 0.30f * ks_max(dG, dB);
    cR = dR + (0.45f * dG + 0.25f * dB - f4) * l;
    cG = dG + (0.12f * dR + 0.18f * dB) * l;
    cB = dB + (0.08f * dR + 0.12f * dG) * l;
  }

  /* Each layer saturates softly at its D-Max. */
  cR = f->DmR * ks_tanh(cR / f->DmR);
  cG = f->DmG * ks_tanh(cG / f->DmG);
  cB = f->DmB * ks_tanh(cB / f->DmB);

  /* Absorption: falls off towards white, held back below 0.12 luma. */
  const float sunya = ks_pow(ks_clamp(Y / 0.12f, 0.0f, 1.0f), f->prot_exp);
  const float weight = f->w0 * ks_pow_nonneg_if(ks_max(1.0f - Y, 0.0f), f->inertia_exp, f->inertia_ok) * sunya;
  const float pR = R * ks_exp(-weight * cR);
  const float pG = G * ks_exp(-weight * cG);
  const float pB = B * ks_exp(-weight * cB);

  /* Luminance invariance: the processed saturation under the knee, applied to the
   * source around its own luma; neutrals follow it less as stability rises. */
  const float s_in = ks_saturation(R, G, B);
  const float limited = neg_sat_knee(ks_saturation(pR, pG, pB), p->edgeKnee);
  const float sat_ratio = s_in > 0.001f ? limited / s_in : 1.0f;
  const float neutral_mask = f->keep_sat + s_in * p->stability;
  const float final_ratio = (1.0f - neutral_mask) + sat_ratio * neutral_mask;
  const float rR = ks_mix(Y, R, final_ratio);
  const float rG = ks_mix(Y, G, final_ratio);
  const float rB = ks_mix(Y, B, final_ratio);

  /* Neutral dye drift: lends the processed hue to low-saturation pixels; off when the
   * processed pixel is near black, where the ratios mean nothing. */
  const float Yp = ks_rec709_luma(pR, pG, pB);
  const float dcR = Yp > 0.0001f ? pR / Yp : 1.0f;
  const float dcG = Yp > 0.0001f ? pG / Yp : 1.0f;
  const float dcB = Yp > 0.0001f ? pB / Yp : 1.0f;
  const float nb = p->nBias * (1.0f - s_in);
  const float drR = rR * ((1.0f - nb) + dcR * nb);
  const float drG = rG * ((1.0f - nb) + dcG * nb);
  const float drB = rB * ((1.0f - nb) + dcB * nb);
  const float fR = pR * f->keep_shine + drR * p->shine;
  const float fG = pG * f->keep_shine + drG * p->shine;
  const float fB = pB * f->keep_shine + drB * p->shine;

  *outA = A;
  if (neg_hud(x, y, fR, fG, fB, p, f, outR, outG, outB)) return;
  ks_out_clamp01(fR, fG, fB, outR, outG, outB);
}

KS_ENGINE(kestrane_negative_transform, KestraneNegativeKernelBuffers, KestraneNegativeKernelFunc, NEGATIVE_PARAMS,
          KestraneNegativeParams, NegativeFrame, negative_frame, negative_pixel, NEGATIVE_PATHS)

#endif
