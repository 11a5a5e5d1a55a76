/* Split toning engine and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_SPLIT_ENGINE_H
#define KESTRANE_SPLIT_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define SPLIT_ENG_SUB 0
#define SPLIT_ENG_DEL 1
#define SPLIT_ENG_EXP 2
#define SPLIT_ENG_SOFT 3
#define SPLIT_ENG_FULL 4
#define SPLIT_CS_709 0
#define SPLIT_CS_2020 1
#define SPLIT_CS_DWG 2
#define SPLIT_CS_LOGC3 3
#define SPLIT_CS_LOGC4 4

/* Parameter fields in record and kernel-argument order: the HUD size comes ahead of
 * the HUD switch, unlike the page. The shared kernel entry copies each argument into
 * the record field of the same name, so the arguments carry the field names. */
#define SPLIT_PARAMS(X)                                                                         \
  X(int, engine) X(int, gamut) X(float, lowHue) X(float, lowStrength) X(float, highHue)         \
  X(float, highStrength) X(float, targetDensity) X(float, dyeInertia) X(float, splitPivot)      \
  X(float, crossoverSmooth) X(float, shadowGate) X(float, highlightGate) X(float, gateSoftness) \
  X(float, globalHuePivot) X(float, mix) X(float, hudSize) X(int, hudOnOff)

/* No trailing width and height: the engine takes them as its first two arguments. */
typedef struct {
  SPLIT_PARAMS(KS_FIELD)
} KestraneSplitParams;

KS_FUNC float split_quintic_smooth(float low, float high, float v) { return ks_quintic_smooth(low, high, v); }

/* Dye of a direction on the 0-6 hue scale. The direction is wrapped as
 * h - 6 floor(h / 6): stepping by 6 until it lands in [0, 6) never ends for a huge
 * or infinite direction. */
KS_FUNC void split_dye_from_hue(float H, float* r, float* g, float* b) { ks_dye_from_hue(H, r, g, b); }

/* Active toe of one channel: below 0.04 the deep shadows are lifted onto a curve
 * from 0.005 up to 0.04; every negative value becomes 0.005. The CPU's vector loop
 * works the power out for every lane and keeps it where it applies; the scalar
 * paths and the GPU kernels skip it for the many values that need none. */
KS_FUNC float split_toe(float v) {
  if (v < 0.04f) return 0.005f + (0.04f - 0.005f) * ks_pow(ks_max(v / 0.04f, 0.0f), 1.2f);
  return v;
}

KS_FUNC void split_active_toe(float* r, float* g, float* b) {
  *r = split_toe(*r);
  *g = split_toe(*g);
  *b = split_toe(*b);
}

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* the engine; values outside 0 to 3 run Full Dye Stain */
  KsHudBox hud;
  float log_p, dens;
  float loR, loG, loB, hiR, hiG, hiB; /* the shadow and highlight dyes */
  /* HUD: the curve box and the hue wheel, and the angle and reach of each dye's dot. */
  KsBoxWheel lay;
  float lo_ang, lo_reach, hi_ang, hi_reach;
} SplitFrame;
#define SPLIT_PATHS 5

KS_FUNC void split_frame(const KestraneSplitParams* p, int W, int H, SplitFrame* f) {
  f->path = ks_choice(p->engine, SPLIT_ENG_FULL, SPLIT_ENG_FULL);
  f->log_p = ks_log_pivot(p->gamut);
  f->dens = p->targetDensity * 1.5f;
  split_dye_from_hue(p->lowHue + p->globalHuePivot, &f->loR, &f->loG, &f->loB);
  split_dye_from_hue(p->highHue + p->globalHuePivot, &f->hiR, &f->hiG, &f->hiB);

  f->lo_ang = ks_wheel_hue_angle(p->lowHue + p->globalHuePivot);
  f->hi_ang = ks_wheel_hue_angle(p->highHue + p->globalHuePivot);
  f->lo_reach = ks_min(p->lowStrength, 1.0f);
  f->hi_reach = ks_min(p->highStrength, 1.0f);
  ks_box_wheel((p->hudOnOff > 0 && W > 800) ? 1 : 0, W, H, p->hudSize, 30.0f, &f->lay, &f->hud);
}

/* HUD: the curve box (gate, high and low crossover masks over normalised luma) and,
 * to its left, the hue wheel with six hue markers and a dot per dye. Returns 1 and
 * sets the colour for the pixels a panel claims. */
KS_FUNC int split_hud(int x, int y, float oR, float oG, float oB, const KestraneSplitParams* p,
                      const SplitFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const KsBoxWheel* l = &f->lay;
  const int pY = l->H - 1 - y;
  float nx, ny;
  if (ks_box_wheel_box(l, x, pY, &nx, &ny)) {
    /* The gate without the engine's highlight knee. */
    const float gv = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSoftness, nx);
    const float m = split_quintic_smooth(p->splitPivot - p->crossoverSmooth, p->splitPivot + p->crossoverSmooth, nx);
    if (ks_fabs(ny - gv) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_fabs(ny - m) < 0.012f) return ks_hud_rgb(0.9f, 0.5f, 0.2f, hR, hG, hB);
    if (ks_fabs(ny - (1.0f - m)) < 0.012f) return ks_hud_rgb(0.2f, 0.5f, 0.9f, hR, hG, hB);
  } else {
    const float rad = l->r;
    const float dx = (float)x - l->cx;
    const float dy = l->cy - (float)pY; /* upward on screen */
    if (!(dx * dx + dy * dy < rad * rad)) return 0;
    const float d = ks_sqrt(dx * dx + dy * dy);
    const float slack = ks_wheel_slack(rad);
    if (ks_wheel_grid(dx, dy, d, rad, 0.9f, rad, l->t_sc)) return ks_hud_grey(0.4f, hR, hG, hB);
    /* The dots reach 0.8 r out at full strength. */
    if (ks_wheel_near(dx, dy, d, f->lo_ang, 0.8f, rad, f->lo_reach, 4.0f * l->t_sc, slack))
      return ks_hud_rgb(0.2f, 0.6f, 1.0f, hR, hG, hB);
    if (ks_wheel_near(dx, dy, d, f->hi_ang, 0.8f, rad, f->hi_reach, 5.0f * l->t_sc, slack))
      return ks_hud_rgb(1.0f, 0.6f, 0.2f, hR, hG, hB);
  }
  return ks_hud_dimmed(oR, oG, oB, 0.4f, hR, hG, hB);
}

KS_FUNC void split_pixel(int x, int y, float R, float G, float B, float A, const KestraneSplitParams* p,
                         const SplitFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const int eng = f->path;
  const float L = ks_max(ks_trinity_luma(R, G, B), 0.00001f);
  /* Without a log space n is max(L, 0), which is L itself: L is floored above 0. */
  const float n = ks_norm_luma(L, f->log_p);
  const float k_hi = 1.0f - split_quintic_smooth(0.98f, 1.02f, n);
  const float iw = ks_shadow_inertia(n, p->dyeInertia, 0.001f);
  const float g = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSoftness, n) * k_hi;
  const float m_hi = split_quintic_smooth(p->splitPivot - p->crossoverSmooth, p->splitPivot + p->crossoverSmooth, n);
  const float m_lo = 1.0f - m_hi;
  const float s_lo = p->lowStrength * 0.4f * iw * m_lo * g;
  const float s_hi = p->highStrength * 0.4f * iw * m_hi * g;
  const float d = f->dens;

  /* Both dyes act in the same pass. */
  float pR, pG, pB;
  if (eng == SPLIT_ENG_SUB) {
    pR = R - f->loR * s_lo * (1.0f - R) * d - f->hiR * s_hi * (1.0f - R) * d;
    pG = G - f->loG * s_lo * (1.0f - G) * d - f->hiG * s_hi * (1.0f - G) * d;
    pB = B - f->loB * s_lo * (1.0f - B) * d - f->hiB * s_hi * (1.0f - B) * d;
  } else if (eng == SPLIT_ENG_DEL) {
    /* Lower the channels where the dyes fall below 1, then take back d of the luma
     * change (measured against the floored luma). */
    const float vR = R + (f->loR - 1.0f) * s_lo + (f->hiR - 1.0f) * s_hi;
    const float vG = G + (f->loG - 1.0f) * s_lo + (f->hiG - 1.0f) * s_hi;
    const float vB = B + (f->loB - 1.0f) * s_lo + (f->hiB - 1.0f) * s_hi;
    ks_luma_takeback(vR, vG, vB, L, d, &pR, &pG, &pB);
  } else if (eng == SPLIT_ENG_EXP) {
    pR = R * ks_exp(-(f->loR * s_lo + f->hiR * s_hi) * d);
    pG = G * ks_exp(-(f->loG * s_lo + f->hiG * s_hi) * d);
    pB = B * ks_exp(-(f->loB * s_lo + f->hiB * s_hi) * d);
  } else if (eng == SPLIT_ENG_SOFT) {
    const float h_g = ks_smooth3(1.0f - n);
    pR = R - f->loR * s_lo * (1.0f - R) * h_g * d - f->hiR * s_hi * (1.0f - R) * h_g * d;
    pG = G - f->loG * s_lo * (1.0f - G) * h_g * d - f->hiG * s_hi * (1.0f - G) * h_g * d;
    pB = B - f->loB * s_lo * (1.0f - B) * h_g * d - f->hiB * s_hi * (1.0f - B) * h_g * d;
  } else {
    const float h_g = ks_smooth3(1.0f - n);
    pR = R - f->loR * s_lo * h_g * d * 1.5f - f->hiR * s_hi * h_g * d * 1.5f;
    pG = G - f->loG * s_lo * h_g * d * 1.5f - f->hiG * s_hi * h_g * d * 1.5f;
    pB = B - f->loB * s_lo * h_g * d * 1.5f - f->hiB * s_hi * h_g * d * 1.5f;
  }

  float oR = ks_mix(R, pR, p->mix);
  float oG = ks_mix(G, pG, p->mix);
  float oB = ks_mix(B, pB, p->mix);
  split_active_toe(&oR, &oG, &oB);

  *outA = A;
  if (split_hud(x, y, oR, oG, oB, p, f, outR, outG, outB)) return;
  ks_out_floor0(oR, oG, oB, outR, outG, outB);
}

KS_ENGINE_WH(kestrane_split_transform, KestraneSplitKernelBuffers, KestraneSplitKernel, SPLIT_PARAMS,
             KestraneSplitParams, SplitFrame, split_frame, split_pixel, SPLIT_PATHS)

#endif
