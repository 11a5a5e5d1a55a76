/* Punch contrast engine and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_PUNCH_ENGINE_H
#define KESTRANE_PUNCH_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define PUNCH_ENG_LINEAR 0
#define PUNCH_ENG_VOLUME 1
#define PUNCH_ENG_AETHER 2
#define PUNCH_MOD_LUMA 0
#define PUNCH_MOD_RGB 1
#define PUNCH_CS_709 0
#define PUNCH_CS_2020 1
#define PUNCH_CS_DWG 2
#define PUNCH_CS_C3 3
#define PUNCH_CS_C4 4

/* Parameter fields in record and kernel-argument order. */
#define PUNCH_PARAMS(X)                                                                    \
  X(int, engine) X(int, mode) X(int, gamut) X(float, punch) X(float, pivot)               \
  X(float, volWidth) X(float, shoulder) X(float, subDens) X(float, satWash)               \
  X(int, bandEnable) X(float, bandHue) X(float, bandWidth) X(float, bandSoft)             \
  X(float, shadowGate) X(float, highlightGate) X(float, gateSmoothness)                   \
  X(float, masterStrength) X(int, hudOnOff)

typedef struct {
  PUNCH_PARAMS(KS_FIELD)
  int width;
  int height;
} KestranePunchParams;

/* Out-of-range engine values render as Linear Power, in the engine and the HUD alike. */
KS_FUNC int punch_engine(int engine) { return ks_choice(engine, 3, PUNCH_ENG_LINEAR); }

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* engine * 2 + (mode is RGB) */
  KsHudBox hud;
  float log_p, piv, dp, vol_den;
  int bx, bys, bh, H; /* HUD box: left column, top row counted upward, side */
  float fbh;
} PunchFrame;
#define PUNCH_PATHS 6

KS_FUNC void punch_frame(const KestranePunchParams* p, int W, int H, PunchFrame* f) {
  f->path = punch_engine(p->engine) * 2 + (p->mode != PUNCH_MOD_LUMA ? 1 : 0);
  f->log_p = ks_log_pivot(p->gamut);
  f->piv = ks_max(p->pivot, 0.01f);
  /* Density pivot of the subtractive engine; floored so a contrast pivot of 1 stays finite. */
  f->dp = ks_max(1.0f - f->piv, 0.01f);
  f->vol_den = ks_max(p->volWidth * 0.2f, 0.01f);
  const float b_sc = (float)W / 1920.0f;
  f->bh = (int)(160.0f * b_sc);
  const int mg = (int)(60.0f * b_sc);
  f->bx = W - mg - f->bh;
  f->bys = H - mg - f->bh;
  f->fbh = (float)f->bh;
  f->H = H;
  ks_hud_box(&f->hud, (p->hudOnOff && W > 800) ? 1 : 0, f->bx, f->bx + f->bh, f->bys, f->bys + f->bh, H);
}

/* Strength of the power law: the shoulder eases it off towards white (vs), the
 * Gaussian engines concentrate it around the pivot (vg). */
KS_FUNC float punch_strength(int eng, float vs, float vg, const KestranePunchParams* p, const PunchFrame* f) {
  float s = p->punch * ((1.0f - p->shoulder) + (1.0f - vs) * p->shoulder);
  if (eng == PUNCH_ENG_AETHER) s = s * 0.5f;
  if (eng != PUNCH_ENG_LINEAR) {
    const float d = vg - p->pivot;
    s = s * ks_exp(-(d * d) / f->vol_den);
  }
  return s;
}

/* Subtractive density curve of one value: density (1 - v) raised about the density pivot. */
KS_FUNC float punch_subtractive(float v, float s, float dp, float subDens) {
  const float dv = ks_max(1.0f - v, 0.000001f);
  float dn = ks_pow(dv / dp, s + 1.0f) * dp;
  dn = ks_mix(dn, dn * (1.0f + s), subDens * KS_INV_PHI * ks_pow(dv, KS_PHI));
  return dn;
}

/* Hue on a circle of length 1 (0 red, 1/3 green, 2/3 blue) for the band filter. */
KS_FUNC float punch_band_mask(float R, float G, float B, const KestranePunchParams* p) {
  if (!p->bandEnable) return 1.0f;
  const float mx = ks_max(R, ks_max(G, B));
  const float mn = ks_min(R, ks_min(G, B));
  const float d = mx - mn;
  float h = 0.0f;
  if (d > 0.000001f) {
    if (mx == R) {
      h = (G - B) / d;
      if (G < B) h += 6.0f;
    } else if (mx == G) {
      h = (B - R) / d + 2.0f;
    } else {
      h = (R - G) / d + 4.0f;
    }
    h = h / 6.0f;
  }
  return ks_hue_band(h, p->bandHue, p->bandWidth * 0.5f, ks_max(p->bandSoft, 0.001f), 1.0f);
}

/* HUD: one box in the bottom-right corner with the contrast curve and a marker at
 * the pixel's own normalised luma. Returns 1 and sets the colour for box pixels. */
KS_FUNC int punch_hud(int x, int y, float n, float oR, float oG, float oB, int eng,
                      const KestranePunchParams* p, const PunchFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int pY = f->H - 1 - y;
  float nx, ny;
  if (!ks_hud_panel(x, pY, f->bx, f->bys, f->bh, f->bh, f->fbh, f->fbh, &nx, &ny)) return 0;
  const float ps = punch_strength(eng, nx, nx, p, f);
  float curve;
  if (eng == PUNCH_ENG_AETHER) {
    curve = 1.0f - punch_subtractive(nx, ps, f->dp, p->subDens);
  } else {
    curve = ks_pow(ks_max(nx / f->piv, 0.000001f), ps + 1.0f) * f->piv / (1.0f + ps * p->subDens * 0.6f);
  }
  if (ks_fabs(ny - curve) < 0.015f) return ks_hud_grey(1.0f, hR, hG, hB);
  if (ks_fabs(nx - n) < 0.006f) return ks_hud_grey(0.3f, hR, hG, hB);
  return ks_hud_dimmed(oR, oG, oB, 0.4f, hR, hG, hB);
}

KS_FUNC void punch_pixel(int x, int y, float R, float G, float B, float A, const KestranePunchParams* p,
                         const PunchFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const int eng = f->path >> 1;
  const int rgb = f->path & 1;
  const float L = ks_max(ks_trinity_luma(R, G, B), 0.000001f);
  const float n = ks_norm_luma(L, f->log_p);
  const float band = punch_band_mask(R, G, B, p);

  const float s = punch_strength(eng, ks_min(n, 1.0f), n, p, f);
  const float a = s + 1.0f;
  const float piv = f->piv;

  float wR, wG, wB;
  if (eng == PUNCH_ENG_AETHER) {
    const float dp = f->dp;
    if (!rgb) {
      const float dn = punch_subtractive(L, s, dp, p->subDens);
      const float fl = ks_max(1.0f - dn, 0.000001f) / L;
      wR = R * fl; wG = G * fl; wB = B * fl;
    } else {
      wR = 1.0f - punch_subtractive(R, s, dp, p->subDens);
      wG = 1.0f - punch_subtractive(G, s, dp, p->subDens);
      wB = 1.0f - punch_subtractive(B, s, dp, p->subDens);
    }
  } else {
    const float dens = 1.0f / (1.0f + s * p->subDens * 0.6f);
    if (!rgb) {
      const float Lp = ks_pow(ks_max(L / piv, 0.000001f), a) * piv * dens;
      const float fl = Lp / L;
      wR = R * fl; wG = G * fl; wB = B * fl;
    } else {
      wR = ks_pow(ks_max(R / piv, 0.000001f), a) * piv * dens;
      wG = ks_pow(ks_max(G / piv, 0.000001f), a) * piv * dens;
      wB = ks_pow(ks_max(B / piv, 0.000001f), a) * piv * dens;
    }
  }

  const float P = ks_trinity_luma(wR, wG, wB);
  wR = ks_mix(wR, P, p->satWash);
  wG = ks_mix(wG, P, p->satWash);
  wB = ks_mix(wB, P, p->satWash);

  const float gate = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, n);
  const float blend = gate * band * p->masterStrength;
  float oR = ks_mix(R, wR, blend);
  float oG = ks_mix(G, wG, blend);
  float oB = ks_mix(B, wB, blend);

  oR = ks_highlight_cushion(oR, 0.97f, 0.03f);
  oG = ks_highlight_cushion(oG, 0.97f, 0.03f);
  oB = ks_highlight_cushion(oB, 0.97f, 0.03f);

  *outA = A;
  if (punch_hud(x, y, n, oR, oG, oB, eng, p, f, outR, outG, outB)) return;
  ks_out_clamp01(oR, oG, oB, outR, outG, outB);
}

KS_ENGINE(kestrane_punch_transform, KestranePunchKernelBuffers, KestranePunchKernelFunc, PUNCH_PARAMS,
          KestranePunchParams, PunchFrame, punch_frame, punch_pixel, PUNCH_PATHS)

#endif
