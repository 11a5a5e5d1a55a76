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
  /* HUD: gate box and hue wheel, rows counted upward */
  int H, bh, bw, bys, box_x;
  float r, cx, cy, ring_w, mark_r, dot_r;
} ToneFrame;
#define TONE_PATHS 5

KS_FUNC int tone_min_i(int a, int b) { return a < b ? a : b; }
KS_FUNC int tone_max_i(int a, int b) { return a > b ? a : b; }

KS_FUNC void tone_frame(const KestraneToneParams* p, int W, int H, ToneFrame* f) {
  /* Any engine value past Soft Mask renders as Full Dye Stain. */
  f->path = (p->engine >= TONE_ENG_SUB && p->engine <= TONE_ENG_SOFT) ? p->engine : TONE_ENG_FULL;
  f->gm = p->gamut == TONE_CS_2020 ? 1.5f : (p->gamut >= TONE_CS_DWG ? 2.5f : 1.0f);
  f->skin = p->skinSafe > 0 ? 1 : 0;
  f->hi_comp = p->hiComp > 0 ? 1 : 0;
  ks_dye_from_hue(p->colorDirection, &f->dR, &f->dG, &f->dB);
  f->delR = (f->dR - 1.0f) * 0.25f;
  f->delG = (f->dG - 1.0f) * 0.25f;
  f->delB = (f->dB - 1.0f) * 0.25f;

  const float b_sc = (float)W / 1920.0f;
  const float t_sc = b_sc * p->hudSize;
  const int mg = (int)(60.0f * b_sc);
  f->H = H;
  f->bh = ks_to_int(150.0f * t_sc);
  f->bw = ks_to_int(220.0f * t_sc);
  f->bys = H - mg - f->bh;
  f->box_x = W - mg - f->bw;
  const int circ_x = f->box_x - ks_to_int(30.0f * t_sc) - f->bh;
  f->r = (float)f->bh / 2.0f;
  f->cx = (float)circ_x + f->r;
  f->cy = (float)f->bys + f->r;
  f->ring_w = 1.5f * t_sc;
  f->mark_r = 2.5f * t_sc;
  f->dot_r = 4.0f * t_sc;

  /* The box around both panels, rows counted upward; two pixels to spare around the
   * wheel for rounding. A wheel beyond any frame takes every pixel. */
  f->hud.on = (p->hudOnOff > 0 && W > 800) ? 1 : 0;
  const float rr = ks_fabs(f->r);
  if (rr < 1048576.0f && ks_fabs(f->cx) < 4194304.0f && ks_fabs(f->cy) < 4194304.0f) {
    const int lo = tone_min_i(f->bys, (int)ks_floor(f->cy - rr) - 2);
    const int hi = tone_max_i(f->bys + f->bh, (int)ks_floor(f->cy + rr) + 2);
    f->hud.x0 = tone_min_i(f->box_x, (int)ks_floor(f->cx - rr) - 2);
    f->hud.x1 = tone_max_i(f->box_x + f->bw + 1, (int)ks_floor(f->cx + rr) + 3);
    f->hud.y0 = H - 1 - hi;
    f->hud.y1 = H - lo;
  } else {
    f->hud.x0 = -16777216; f->hud.x1 = 16777216;
    f->hud.y0 = -16777216; f->hud.y1 = 16777216;
  }
}

/* Dye weight: luminance gate, shadow-reactive inertia, neutral-axis protection,
 * strength scaled by the working space, and the optional skin protection. */
KS_FUNC float tone_weight(float R, float B, float L, float sat, const KestraneToneParams* p, const ToneFrame* f) {
  const float axis = 1.0f + (ks_sqrt(ks_max(sat, 0.001f)) - 1.0f) * p->axisProtection;
  const float gate = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, L);
  const float dark = 1.0f - ks_min(L, 0.999f);
  const float inertia = 1.0f + (dark * dark - 1.0f) * p->inertia;
  float w = gate * inertia * axis * p->toningStrength * f->gm * 0.45f;
  if (f->skin) w = w * (1.0f - ks_min(0.85f, ks_max(0.0f, R - B) * 1.8f));
  return w;
}

/* Tanh gamut knee: saturation above the threshold rolls off towards 1; chroma is
 * scaled about the source luma. A range below 0.001 means no knee; the CPU's vector
 * loop works the knee out either way, so it then takes a range of 1 and drops the
 * result, rather than hand tanh the infinities that send the vector tanh down its
 * slow scalar path. */
KS_FUNC float tone_knee_factor(float r, float g, float b, float thr) {
  const float s = ks_saturation(r, g, b);
  const float range = 1.0f - thr;
  const int on = !(range < 0.001f);
  const float k = ks_tanh_knee(s, thr, on ? range : 1.0f);
  const float sk = on ? k : s;
  return sk / ks_max(0.001f, s);
}

/* HUD: a gate box in the bottom-right corner (gate curve, luma trace) and a hue
 * wheel to its left (outline, six hue markers, the dye target). Returns 1 and sets
 * the colour for HUD pixels. */
KS_FUNC int tone_hud(int x, int y, float L, float oR, float oG, float oB, const KestraneToneParams* p,
                     const ToneFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int pY = f->H - 1 - y;
  const int bh = f->bh, bw = f->bw, bys = f->bys, box_x = f->box_x;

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

  const float r = f->r;
  const float dx = (float)x - f->cx;
  const float dy = f->cy - (float)pY;
  if (dx * dx + dy * dy >= r * r) return 0;

  /* The markers and the target are placed here, for wheel pixels only: the GPU
   * kernels run the frame part for every pixel, and this trigonometry would cost
   * them more than the grade. Hue 0 of the 0-6 scale sits at 300 degrees,
   * counting counter-clockwise. */
  const float rot_off = 1.5708f + 0.5236f + 3.14159f;
  const float d = ks_sqrt(dx * dx + dy * dy);
  int grey = ks_fabs(d - r) < f->ring_w;
  for (int i = 0; i < 6 && !grey; ++i) {
    const float a = -(float)i * 1.047197f + rot_off;
    const float mx = dx - ks_cos(a) * 0.9f * r;
    const float my = dy - ks_sin(a) * 0.9f * r;
    grey = ks_sqrt(mx * mx + my * my) < f->mark_r;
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
  if (ks_sqrt(tx * tx + ty * ty) < f->dot_r) {
    *hR = 1.0f; *hG = 1.0f; *hB = 1.0f;
  } else {
    *hR = oR * 0.4f; *hG = oG * 0.4f; *hB = oB * 0.4f;
  }
  return 1;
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
    const float delta = ks_trinity_luma(vR, vG, vB) - L;
    rR = vR - delta;
    rG = vG - delta;
    rB = vB - delta;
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
    const float t = 1.0f - L;
    const float hg = t * t * (3.0f - 2.0f * t);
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
  rR = L + (rR - L) * k;
  rG = L + (rG - L) * k;
  rB = L + (rB - L) * k;

  if (f->hi_comp) {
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
  if (tone_hud(x, y, L, oR, oG, oB, p, f, outR, outG, outB)) return;
  *outR = oR;
  *outG = oG;
  *outB = oB;
}

KS_FUNC void kestrane_tone_transform(int x, int y, float R, float G, float B, float A,
                                     const KestraneToneParams* p, float* outR, float* outG,
                                     float* outB, float* outA) {
  ToneFrame f;
  tone_frame(p, p->width, p->height, &f);
  tone_pixel(x, y, R, G, B, A, p, &f, outR, outG, outB, outA);
}

KS_KERNEL_ENTRIES(KestraneToneKernelBuffers, KestraneToneKernel, TONE_PARAMS, KestraneToneParams,
                  kestrane_tone_transform)
KS_CPU_ROWS(KestraneToneParams, ToneFrame, tone_frame, tone_pixel, TONE_PATHS)

#endif
