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

/* HUD: one box in the bottom-right corner plotting the saturation knee over the
 * dimmed result. Every length, the margin too, scales with hudSize. Returns 1 and
 * sets the colour for box pixels. */
KS_FUNC int neg_hud(int x, int y, int W, int H, float fR, float fG, float fB,
                    const KestraneNegativeParams* p, float* hR, float* hG, float* hB) {
  if (p->hudOnOff <= 0 || W <= 800) return 0;
  const float b_sc = ((float)W / 1920.0f) * p->hudSize;
  const int bw = ks_to_int(220.0f * b_sc);
  const int bh = ks_to_int(150.0f * b_sc);
  const int m = ks_to_int(60.0f * b_sc);
  const int bx_s = W - m - bw;
  const int by_s = H - m - bh;
  const int pY = H - 1 - y;
  if (x < bx_s || x > bx_s + bw || pY < by_s || pY > by_s + bh) return 0;
  const float nx = (float)(x - bx_s) / (float)bw;
  const float ny = (float)(by_s + bh - pY) / (float)bh;
  const float c = neg_sat_knee(nx, p->edgeKnee);
  if (ks_fabs(ny - c) < 0.015f) {
    *hR = 1.0f; *hG = 1.0f; *hB = 1.0f;
  } else {
    *hR = ks_hud_dim(fR, 0.3f); *hG = ks_hud_dim(fG, 0.3f); *hB = ks_hud_dim(fB, 0.3f);
  }
  return 1;
}

KS_FUNC void kestrane_negative_transform(int x, int y, float R, float G, float B, float A,
                                         const KestraneNegativeParams* p, float* outR, float* outG,
                                         float* outB, float* outA) {
  const float Y = ks_max(ks_rec709_luma(R, G, B), 0.00001f);
  const float w0 = p->scale == NEG_SCALE_LOG_D ? (ks_pow(10.0f, p->density) - 1.0f) / 9.0f : p->density;

  /* Chemistry and architecture tables: any non-zero choice takes the Fuji column. */
  const int kodak = p->chem == NEG_CHEM_KODAK;
  const float baR = kodak ? 0.02f : 0.25f;
  const float baG = kodak ? 0.30f : 0.55f;
  const float baB = kodak ? 0.95f : 0.30f;
  const int kodakDmax = p->dmax == NEG_DMAX_KODAK;
  const float DmR = kodakDmax ? 3.2f : 2.1f;
  const float DmG = kodakDmax ? 2.4f : 2.9f;
  const float DmB = kodakDmax ? 2.0f : 2.5f;

  /* Base mask fades towards the highlights and grows with the linkage. */
  const float decay = ks_pow(NEG_PHI1, 2.0f * Y);
  const float link3 = 1.0f + 3.0f * p->chemicalLinkage;
  const float dR = 1.1f - R + baR * p->baseTint * decay * link3;
  const float dG = 1.1f - G + baG * p->baseTint * decay * link3;
  const float dB = 1.1f - B + baB * p->baseTint * decay * link3;

  /* Inter-image linkage, all from the uncoupled dyes. */
  const float l = 6.0f * p->chemicalLinkage;
  float cR, cG, cB;
  if (kodak) {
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
  cR = DmR * ks_tanh(cR / DmR);
  cG = DmG * ks_tanh(cG / DmG);
  cB = DmB * ks_tanh(cB / DmB);

  /* Absorption: falls off towards white, held back below 0.12 luma. */
  const float sunya = ks_pow(ks_clamp(Y / 0.12f, 0.0f, 1.0f), 2.5f * p->shadowProt);
  const float weight = w0 * ks_pow(ks_max(1.0f - Y, 0.0f), 2.5f * p->inertia) * sunya;
  const float pR = R * ks_exp(-weight * cR);
  const float pG = G * ks_exp(-weight * cG);
  const float pB = B * ks_exp(-weight * cB);

  /* Luminance invariance: the processed saturation under the knee, applied to the
   * source around its own luma; neutrals follow it less as stability rises. */
  const float s_in = ks_saturation(R, G, B);
  const float limited = neg_sat_knee(ks_saturation(pR, pG, pB), p->edgeKnee);
  const float sat_ratio = s_in > 0.001f ? limited / s_in : 1.0f;
  const float neutral_mask = (1.0f - p->stability) + s_in * p->stability;
  const float final_ratio = (1.0f - neutral_mask) + sat_ratio * neutral_mask;
  const float rR = Y + (R - Y) * final_ratio;
  const float rG = Y + (G - Y) * final_ratio;
  const float rB = Y + (B - Y) * final_ratio;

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
  const float fR = pR * (1.0f - p->shine) + drR * p->shine;
  const float fG = pG * (1.0f - p->shine) + drG * p->shine;
  const float fB = pB * (1.0f - p->shine) + drB * p->shine;

  *outA = A;
  if (neg_hud(x, y, p->width, p->height, fR, fG, fB, p, outR, outG, outB)) return;
  *outR = ks_clamp(fR, 0.0f, 1.0f);
  *outG = ks_clamp(fG, 0.0f, 1.0f);
  *outB = ks_clamp(fB, 0.0f, 1.0f);
}

KS_KERNEL_ENTRIES(KestraneNegativeKernelBuffers, KestraneNegativeKernelFunc, NEGATIVE_PARAMS,
                  KestraneNegativeParams, kestrane_negative_transform)
KS_CPU_ROWS_WHOLE(KestraneNegativeParams, kestrane_negative_transform, KS_WHOLE_LEAD_RECORD)

#endif
