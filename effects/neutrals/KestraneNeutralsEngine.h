/* Neutrals toning engine and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_NEUTRALS_ENGINE_H
#define KESTRANE_NEUTRALS_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define NEU_ENG_LINEAR 0
#define NEU_ENG_AETHER 1
#define NEU_SPACE_709 0
#define NEU_SPACE_2020 1
#define NEU_SPACE_DWG 2
#define NEU_SPACE_C3 3
#define NEU_SPACE_C4 4

/* Parameter fields in record and kernel-argument order: the HUD size comes before
 * the HUD switch. The master mix is mixParam, since mix is an OpenCL built-in. */
#define NEUTRALS_PARAMS(X)                                                                 \
  X(int, engine) X(int, gamut) X(float, toningStrength) X(float, colorDirection)          \
  X(float, inertia) X(float, dyeThickness) X(float, mixParam) X(float, hudSize)            \
  X(int, hudOnOff)

typedef struct {
  NEUTRALS_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneNeutralsParams;

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* the engine: 0 Linear, 1 AETHER */
  KsHudBox hud;
  float deltaR, deltaG, deltaB; /* dye minus white */
  float g_scale;
  float ae_den, lin_den; /* inertia widths of the two engines */
  float tint_k;          /* AETHER tint before its inertia */
  float offR, offG, offB; /* Linear offset per unit weight */
  float f_thick;
  /* HUD circle, in rows counted upward */
  int H;
  float radius, cx, cy, rim, dot_r, tx, ty;
} NeutralsFrame;
#define NEUTRALS_PATHS 2

KS_FUNC void neutrals_frame(const KestraneNeutralsParams* p, int W, int H, NeutralsFrame* f) {
  f->path = p->engine == NEU_ENG_AETHER ? 1 : 0;
  float dyeR, dyeG, dyeB;
  ks_dye_from_hue(p->colorDirection, &dyeR, &dyeG, &dyeB);
  f->deltaR = dyeR - 1.0f;
  f->deltaG = dyeG - 1.0f;
  f->deltaB = dyeB - 1.0f;
  /* Wide-gamut and log encodings need a stronger push for the same visible tint. */
  f->g_scale = ks_tint_gamut_gain(p->gamut);
  f->ae_den = ks_aether_den(p->inertia);
  f->lin_den = ks_linear_den(p->inertia);
  f->tint_k = 0.15f * p->toningStrength * f->g_scale;
  f->offR = f->deltaR * 0.15f;
  f->offG = f->deltaG * 0.15f;
  f->offB = f->deltaB * 0.15f;
  f->f_thick = ks_dye_thickness(p->toningStrength, p->dyeThickness);

  const float w_sc = (float)W / 1920.0f;
  const float b_sc = w_sc * p->hudSize;
  const float bh = 150.0f * b_sc;
  const float m_g = 60.0f * w_sc; /* the margin does not grow with the HUD size */
  f->H = H;
  f->radius = bh / 2.0f;
  f->cx = (float)W - m_g - f->radius;
  f->cy = (float)H - m_g - f->radius;
  f->rim = f->radius - 2.0f * b_sc;
  f->dot_r = 5.0f * b_sc;

  /* The box around the circle, two pixels to spare for rounding; a size beyond any
   * frame (or not a number) takes every pixel. */
  f->hud.on = (p->hudOnOff > 0 && W > 800) ? 1 : 0;
  const float r = ks_fabs(f->radius);
  if (r < 1048576.0f) {
    f->hud.x0 = ks_to_int(ks_floor(f->cx - r)) - 2;
    f->hud.x1 = ks_to_int(ks_floor(f->cx + r)) + 3;
    f->hud.y0 = H - 1 - (ks_to_int(ks_floor(f->cy + r)) + 2);
    f->hud.y1 = H - (ks_to_int(ks_floor(f->cy - r)) - 2);
  } else {
    ks_hud_box_everywhere(&f->hud);
  }

  /* The dot only with the HUD on: the GPU kernels run this part for every pixel. */
  f->tx = 0.0f;
  f->ty = 0.0f;
  if (f->hud.on) {
    const float t_ang = -(0.666667f * 3.14159f) + ((p->colorDirection - 3.0f) / 6.0f) * 6.28318f;
    const float t_rad = ks_min(p->toningStrength / 1.5f, 1.1f);
    f->tx = ks_cos(t_ang) * (bh / 2.5f) * t_rad;
    f->ty = ks_sin(t_ang) * (bh / 2.5f) * t_rad;
  }
}

/* HUD: one grey-rimmed circle in the bottom-right corner; a white dot shows the
 * toning direction (angle) and strength (distance). Inside, the mixed result
 * shows through dimmed. Returns 1 and sets the colour for HUD pixels. */
KS_FUNC int neutrals_hud(int x, int y, float fR, float fG, float fB, const NeutralsFrame* f, float* hR,
                         float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const float dx = (float)x - f->cx;
  const float dy = (float)(f->H - 1 - y) - f->cy;
  const float r2 = dx * dx + dy * dy;
  if (!(r2 < f->radius * f->radius)) return 0;

  if (ks_sqrt(r2) > f->rim) return ks_hud_grey(0.5f, hR, hG, hB);
  if (ks_hypot(dx - f->tx, dy - f->ty) < f->dot_r) return ks_hud_grey(1.0f, hR, hG, hB);
  return ks_hud_dimmed(fR, fG, fB, 0.3f, hR, hG, hB);
}

KS_FUNC void neutrals_pixel(int x, int y, float R, float G, float B, float A, const KestraneNeutralsParams* p,
                            const NeutralsFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const float L = ks_max(ks_trinity_luma(R, G, B), 0.000001f);

  float oR, oG, oB;
  if (f->path == 1) {
    /* In density: the channels outside the dye colour thicken, weighted towards the
     * highlights, and the Trinity density change is handed back to keep luma. */
    const float tint_mod = f->tint_k * ks_aether_inertia(L, f->ae_den);
    ks_aether_density_shift(R, G, B, f->deltaR, f->deltaG, f->deltaB, tint_mod, &oR, &oG, &oB);
  } else {
    /* Additive offset, held back in the shadows, then most of the luma shift undone. */
    const float f_weight = ks_linear_hold(L, f->lin_den) * p->toningStrength * f->g_scale;
    ks_linear_offset(R, G, B, L, f->offR, f->offG, f->offB, f_weight, &oR, &oG, &oB);
  }

  oR = oR * f->f_thick;
  oG = oG * f->f_thick;
  oB = oB * f->f_thick;

  oR = ks_highlight_cushion(oR, 0.97f, 0.03f);
  oG = ks_highlight_cushion(oG, 0.97f, 0.03f);
  oB = ks_highlight_cushion(oB, 0.97f, 0.03f);

  const float finR = ks_mix(R, oR, p->mixParam);
  const float finG = ks_mix(G, oG, p->mixParam);
  const float finB = ks_mix(B, oB, p->mixParam);

  *outA = A;
  if (neutrals_hud(x, y, finR, finG, finB, f, outR, outG, outB)) return;
  ks_out_clamp01(finR, finG, finB, outR, outG, outB);
}

KS_ENGINE(kestrane_neutrals_transform, KestraneNeutralsKernelBuffers, KestraneNeutralsKernelFunc, NEUTRALS_PARAMS,
          KestraneNeutralsParams, NeutralsFrame, neutrals_frame, neutrals_pixel, NEUTRALS_PATHS)

#endif
