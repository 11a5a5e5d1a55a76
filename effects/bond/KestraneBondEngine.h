/* Bond nucleus-tint engine and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_BOND_ENGINE_H
#define KESTRANE_BOND_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define BOND_MODE_IONIC 0
#define BOND_MODE_COVALENT 1
#define BOND_MODE_METALLIC 2

/* Parameter fields in record and kernel-argument order: the HUD size comes ahead of
 * the HUD switch. */
#define BOND_PARAMS(X)                                                                       \
  X(float, bondHue) X(float, bondSaturation) X(float, bondLuminance) X(int, bondMode)       \
  X(float, bondStrength) X(float, bondRange) X(float, zAxisBias) X(float, shadowRolloff)    \
  X(float, masterMix) X(float, hudSize) X(int, hudOnOff)

typedef struct {
  BOND_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneBondParams;

/* The Covalent zone's centre: 0.618 exactly, not the golden ratio's 0.618034. */
#define BOND_PHI 0.618f

KS_FUNC float bond_soft_knee(float x, float t, float k) { return ks_soft_knee(x, t, k); }

/* HSV to RGB with the hue from 0 to 1 around the circle (0 red, 1/3 green, 2/3 blue). */
KS_FUNC void bond_hsv_to_rgb(float h, float s, float v, float* r, float* g, float* b) {
  const float c = v * s;
  const float hp = h * 6.0f;
  const float x = c * (1.0f - ks_fabs(hp - 2.0f * ks_floor(hp / 2.0f) - 1.0f));
  const float m = v - c;
  float r1, g1, b1;
  if (hp < 1.0f) { r1 = c; g1 = x; b1 = 0.0f; }
  else if (hp < 2.0f) { r1 = x; g1 = c; b1 = 0.0f; }
  else if (hp < 3.0f) { r1 = 0.0f; g1 = c; b1 = x; }
  else if (hp < 4.0f) { r1 = 0.0f; g1 = x; b1 = c; }
  else if (hp < 5.0f) { r1 = x; g1 = 0.0f; b1 = c; }
  else { r1 = c; g1 = 0.0f; b1 = x; }
  *r = r1 + m;
  *g = g1 + m;
  *b = b1 + m;
}

/* Mode values other than Ionic and Metallic run Covalent, in the engine and the HUD alike. */
KS_FUNC int bond_mode(int mode) { return ks_choice(mode, 3, BOND_MODE_COVALENT); }

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* the bond mode */
  KsHudBox hud;
  float nR, nG, nB;      /* nucleus colour */
  float ion_e, met_e;    /* zone exponents of the Ionic and Metallic modes */
  float ion_ok;          /* 1 when ion_e is above 0 (see ks_pow_nonneg_if) */
  float sp2;             /* spread squared, the Covalent bell's width */
  float roll;            /* shadow roll-off, floored */
  int H, bx, by, sz, s_sz, mg;
  float fsz;
} BondFrame;
#define BOND_PATHS 3

KS_FUNC void bond_frame(const KestraneBondParams* p, int W, int H, BondFrame* f) {
  f->path = bond_mode(p->bondMode);
  bond_hsv_to_rgb(p->bondHue, p->bondSaturation, p->bondLuminance, &f->nR, &f->nG, &f->nB);
  const float sp = ks_max(p->bondRange, 0.01f);
  f->ion_e = 1.0f / sp + p->zAxisBias;
  f->met_e = 1.0f / sp - p->zAxisBias;
  f->ion_ok = ks_pow_nonneg_ok(f->ion_e);
  f->sp2 = sp * sp;
  f->roll = ks_max(p->shadowRolloff, 0.001f);

  /* HUD: the zone-mask box in the corner, the nucleus swatch left of it. The box and
   * swatch scale with the HUD size, the margin with the width only. */
  const float b_sc = (float)W / 1920.0f;
  const float t_sc = b_sc * p->hudSize;
  f->sz = ks_to_int(150.0f * t_sc);
  f->mg = (int)(60.0f * b_sc);
  f->s_sz = ks_to_int(40.0f * t_sc);
  f->bx = W - f->mg - f->sz;
  f->by = H - f->mg - f->sz;
  f->fsz = (float)f->sz;
  f->H = H;
  /* Union of box and swatch, in columns and in flipped rows p_Y. */
  const int sx0 = f->bx - f->s_sz - 10, sx1 = f->bx - 10;
  const int sy0 = H - f->mg - f->s_sz, sy1 = H - f->mg;
  ks_hud_box(&f->hud, (p->hudOnOff && W > 1000) ? 1 : 0, ks_min_i(sx0, f->bx), ks_max_i(sx1, f->bx + f->sz),
             ks_min_i(sy0, f->by), ks_max_i(sy1, f->by + f->sz), H);
}

/* Zone mask of a luma value for the frame's mode (the path). */
KS_FUNC float bond_zone(float L, int mode, const BondFrame* f) {
  float z;
  if (mode == BOND_MODE_IONIC) {
    z = ks_pow_nonneg_if(ks_max(1.0f - L, 0.0f), f->ion_e, f->ion_ok);
  } else if (mode == BOND_MODE_METALLIC) {
    z = ks_pow(ks_max(L, 0.0f), f->met_e);
  } else {
    const float d = L - BOND_PHI;
    z = ks_exp(-(d * d) / f->sp2);
  }
  return z;
}

/* Shadow roll-off: a smoothstep from 0 at black to 1 at the roll-off luma. */
KS_FUNC float bond_rolloff(float z, float L, const BondFrame* f) {
  const float r = ks_clamp(L / f->roll, 0.0f, 1.0f);
  return z * (r * r) * (3.0f - 2.0f * r);
}

/* Bond blend of one channel c toward its nucleus component n with strength k. */
KS_FUNC float bond_blend(float c, float n, float k, float L, int mode) {
  float b;
  if (mode == BOND_MODE_IONIC) {
    b = 1.0f - ((1.0f - c) + (1.0f - n) * k);
  } else if (mode == BOND_MODE_METALLIC) {
    b = c + n * k * (1.0f - c);
  } else {
    const float low = 2.0f * c * n;
    const float high = 1.0f - 2.0f * (1.0f - c) * (1.0f - n);
    b = ks_mix(c, ks_mix(low, high, L), k);
  }
  return b;
}

/* Shadow toe (3%) then highlight knee (2%) of one channel. */
KS_FUNC float bond_toe_knee(float v) {
  const float t = 1.0f - bond_soft_knee(1.0f - v, 1.0f, 0.03f);
  return bond_soft_knee(t, 1.0f, 0.02f);
}

/* HUD: the zone-mask curve over the dimmed result, and the nucleus swatch. Returns 1
 * and sets the colour for the pixels they claim; those are not floored. */
KS_FUNC int bond_hud(int x, int y, float L, float fR, float fG, float fB, int mode,
                     const BondFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int pY = f->H - 1 - y;
  float nx, ny;
  if (ks_hud_panel(x, pY, f->bx, f->by, f->sz, f->sz, f->fsz, f->fsz, &nx, &ny)) {
    const float v = bond_rolloff(bond_zone(nx, mode, f), nx, f);
    if (ks_fabs(ny - v) < 0.015f) return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_fabs(nx - L) < 0.008f) return ks_hud_dimmed(fR, fG, fB, 0.7f, hR, hG, hB);
    return ks_hud_dimmed(fR, fG, fB, 0.3f, hR, hG, hB);
  }
  if (x >= f->bx - f->s_sz - 10 && x <= f->bx - 10 && pY >= f->H - f->mg - f->s_sz && pY <= f->H - f->mg)
    return ks_hud_rgb(f->nR, f->nG, f->nB, hR, hG, hB);
  return 0;
}

KS_FUNC void bond_pixel(int x, int y, float R, float G, float B, float A, const KestraneBondParams* p,
                        const BondFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const int mode = f->path;
  const float L = ks_max(ks_trinity_luma(R, G, B), 0.00001f);

  const float z = bond_rolloff(bond_zone(L, mode, f), L, f);
  const float k = z * p->bondStrength;
  const float bR = bond_blend(R, f->nR, k, L, mode);
  const float bG = bond_blend(G, f->nG, k, L, mode);
  const float bB = bond_blend(B, f->nB, k, L, mode);

  /* Saturation compression: RGB widths above 0.9 bend toward 0.95 about the luma. */
  const float Y = ks_trinity_luma(bR, bG, bB);
  const float w = ks_max(ks_max(bR, ks_max(bG, bB)) - ks_min(bR, ks_min(bG, bB)), 0.00001f);
  const float ratio = bond_soft_knee(w, 0.95f, 0.05f) / w;
  const float oR = bond_toe_knee(ks_mix(Y, bR, ratio));
  const float oG = bond_toe_knee(ks_mix(Y, bG, ratio));
  const float oB = bond_toe_knee(ks_mix(Y, bB, ratio));

  const float fR = ks_mix(R, oR, p->masterMix);
  const float fG = ks_mix(G, oG, p->masterMix);
  const float fB = ks_mix(B, oB, p->masterMix);

  *outA = A;
  if (bond_hud(x, y, L, fR, fG, fB, mode, f, outR, outG, outB)) return;
  ks_out_floor0(fR, fG, fB, outR, outG, outB);
}

KS_ENGINE(kestrane_bond_transform, KestraneBondKernelBuffers, KestraneBondKernelFunc, BOND_PARAMS, KestraneBondParams,
          BondFrame, bond_frame, bond_pixel, BOND_PATHS)

#endif
