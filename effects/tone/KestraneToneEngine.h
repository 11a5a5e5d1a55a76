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

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* the engine: Subtractive, Delta, Exponential, Soft Mask; 4 Full Dye Stain */
  KsHudBox hud;
  float gm;                   /* strength scale of the working space */
  int skin;                   /* skin protection on */
  int hi_comp;                /* highlight compression on */
  float dR, dG, dB;           /* dye colour */
  float delR, delG, delB;     /* Delta engine's shift per unit weight */
  KsBoxWheel lay;             /* HUD: gate box and hue wheel */
} ToneFrame;
#define TONE_PATHS 5

KS_FUNC void tone_frame(const KestraneToneParams* p, int W, int H, ToneFrame* f) {
  /* Any engine value past Soft Mask renders as Full Dye Stain. */
  f->path = ks_choice(p->engine, TONE_ENG_FULL, TONE_ENG_FULL);
  f->gm = p->gamut == TONE_CS_2020 ? 1.5f : (p->gamut >= TONE_CS_DWG ? 2.5f : 1.0f);
  f->skin = p->skinSafe > 0 ? 1 : 0;
  f->hi_comp = p->hiComp > 0 ? 1 : 0;
  ks_dye_from_hue(p->colorDirection, &f->dR, &f->dG, &f->dB);
  f->delR = (f->dR - 1.0f) * 0.25f;
  f->delG = (f->dG - 1.0f) * 0.25f;
  f->delB = (f->dB - 1.0f) * 0.25f;

  ks_box_wheel((p->hudOnOff > 0 && W > 800) ? 1 : 0, W, H, p->hudSize, 30.0f, &f->lay, &f->hud);
}

/* Dye weight: luminance gate, shadow-reactive inertia, neutral-axis protection,
 * strength scaled by the working space, and the optional skin protection. */
KS_FUNC float tone_weight(float R, float B, float L, float sat, const KestraneToneParams* p, const ToneFrame* f) {
  const float axis = 1.0f + (ks_sqrt(ks_max(sat, 0.001f)) - 1.0f) * p->axisProtection;
  const float gate = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, L);
  const float inertia = ks_shadow_inertia(L, p->inertia, 0.0f);
  float w = gate * inertia * axis * p->toningStrength * f->gm * 0.45f;
  if (f->skin) w = w * ks_skin_guard(R, B);
  return w;
}

/* Tanh gamut knee: saturation above the threshold rolls off towards 1 (no knee for
 * a range below 0.001); chroma is scaled about the source luma. */
KS_FUNC float tone_knee_factor(float r, float g, float b, float thr) {
  const float s = ks_saturation(r, g, b);
  return ks_tanh_knee_or_none(s, thr, 1.0f - thr) / ks_max(0.001f, s);
}

/* HUD: a gate box in the bottom-right corner (gate curve, luma trace) and a hue
 * wheel to its left (outline, six hue markers, the dye target). Returns 1 and sets
 * the colour for HUD pixels. */
KS_FUNC int tone_hud(int x, int y, float L, float oR, float oG, float oB, const KestraneToneParams* p,
                     const ToneFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const KsBoxWheel* l = &f->lay;
  const int pY = l->H - 1 - y;

  float nx, ny;
  if (ks_box_wheel_box(l, x, pY, &nx, &ny)) {
    const float g = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, nx);
    if (ks_fabs(ny - g) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_fabs(nx - L) < 0.006f) return ks_hud_grey(0.4f, hR, hG, hB);
    return ks_hud_rgb(oR * 0.4f, oG * 0.4f, oB * 0.4f, hR, hG, hB);
  }

  const float r = l->r;
  const float dx = (float)x - l->cx;
  const float dy = l->cy - (float)pY;
  if (dx * dx + dy * dy >= r * r) return 0;
  const float d = ks_sqrt(dx * dx + dy * dy);
  if (ks_wheel_grid(dx, dy, d, r, 0.9f, r, l->t_sc)) return ks_hud_grey(0.4f, hR, hG, hB);
  /* The target 0.8 r out at full strength; the disc's edge pixels depend on the
   * products' order, the strength last. */
  const float reach = ks_min(p->toningStrength, 1.0f);
  if (ks_wheel_near(dx, dy, d, ks_wheel_hue_angle(p->colorDirection), 0.8f, r, reach, 4.0f * l->t_sc,
                    ks_wheel_slack(r)))
    return ks_hud_grey(1.0f, hR, hG, hB);
  return ks_hud_rgb(oR * 0.4f, oG * 0.4f, oB * 0.4f, hR, hG, hB);
}

KS_FUNC void tone_pixel(int x, int y, float R, float G, float B, float A, const KestraneToneParams* p,
                        const ToneFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const float L = tone_luma(R, G, B);
  const float w = tone_weight(R, B, L, ks_saturation(R, G, B), p, f);
  const float dR = f->dR, dG = f->dG, dB = f->dB;

  float rR, rG, rB;
  if (f->path == TONE_ENG_SUB) {
    rR = R - dR * w * (1.0f - ks_min(R, 1.0f));
    rG = G - dG * w * (1.0f - ks_min(G, 1.0f));
    rB = B - dB * w * (1.0f - ks_min(B, 1.0f));
  } else if (f->path == TONE_ENG_DEL) {
    /* Shift towards the dye's complement, then restore the luma. */
    const float vR = R + f->delR * w;
    const float vG = G + f->delG * w;
    const float vB = B + f->delB * w;
    ks_luma_takeback(vR, vG, vB, L, 1.0f, &rR, &rG, &rB);
  } else if (f->path == TONE_ENG_EXP) {
    const float eR = R * ks_exp(-dR * w);
    const float eG = G * ks_exp(-dG * w);
    const float eB = B * ks_exp(-dB * w);
    const float ratio = L / tone_luma(eR, eG, eB);
    rR = eR * ratio;
    rG = eG * ratio;
    rB = eB * ratio;
  } else {
    /* Soft Mask and Full Dye Stain weigh the dye towards the shadows. */
    const float hg = ks_smooth3(1.0f - L);
    if (f->path == TONE_ENG_SOFT) {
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
  rR = ks_mix(L, rR, k);
  rG = ks_mix(L, rG, k);
  rB = ks_mix(L, rB, k);

  if (f->hi_comp) {
    rR = ks_highlight_cushion(rR, 0.92f, 0.08f);
    rG = ks_highlight_cushion(rG, 0.92f, 0.08f);
    rB = ks_highlight_cushion(rB, 0.92f, 0.08f);
  }

  const float dw = p->densityLink * w * ks_max(1.1f - L, 0.0f);
  rR = ks_density_link(rR, dw);
  rG = ks_density_link(rG, dw);
  rB = ks_density_link(rB, dw);

  const float oR = ks_max(ks_mix(R, rR, p->mix), 0.0f);
  const float oG = ks_max(ks_mix(G, rG, p->mix), 0.0f);
  const float oB = ks_max(ks_mix(B, rB, p->mix), 0.0f);

  *outA = A;
  if (tone_hud(x, y, L, oR, oG, oB, p, f, outR, outG, outB)) return;
  ks_out_rgb(oR, oG, oB, outR, outG, outB);
}

KS_ENGINE(kestrane_tone_transform, KestraneToneKernelBuffers, KestraneToneKernel, TONE_PARAMS, KestraneToneParams,
          ToneFrame, tone_frame, tone_pixel, TONE_PATHS)

#endif
