/* Mix five-way colour mixer and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_MIX_ENGINE_H
#define KESTRANE_MIX_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define MIX_ENG_SUB 0
#define MIX_ENG_DEL 1
#define MIX_ENG_EXP 2
#define MIX_ENG_SOFT 3
#define MIX_ENG_FULL 4
#define MIX_CS_709 0
#define MIX_CS_2020 1
#define MIX_CS_DWG 2
#define MIX_CS_C3 3
#define MIX_CS_C4 4

#define MIX_PI 3.14159265f

/* Parameter fields in record and kernel-argument order: the HUD size comes ahead of
 * the HUD switch, the reverse of the page. */
#define MIX_PARAMS(X)                                                                        \
  X(int, engine) X(int, gamut) X(int, hiComp) X(float, targetHue) X(float, targetSat)       \
  X(float, targetDensity) X(float, mixStrength) X(float, inertia) X(float, shadowGate)      \
  X(float, highlightGate) X(float, gateSmoothness) X(float, hudSize) X(int, hudOnOff)

typedef struct {
  MIX_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneMixParams;

/* The kernel source's name for the shared quintic; the gates are ks_gate_mask. */
KS_FUNC float mix_quintic(float low, float high, float v) { return ks_quintic_smooth(low, high, v); }

KS_FUNC void mix_dye_from_hue(float H, float* r, float* g, float* b) { ks_dye_from_hue(H, r, g, b); }

/* Luminance gate of the engine and the HUD curve. */
KS_FUNC float mix_gate(const KestraneMixParams* p, float v) {
  return ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, v);
}

/* Engines outside 0 to 3 render as Full Dye Stain. */
KS_FUNC int mix_engine(int engine) { return ks_choice(engine, MIX_ENG_FULL, MIX_ENG_FULL); }

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* the engine */
  KsHudBox hud;
  float log_p;         /* 0 outside the three log encodings */
  float tdR, tdG, tdB; /* target dye, white at saturation 0 */
  float d_val;         /* density scale of every engine */
  int hiComp;
  KsBoxWheel lay; /* HUD: the gate box and the hue wheel */
} MixFrame;
#define MIX_PATHS 5

KS_FUNC void mix_frame(const KestraneMixParams* p, int W, int H, MixFrame* f) {
  f->path = mix_engine(p->engine);
  /* Only the three log encodings have a pivot; every other value means none. */
  f->log_p = ks_log_pivot(p->gamut);
  float dr, dg, db;
  mix_dye_from_hue(p->targetHue, &dr, &dg, &db);
  f->tdR = 1.0f + (dr - 1.0f) * p->targetSat;
  f->tdG = 1.0f + (dg - 1.0f) * p->targetSat;
  f->tdB = 1.0f + (db - 1.0f) * p->targetSat;
  f->d_val = 1.5f * p->targetDensity;
  f->hiComp = p->hiComp > 0 ? 1 : 0;

  ks_box_wheel((p->hudOnOff > 0 && W > 800) ? 1 : 0, W, H, p->hudSize, 30.0f, &f->lay, &f->hud);
}

/* HUD: the gate box with the luminance gate, and to its left the hue wheel with six
 * ticks and the target dot. Returns 1 and sets the colour for HUD pixels; fin is the
 * graded colour before the final clamp. */
KS_FUNC int mix_hud(int x, int y, float fR, float fG, float fB, const KestraneMixParams* p, const MixFrame* f,
                    float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const KsBoxWheel* l = &f->lay;
  const int pY = l->H - 1 - y;
  float nx, ny;
  if (ks_box_wheel_box(l, x, pY, &nx, &ny)) {
    if (ks_fabs(ny - mix_gate(p, nx)) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
    return ks_hud_dimmed(fR, fG, fB, 0.4f, hR, hG, hB);
  }

  const float dx = (float)x - l->cx;
  const float dy = (float)pY - l->cy; /* positive downward: angles run clockwise on screen */
  const float d2 = dx * dx + dy * dy;
  const float r2 = l->r * l->r;
  if (!(d2 < r2)) return 0;
  int grey = ks_fabs(ks_sqrt(d2) - l->r) < 1.5f * l->t_sc;
  const float ang = ks_atan2(dy, dx);
  for (int i = 0; i < 6; ++i) {
    const float m_ang = ((float)i / 6.0f) * (2.0f * MIX_PI) - 0.666667f * MIX_PI;
    /* Wrapped into (-pi, pi], so the 180 degree tick shows on both sides of the axis. */
    float da = ang - m_ang;
    da = da + (2.0f * MIX_PI) * ks_floor((MIX_PI - da) / (2.0f * MIX_PI));
    if (ks_fabs(da) < 0.025f && d2 > 0.75f * r2) grey = 1;
  }
  if (grey) return ks_hud_grey(0.4f, hR, hG, hB);
  /* The target, placed here for wheel pixels only: the GPU kernels run the frame part
   * for every pixel. */
  const float t_ang = -0.666667f * MIX_PI + ((p->targetHue - 3.0f) / 6.0f) * (2.0f * MIX_PI);
  const float tx = dx - ks_cos(t_ang) * l->r * 0.8f * p->targetSat;
  const float ty = dy - ks_sin(t_ang) * l->r * 0.8f * p->targetSat;
  if (ks_hypot(tx, ty) < 5.0f * l->t_sc) return ks_hud_grey(1.0f, hR, hG, hB);
  return ks_hud_dimmed(fR, fG, fB, 0.4f, hR, hG, hB);
}

KS_FUNC void mix_pixel(int x, int y, float R, float G, float B, float A, const KestraneMixParams* p,
                       const MixFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const int eng = f->path;
  const float r_lum = ks_max(ks_trinity_luma(R, G, B), 0.00001f);
  const float n_lum = ks_clamp(ks_norm_luma(r_lum, f->log_p), 0.0f, 1.0f);

  /* Shadow inertia: towards 1 the engine eases off in the highlights. */
  const float d_inertia = ks_shadow_inertia(n_lum, p->inertia, 0.0f);
  const float weight = d_inertia * p->mixStrength;
  const float d_val = f->d_val;
  const float tdR = f->tdR, tdG = f->tdG, tdB = f->tdB;

  float pR, pG, pB;
  if (eng == MIX_ENG_SUB) {
    pR = R - tdR * weight * (1.0f - R) * d_val;
    pG = G - tdG * weight * (1.0f - G) * d_val;
    pB = B - tdB * weight * (1.0f - B) * d_val;
  } else if (eng == MIX_ENG_DEL) {
    /* Shift towards the target, then take back the luma it added. */
    const float wR = R + (tdR - 1.0f) * 0.25f * weight;
    const float wG = G + (tdG - 1.0f) * 0.25f * weight;
    const float wB = B + (tdB - 1.0f) * 0.25f * weight;
    ks_luma_takeback(wR, wG, wB, r_lum, d_val, &pR, &pG, &pB);
  } else if (eng == MIX_ENG_EXP) {
    pR = R * ks_exp(-d_val * (1.0f - tdR) * weight);
    pG = G * ks_exp(-d_val * (1.0f - tdG) * weight);
    pB = B * ks_exp(-d_val * (1.0f - tdB) * weight);
  } else if (eng == MIX_ENG_SOFT) {
    /* Shadow taper u^2 (3 - 2u), u = 1 - n_lum. */
    const float h_g = ks_smooth3(1.0f - n_lum);
    pR = R - tdR * weight * (1.0f - R) * h_g * d_val;
    pG = G - tdG * weight * (1.0f - G) * h_g * d_val;
    pB = B - tdB * weight * (1.0f - B) * h_g * d_val;
  } else {
    const float h_g = ks_smooth3(1.0f - n_lum);
    pR = R - tdR * weight * h_g * d_val * 1.33f;
    pG = G - tdG * weight * h_g * d_val * 1.33f;
    pB = B - tdB * weight * h_g * d_val * 1.33f;
  }

  const float mask = mix_gate(p, n_lum);
  float fR = ks_mix(R, pR, mask);
  float fG = ks_mix(G, pG, mask);
  float fB = ks_mix(B, pB, mask);

  if (f->hiComp) {
    /* Highlight cushion; dark pixels keep up to 15% of the uncompressed value. */
    const float m_v = ks_clamp(1.0f - r_lum, 0.0f, 1.0f);
    const float kR = ks_highlight_cushion(fR, 0.90f, 0.10f);
    const float kG = ks_highlight_cushion(fG, 0.90f, 0.10f);
    const float kB = ks_highlight_cushion(fB, 0.90f, 0.10f);
    fR = kR * (1.0f - 0.15f * m_v) + fR * 0.15f * m_v;
    fG = kG * (1.0f - 0.15f * m_v) + fG * 0.15f * m_v;
    fB = kB * (1.0f - 0.15f * m_v) + fB * 0.15f * m_v;
  }

  *outA = A;
  if (mix_hud(x, y, fR, fG, fB, p, f, outR, outG, outB)) return;
  ks_out_clamp01(fR, fG, fB, outR, outG, outB);
}

KS_ENGINE(kestrane_mix_transform, KestraneMixKernelBuffers, KestraneMixKernelFunc, MIX_PARAMS, KestraneMixParams,
          MixFrame, mix_frame, mix_pixel, MIX_PATHS)

#endif
