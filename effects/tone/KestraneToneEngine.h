/* Tone spectral toning engine and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_TONE_ENGINE_H
#define KESTRANE_TONE_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define TONE_ENG_SUB 0
#define TONE_ENG_DEL 1
#define TONE_ENG_EXP 2
#define TONE_ENG_SOFT 3
#define TONE_ENG_FULL 4
#define TONE_CS_709 0
#define TONE_CS_2020 1
#define TONE_CS_DWG 2

/* Parameter fields in record and kernel-argument order: the HUD size comes ahead of
 * the HUD switch, the reverse of the page. */
#define TONE_PARAMS(X)                                                                   \
  X(int, engine) X(int, gamut) X(int, skinSafe) X(int, hiComp)                          \
  X(float, toningStrength) X(float, colorDirection) X(float, edgeKnee)                  \
  X(float, axisProtection) X(float, inertia) X(float, densityLink) X(float, shadowGate) \
  X(float, highlightGate) X(float, gateSmoothness) X(float, mix) X(float, hudSize)      \
  X(int, hudOnOff)

typedef struct {
  TONE_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneToneParams;

/* Trinity luma with the engine's floor. */
KS_FUNC float tone_luma(float r, float g, float b) { return ks_max(ks_trinity_luma(r, g, b), 0.00001f); }

/* Dye weight: luminance gate, shadow-reactive inertia, neutral-axis protection,
 * strength scaled by the working space, and the optional skin protection. */
KS_FUNC float tone_weight(float R, float B, float L, float sat, const KestraneToneParams* p) {
  const float gm = p->gamut == TONE_CS_2020 ? 1.5f : (p->gamut >= TONE_CS_DWG ? 2.5f : 1.0f);
  const float axis = 1.0f + (ks_sqrt(ks_max(sat, 0.001f)) - 1.0f) * p->axisProtection;
  const float gate = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, L);
  const float dark = 1.0f - ks_min(L, 0.999f);
  const float inertia = 1.0f + (dark * dark - 1.0f) * p->inertia;
  float w = gate * inertia * axis * p->toningStrength * gm * 0.45f;
  if (p->skinSafe > 0) w = w * (1.0f - ks_min(0.85f, ks_max(0.0f, R - B) * 1.8f));
  return w;
}

/* Tanh gamut knee: saturation above the threshold rolls off towards 1; chroma is
 * scaled about the source luma. */
KS_FUNC float tone_knee_factor(float r, float g, float b, float thr) {
  const float s = ks_saturation(r, g, b);
  const float range = 1.0f - thr;
  const float sk = range < 0.001f ? s : ks_tanh_knee(s, thr, range);
  return sk / ks_max(0.001f, s);
}

/* HUD: a gate box in the bottom-right corner (gate curve, luma trace) and a hue
 * wheel to its left (outline, six hue markers, the dye target). Returns 1 and sets
 * the colour for HUD pixels. */
KS_FUNC int tone_hud(int x, int y, int W, int H, float L, float oR, float oG, float oB,
                     const KestraneToneParams* p, float* hR, float* hG, float* hB) {
  if (!(p->hudOnOff > 0) || W <= 800) return 0;
  const int pY = H - 1 - y;
  const float b_sc = (float)W / 1920.0f;
  const float t_sc = b_sc * p->hudSize;
  const int mg = (int)(60.0f * b_sc);
  const int bh = ks_to_int(150.0f * t_sc);
  const int bw = ks_to_int(220.0f * t_sc);
  const int bys = H - mg - bh;
  const int box_x = W - mg - bw;

  if (x >= box_x && x <= box_x + bw && pY >= bys && pY <= bys + bh) {
    const float nx = (float)(x - box_x) / (float)bw;
    const float ny = (float)(bys + bh - pY) / (float)bh;
    const float g = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, nx);
    if (ks_fabs(ny - g) < 0.012f) {
      *hR = 1.0f; *hG = 1.0f; *hB = 1.0f;
    } else if (ks_fabs(nx - L) < 0.006f) {
      *hR = 0.4f; *hG = 0.4f; *hB = 0.4f;
    } else {
      *hR = oR * 0.4f; *hG = oG * 0.4f; *hB = oB * 0.4f;
    }
    return 1;
  }

  const int circ_x = box_x - ks_to_int(30.0f * t_sc) - bh;
  const float r = (float)bh / 2.0f;
  const float cx = (float)circ_x + r;
  const float cy = (float)bys + r;
  const float dx = (float)x - cx;
  const float dy = cy - (float)pY;
  if (dx * dx + dy * dy >= r * r) return 0;

  /* Hue 0 of the 0-6 scale sits at 300 degrees, counting counter-clockwise. */
  const float rot_off = 1.5708f + 0.5236f + 3.14159f;
  const float d = ks_sqrt(dx * dx + dy * dy);
  int grey = ks_fabs(d - r) < 1.5f * t_sc;
  for (int i = 0; i < 6 && !grey; ++i) {
    const float a = -(float)i * 1.047197f + rot_off;
    const float mx = dx - ks_cos(a) * 0.9f * r;
    const float my = dy - ks_sin(a) * 0.9f * r;
    grey = ks_sqrt(mx * mx + my * my) < 2.5f * t_sc;
  }
  if (grey) {
    *hR = 0.4f; *hG = 0.4f; *hB = 0.4f;
    return 1;
  }
  /* Products left to right as for the markers, the strength last: the disc's edge
   * pixels depend on that order. */
  const float t = -(p->colorDirection / 6.0f) * 6.283185f + rot_off;
  const float reach = ks_min(p->toningStrength, 1.0f);
  const float tx = dx - ks_cos(t) * 0.8f * r * reach;
  const float ty = dy - ks_sin(t) * 0.8f * r * reach;
  if (ks_sqrt(tx * tx + ty * ty) < 4.0f * t_sc) {
    *hR = 1.0f; *hG = 1.0f; *hB = 1.0f;
  } else {
    *hR = oR * 0.4f; *hG = oG * 0.4f; *hB = oB * 0.4f;
  }
  return 1;
}

KS_FUNC void kestrane_tone_transform(int x, int y, float R, float G, float B, float A,
                                     const KestraneToneParams* p, float* outR, float* outG,
                                     float* outB, float* outA) {
  const float L = tone_luma(R, G, B);
  const float w = tone_weight(R, B, L, ks_saturation(R, G, B), p);
  float dR, dG, dB;
  ks_dye_from_hue(p->colorDirection, &dR, &dG, &dB);

  float rR, rG, rB;
  if (p->engine == TONE_ENG_SUB) {
    rR = R - dR * w * (1.0f - ks_min(R, 1.0f));
    rG = G - dG * w * (1.0f - ks_min(G, 1.0f));
    rB = B - dB * w * (1.0f - ks_min(B, 1.0f));
  } else if (p->engine == TONE_ENG_DEL) {
    /* Shift towards the dye's complement, then restore the luma. */
    const float vR = R + (dR - 1.0f) * 0.25f * w;
    const float vG = G + (dG - 1.0f) * 0.25f * w;
    const float vB = B + (dB - 1.0f) * 0.25f * w;
    const float delta = ks_trinity_luma(vR, vG, vB) - L;
    rR = vR - delta;
    rG = vG - delta;
    rB = vB - delta;
  } else if (p->engine == TONE_ENG_EXP) {
    const float eR = R * ks_exp(-dR * w);
    const float eG = G * ks_exp(-dG * w);
    const float eB = B * ks_exp(-dB * w);
    const float ratio = L / tone_luma(eR, eG, eB);
    rR = eR * ratio;
    rG = eG * ratio;
    rB = eB * ratio;
  } else {
    /* Soft Mask and Full Dye Stain weigh the dye towards the shadows. */
    const float t = 1.0f - L;
    const float hg = t * t * (3.0f - 2.0f * t);
    if (p->engine == TONE_ENG_SOFT) {
      rR = R - dR * w * (1.0f - R) * hg;
      rG = G - dG * w * (1.0f - G) * hg;
      rB = B - dB * w * (1.0f - B) * hg;
    } else {
      rR = R - dR * w * hg;
      rG = G - dG * w * hg;
      rB = B - dB * w * hg;
    }
  }

  const float k = tone_knee_factor(rR, rG, rB, p->edgeKnee);
  rR = L + (rR - L) * k;
  rG = L + (rG - L) * k;
  rB = L + (rB - L) * k;

  if (p->hiComp > 0) {
    rR = ks_highlight_cushion(rR, 0.92f, 0.08f);
    rG = ks_highlight_cushion(rG, 0.92f, 0.08f);
    rB = ks_highlight_cushion(rB, 0.92f, 0.08f);
  }

  const float dw = p->densityLink * w * ks_max(1.1f - L, 0.0f);
  rR = ks_density_link(rR, dw);
  rG = ks_density_link(rG, dw);
  rB = ks_density_link(rB, dw);

  const float oR = ks_max(R + (rR - R) * p->mix, 0.0f);
  const float oG = ks_max(G + (rG - G) * p->mix, 0.0f);
  const float oB = ks_max(B + (rB - B) * p->mix, 0.0f);

  *outA = A;
  if (tone_hud(x, y, p->width, p->height, L, oR, oG, oB, p, outR, outG, outB)) return;
  *outR = oR;
  *outG = oG;
  *outB = oB;
}

KS_KERNEL_ENTRIES(KestraneToneKernelBuffers, KestraneToneKernel, TONE_PARAMS, KestraneToneParams,
                  kestrane_tone_transform)
KS_CPU_ROWS_WHOLE(KestraneToneParams, kestrane_tone_transform, KS_WHOLE_LEAD_RECORD)

#endif
