/* Beam spectral bloom engine and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_BEAM_ENGINE_H
#define KESTRANE_BEAM_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

/* Parameter fields in record and kernel-argument order: the HUD size comes before
 * the HUD switch. */
#define BEAM_PARAMS(X)                                                                        \
  X(float, beamIntensity) X(float, expansionRatio) X(float, pressure) X(float, beamThreshold) \
  X(float, thresholdSoft) X(float, spectralBloom) X(float, bloomTemp) X(float, bloomThreshold) \
  X(float, mix) X(float, hudSize) X(int, hudOnOff)

typedef struct {
  BEAM_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneBeamParams;

KS_FUNC float beam_quintic(float low, float high, float v) { return ks_quintic_smooth(low, high, v); }

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* one path: the engine has no uniform branch */
  KsHudBox hud;
  float tR, tG, tB; /* bloom tint from the temperature */
  /* HUD panels */
  int H, bh, bw, by_s, box_1_x, box_2_x;
  float fbh, fbw, curve_e;
} BeamFrame;
#define BEAM_PATHS 1

KS_FUNC void beam_frame(const KestraneBeamParams* p, int W, int H, BeamFrame* f) {
  f->path = 0;
  const float T = p->bloomTemp;
  f->tR = 1.0f; f->tG = 1.0f; f->tB = 1.0f;
  if (T > 0.0f) {
    f->tG = 1.0f - 0.15f * T;
    f->tB = 1.0f - 0.35f * T;
  } else if (T < 0.0f) {
    f->tR = 1.0f + 0.4f * T;
    f->tG = 1.0f + 0.2f * T;
  }

  const float b_sc = (float)W / 1920.0f;
  const float t_sc = b_sc * p->hudSize;
  const int m_g = (int)(60.0f * b_sc);
  f->H = H;
  f->bh = ks_to_int(150.0f * t_sc);
  f->bw = ks_to_int(220.0f * t_sc);
  const int gap = ks_to_int(30.0f * t_sc);
  f->by_s = H - m_g - f->bh;
  f->box_1_x = W - m_g - 2 * f->bw - gap;
  f->box_2_x = W - m_g - f->bw;
  f->fbh = (float)f->bh;
  f->fbw = (float)f->bw;
  /* The panel-1 curve is the full-strength expansion, without the threshold gate. */
  f->curve_e = (1.0f - p->beamIntensity) + p->expansionRatio * p->beamIntensity;

  /* A negative side (a HUD size below the range) leaves no panel pixel at all. */
  ks_hud_box(&f->hud, (p->hudOnOff && W > 800 && f->bw >= 0 && f->bh >= 0) ? 1 : 0, f->box_1_x, f->box_2_x + f->bw,
             f->by_s, f->by_s + f->bh, H);
}

/* HUD: the expansion curve over the identity diagonal (left panel), the threshold
 * and bloom gates with a marker at the pixel's own luma (right panel). Returns 1 and
 * sets the colour for panel pixels, which are not floored. */
KS_FUNC int beam_hud(int x, int y, float L, float oR, float oG, float oB, const KestraneBeamParams* p,
                     const BeamFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int pY = f->H - 1 - y;
  float nx, ny;
  if (ks_hud_panel(x, pY, f->box_1_x, f->by_s, f->bw, f->bh, f->fbw, f->fbh, &nx, &ny)) {
    if (ks_fabs(ny - ks_pow(nx, f->curve_e)) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_fabs(ny - nx) < 0.005f) return ks_hud_grey(0.2f, hR, hG, hB);
    return ks_hud_dimmed(oR, oG, oB, 0.4f, hR, hG, hB);
  }
  if (ks_hud_panel(x, pY, f->box_2_x, f->by_s, f->bw, f->bh, f->fbw, f->fbh, &nx, &ny)) {
    if (ks_fabs(ny - beam_quintic(p->beamThreshold - p->thresholdSoft, p->beamThreshold + p->thresholdSoft, nx)) <
        0.012f)
      return ks_hud_grey(0.8f, hR, hG, hB);
    if (ks_fabs(ny - beam_quintic(p->bloomThreshold - 0.25f, p->bloomThreshold + 0.25f, nx)) < 0.012f)
      return ks_hud_grey(0.4f, hR, hG, hB);
    if (ks_fabs(nx - L) < 0.008f) return ks_hud_grey(0.3f, hR, hG, hB);
    return ks_hud_dimmed(oR, oG, oB, 0.4f, hR, hG, hB);
  }
  return 0;
}

KS_FUNC void beam_pixel(int x, int y, float R, float G, float B, float A, const KestraneBeamParams* p,
                        const BeamFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const float L = ks_max(ks_trinity_luma(R, G, B), 0.00001f);
  const float m = beam_quintic(p->beamThreshold - p->thresholdSoft, p->beamThreshold + p->thresholdSoft, L);

  /* Power expansion of the gated tones: a ratio below 1 lifts them. */
  const float k = p->beamIntensity * m;
  const float e = (1.0f - k) + p->expansionRatio * k;
  float xR = ks_pow(ks_max(R, 0.00001f), e);
  float xG = ks_pow(ks_max(G, 0.00001f), e);
  float xB = ks_pow(ks_max(B, 0.00001f), e);

  /* Luminous pressure: saturation pushed about the expanded luma. */
  const float Lx = ks_trinity_luma(xR, xG, xB);
  const float pr = 1.0f + p->pressure * m * p->beamIntensity;
  xR = ks_mix(Lx, xR, pr);
  xG = ks_mix(Lx, xG, pr);
  xB = ks_mix(Lx, xB, pr);

  /* Spectral bloom toward the tinted brightest channel, gated on the source luma;
   * it does not depend on the beam intensity. */
  const float bm = beam_quintic(p->bloomThreshold - 0.25f, p->bloomThreshold + 0.25f, L);
  const float peak = ks_max(xR, ks_max(xG, xB));
  const float bt = p->spectralBloom * bm;
  const float fR = ks_mix(xR, peak * f->tR, bt);
  const float fG = ks_mix(xG, peak * f->tG, bt);
  const float fB = ks_mix(xB, peak * f->tB, bt);

  const float oR = ks_mix(R, fR, p->mix);
  const float oG = ks_mix(G, fG, p->mix);
  const float oB = ks_mix(B, fB, p->mix);

  *outA = A;
  if (beam_hud(x, y, L, oR, oG, oB, p, f, outR, outG, outB)) return;
  ks_out_floor0(oR, oG, oB, outR, outG, outB);
}

KS_ENGINE(kestrane_beam_transform, KestraneBeamKernelBuffers, KestraneBeamKernelFunc, BEAM_PARAMS, KestraneBeamParams,
          BeamFrame, beam_frame, beam_pixel, BEAM_PATHS)

#endif
