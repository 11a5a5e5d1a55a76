/* Pass selective hue pass and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_PASS_ENGINE_H
#define KESTRANE_PASS_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

/* Parameter fields in record and kernel-argument order. The colour-space choice of
 * the page changes no pixel and is not among them. */
#define PASS_PARAMS(X)                                                                          \
  X(int, band1Enable) X(float, band1Hue) X(float, band1Width) X(float, band1Soft)              \
  X(int, band2Enable) X(float, band2Hue) X(float, band2Width) X(float, band2Soft)              \
  X(int, band3Enable) X(float, band3Hue) X(float, band3Width) X(float, band3Soft)              \
  X(int, inverse) X(float, shadowGate) X(float, highlightGate) X(float, gateSmoothness)         \
  X(float, dyeDensity) X(float, masterStrength) X(int, hudOnOff)

typedef struct {
  PASS_PARAMS(KS_FIELD)
  int width;
  int height;
} KestranePassParams;

/* The kernel source's name for the shared quintic; the gates are ks_gate_mask. */
KS_FUNC float pass_quintic(float low, float high, float v) { return ks_quintic_smooth(low, high, v); }

/* A band as the engine uses it (0-6 hue scale) and as the HUD ring draws it (turns). */
typedef struct {
  int on;
  float hue, half_width, soft;       /* 0-6 hue scale */
  float t_hue, t_half_width, t_soft; /* turns */
  float dot_x, dot_y;                /* the ring's dot, from the ring's centre */
} PassBand;

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* a single path */
  KsHudBox hud;
  PassBand band[3];
  int inverse;
  float rej, pass_gain; /* pass weight mix(rej, 1, mask) = rej + pass_gain * mask */
  KsBoxWheel lay; /* HUD: the gate box and the band ring (the HUD has no size of its own) */
} PassFrame;
#define PASS_PATHS 1

KS_FUNC void pass_band_frame(int on, float hue, float width, float soft, float r_hud, int hud_on, PassBand* b) {
  b->on = on > 0 ? 1 : 0;
  b->hue = hue;
  b->half_width = width / 2.0f;
  b->soft = ks_max(soft, 0.001f);
  /* The ring works in turns: the band's hue, width and softness on the 0-6 scale
   * divided by 6, or a band from hue 1.5 on would shade the whole ring. */
  b->t_hue = hue / 6.0f;
  b->t_half_width = (width / 6.0f) / 2.0f;
  b->t_soft = ks_max(soft / 6.0f, 0.001f);
  /* The ring's dot: only HUD pixels read it, and the GPUs run this part per pixel. */
  b->dot_x = 0.0f;
  b->dot_y = 0.0f;
  if (hud_on) {
    const float a = (b->t_hue - 0.5f) * 6.283185f;
    b->dot_x = ks_cos(a) * 0.92f * r_hud;
    b->dot_y = ks_sin(a) * 0.92f * r_hud;
  }
}

KS_FUNC void pass_frame(const KestranePassParams* p, int W, int H, PassFrame* f) {
  f->path = 0;
  f->inverse = p->inverse > 0 ? 1 : 0;
  f->rej = 1.0f - p->masterStrength;
  f->pass_gain = 1.0f - f->rej;

  ks_box_wheel((p->hudOnOff > 0 && W > 800) ? 1 : 0, W, H, 1.0f, 30.0f, &f->lay, &f->hud);
  pass_band_frame(p->band1Enable, p->band1Hue, p->band1Width, p->band1Soft, f->lay.r, f->hud.on, &f->band[0]);
  pass_band_frame(p->band2Enable, p->band2Hue, p->band2Width, p->band2Soft, f->lay.r, f->hud.on, &f->band[1]);
  pass_band_frame(p->band3Enable, p->band3Hue, p->band3Width, p->band3Soft, f->lay.r, f->hud.on, &f->band[2]);
}

/* HUD: gate box in the bottom-right corner and, to its left, a ring with a dot and a
 * shaded sector for each enabled band. Returns 1 and sets the colour for HUD pixels. */
KS_FUNC int pass_hud(int x, int y, float oR, float oG, float oB, const KestranePassParams* p, const PassFrame* f,
                     float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const KsBoxWheel* l = &f->lay;
  const int pY = l->H - 1 - y;
  float nx, ny;
  if (ks_box_wheel_box(l, x, pY, &nx, &ny)) {
    const float g_c = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, nx);
    if (ks_fabs(ny - g_c) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
    return ks_hud_dimmed(oR, oG, oB, 0.4f, hR, hG, hB);
  }

  const float dx = (float)x - l->cx;
  const float dy = (float)pY - l->cy;
  const float dist_hud = ks_sqrt(dx * dx + dy * dy);
  if (!(dist_hud > 0.70f * l->r && dist_hud < l->r)) return 0;
  const float ang = ks_atan2(dy, dx) / 6.283185f + 0.5f;
  int dot = 0;
  float sm = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const PassBand* b = &f->band[i];
    if (!b->on) continue;
    dot = dot || ks_hypot(dx - b->dot_x, dy - b->dot_y) < 5.0f * l->t_sc;
    sm = ks_max(sm, ks_hue_band(ang, b->t_hue, b->t_half_width, b->t_soft, 1.0f));
  }
  if (dot) return ks_hud_grey(1.0f, hR, hG, hB);
  if (dist_hud < 0.85f * l->r && sm > 0.05f) return ks_hud_dimmed_mix(oR, oG, oB, 0.4f, 0.5f, sm, hR, hG, hB);
  return ks_hud_dimmed(oR, oG, oB, 0.4f, hR, hG, hB);
}

KS_FUNC void pass_pixel(int x, int y, float r, float g, float b, float a, const KestranePassParams* p,
                        const PassFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const float r_lum = ks_max(ks_trinity_luma(r, g, b), 0.00001f);
  const float e_gate = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, r_lum);

  /* Hue on the 0-6 scale: 3 minus the hexcone hue, wrapped; grey has hue 3. */
  const float maxv = ks_max(r, ks_max(g, b));
  const float minv = ks_min(r, ks_min(g, b));
  const float d = maxv - minv;
  /* Hexcone hue: (g - b)/d, plus 6 when g < b, if red is largest; else (b - r)/d + 2
   * if green is; else (r - g)/d + 4. One division for the three sectors (adding 0
   * changes no quotient). */
  float num, off;
  if (maxv == r) {
    num = g - b;
    off = g < b ? 6.0f : 0.0f;
  } else if (maxv == g) {
    num = b - r;
    off = 2.0f;
  } else {
    num = r - g;
    off = 4.0f;
  }
  const float std_hue6 = d > 0.000001f ? num / d + off : 0.0f;
  /* std_hue6 lies in [0, 6], so wrapping 3 - std_hue6 into [0, 6) (h - 6 floor(h/6))
   * adds 6 to negative values only; written so, it needs no floor, which SSE2 lacks. */
  float hue = 3.0f - std_hue6;
  if (hue < 0.0f) hue = hue + 6.0f;

  const PassBand* b1 = &f->band[0];
  const PassBand* b2 = &f->band[1];
  const PassBand* b3 = &f->band[2];
  const float m1 = b1->on ? ks_hue_band(hue, b1->hue, b1->half_width, b1->soft, 6.0f) : 0.0f;
  const float m2 = b2->on ? ks_hue_band(hue, b2->hue, b2->half_width, b2->soft, 6.0f) : 0.0f;
  const float m3 = b3->on ? ks_hue_band(hue, b3->hue, b3->half_width, b3->soft, 6.0f) : 0.0f;
  float mask = ks_max(m1, ks_max(m2, m3));
  if (f->inverse) mask = 1.0f - mask;
  mask = mask * e_gate;

  /* Reciprocal dye density darkens saturated colours; rejected hues go to luma. */
  const float sat = maxv > 0.000001f ? d / maxv : 0.0f;
  const float d_recip = 1.0f / (1.0f + sat * p->dyeDensity * 1.5f);
  const float mix_val = f->rej + f->pass_gain * mask;
  float wR = r_lum + (r * d_recip - r_lum) * mix_val;
  float wG = r_lum + (g * d_recip - r_lum) * mix_val;
  float wB = r_lum + (b * d_recip - r_lum) * mix_val;

  wR = ks_max(ks_highlight_cushion(wR, 0.92f, 0.08f), 0.0f);
  wG = ks_max(ks_highlight_cushion(wG, 0.92f, 0.08f), 0.0f);
  wB = ks_max(ks_highlight_cushion(wB, 0.92f, 0.08f), 0.0f);

  *outA = a;
  if (pass_hud(x, y, wR, wG, wB, p, f, outR, outG, outB)) return;
  ks_out_rgb(wR, wG, wB, outR, outG, outB);
}

KS_ENGINE(kestrane_pass_transform, KestranePassKernelBuffers, KestranePassKernel, PASS_PARAMS, KestranePassParams,
          PassFrame, pass_frame, pass_pixel, PASS_PATHS)

#endif
