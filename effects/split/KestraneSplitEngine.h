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
  /* HUD: curve box (left column, width, top row counted downward, height), the hue
   * wheel (centre, radius) and the angle and reach of each dye's dot. */
  int H, box_x, bw, by_s, bh;
  float fbw, fbh, t_sc, cx, cy, rad;
  float rot_off, lo_ang, lo_reach, hi_ang, hi_reach;
} SplitFrame;
#define SPLIT_PATHS 5

/* Whether a wheel pixel (dx, dy), d from the centre, lies within `size` of the point
 * k r reach from the centre at angle a. The point's cosine and sine are worked out
 * only for pixels near its circle: by the triangle inequality no other pixel can be
 * within `size` of it (the slack covers rounding), so skipping them changes nothing,
 * and the GPU kernels do not pay for them on every pixel. */
KS_FUNC int split_wheel_near(float dx, float dy, float d, float a, float k, float rad, float reach, float size,
                             float slack) {
  if (!(ks_fabs(d - ks_fabs(k * rad * reach)) < size + slack)) return 0;
  const float mx = dx - ks_cos(a) * k * rad * reach;
  const float my = dy - ks_sin(a) * k * rad * reach;
  return ks_sqrt(mx * mx + my * my) < size;
}

KS_FUNC void split_frame(const KestraneSplitParams* p, int W, int H, SplitFrame* f) {
  f->path = (p->engine >= SPLIT_ENG_SUB && p->engine <= SPLIT_ENG_SOFT) ? p->engine : SPLIT_ENG_FULL;
  f->log_p = ks_log_pivot(p->gamut);
  f->dens = p->targetDensity * 1.5f;
  split_dye_from_hue(p->lowHue + p->globalHuePivot, &f->loR, &f->loG, &f->loB);
  split_dye_from_hue(p->highHue + p->globalHuePivot, &f->hiR, &f->hiG, &f->hiB);

  const float b_sc = (float)W / 1920.0f;
  const float t_sc = b_sc * p->hudSize;
  const int m_g = ks_to_int(60.0f * b_sc); /* the margin ignores the HUD size */
  f->H = H;
  f->t_sc = t_sc;
  f->bh = ks_to_int(150.0f * t_sc);
  f->bw = ks_to_int(220.0f * t_sc);
  f->by_s = H - m_g - f->bh;
  f->box_x = W - m_g - f->bw;
  f->fbw = (float)f->bw;
  f->fbh = (float)f->bh;
  const int circ_x = f->box_x - ks_to_int(30.0f * t_sc) - f->bh;
  f->rad = (float)f->bh / 2.0f;
  f->cx = (float)circ_x + f->rad;
  f->cy = (float)f->by_s + f->rad;

  /* Hue 0 of the 0-6 scale sits at 300 degrees, counting counter-clockwise. */
  f->rot_off = 1.5708f + 0.5236f + 3.14159f;
  f->lo_ang = -((p->lowHue + p->globalHuePivot) / 6.0f) * 6.283185f + f->rot_off;
  f->hi_ang = -((p->highHue + p->globalHuePivot) / 6.0f) * 6.283185f + f->rot_off;
  f->lo_reach = ks_min(p->lowStrength, 1.0f);
  f->hi_reach = ks_min(p->highStrength, 1.0f);

  /* Both panels within their bounding columns and rows, whatever the sign of the sizes. */
  const int wheel_x2 = circ_x + f->bh;
  const int box_x2 = f->box_x + f->bw;
  const int xa = circ_x < wheel_x2 ? circ_x : wheel_x2;
  const int xb = f->box_x < xa ? f->box_x : xa;
  const int xc = circ_x > wheel_x2 ? circ_x : wheel_x2;
  const int xd = box_x2 > xc ? box_x2 : xc;
  const int p_lo = f->bh < 0 ? f->by_s + f->bh : f->by_s;
  const int p_hi = f->bh < 0 ? f->by_s : f->by_s + f->bh;
  f->hud.on = (p->hudOnOff > 0 && W > 800) ? 1 : 0;
  f->hud.x0 = xb;
  f->hud.x1 = xd + 1;
  f->hud.y0 = H - 1 - p_hi;
  f->hud.y1 = H - p_lo;
}

/* HUD: the curve box (gate, high and low crossover masks over normalised luma) and,
 * to its left, the hue wheel with six hue markers and a dot per dye. Returns 1 and
 * sets the colour for the pixels a panel claims. */
KS_FUNC int split_hud(int x, int y, float oR, float oG, float oB, const KestraneSplitParams* p,
                      const SplitFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int pY = f->H - 1 - y;
  float k = 0.4f;
  if (x >= f->box_x && x <= f->box_x + f->bw && pY >= f->by_s && pY <= f->by_s + f->bh) {
    const float nx = (float)(x - f->box_x) / f->fbw;
    const float ny = (float)(f->by_s + f->bh - pY) / f->fbh;
    /* The gate without the engine's highlight knee. */
    const float gv = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSoftness, nx);
    const float m = split_quintic_smooth(p->splitPivot - p->crossoverSmooth, p->splitPivot + p->crossoverSmooth, nx);
    if (ks_fabs(ny - gv) < 0.012f) {
      *hR = 1.0f; *hG = 1.0f; *hB = 1.0f;
      return 1;
    }
    if (ks_fabs(ny - m) < 0.012f) {
      *hR = 0.9f; *hG = 0.5f; *hB = 0.2f;
      return 1;
    }
    if (ks_fabs(ny - (1.0f - m)) < 0.012f) {
      *hR = 0.2f; *hG = 0.5f; *hB = 0.9f;
      return 1;
    }
  } else {
    const float dx = (float)x - f->cx;
    const float dy = f->cy - (float)pY; /* upward on screen */
    if (!(dx * dx + dy * dy < f->rad * f->rad)) return 0;
    const float d = ks_sqrt(dx * dx + dy * dy);
    const float slack = 1.0f + 0.001f * ks_fabs(f->rad);
    int grey = ks_fabs(d - f->rad) < 1.5f * f->t_sc;
    for (int i = 0; i < 6; ++i) {
      /* Marker i at hue i, 0.9 r out. */
      const float a = -(float)i * 1.047197f + f->rot_off;
      grey = grey | split_wheel_near(dx, dy, d, a, 0.9f, f->rad, 1.0f, 2.5f * f->t_sc, slack);
    }
    if (grey) {
      *hR = 0.4f; *hG = 0.4f; *hB = 0.4f;
      return 1;
    }
    /* The dots reach 0.8 r out at full strength. */
    if (split_wheel_near(dx, dy, d, f->lo_ang, 0.8f, f->rad, f->lo_reach, 4.0f * f->t_sc, slack)) {
      *hR = 0.2f; *hG = 0.6f; *hB = 1.0f;
      return 1;
    }
    if (split_wheel_near(dx, dy, d, f->hi_ang, 0.8f, f->rad, f->hi_reach, 5.0f * f->t_sc, slack)) {
      *hR = 1.0f; *hG = 0.6f; *hB = 0.2f;
      return 1;
    }
  }
  *hR = ks_hud_dim(oR, k); *hG = ks_hud_dim(oG, k); *hB = ks_hud_dim(oB, k);
  return 1;
}

KS_FUNC void split_pixel(int x, int y, float R, float G, float B, float A, const KestraneSplitParams* p,
                         const SplitFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const int eng = f->path;
  const float L = ks_max(ks_trinity_luma(R, G, B), 0.00001f);
  /* Without a log space n is max(L, 0), which is L itself: L is floored above 0. */
  const float n = ks_norm_luma(L, f->log_p);
  const float k_hi = 1.0f - split_quintic_smooth(0.98f, 1.02f, n);
  const float dark = 1.0f - ks_min(n, 0.999f);
  const float iw = 1.0f + (dark * dark + 0.001f - 1.0f) * p->dyeInertia;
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
    const float delta = ks_trinity_luma(vR, vG, vB) - L;
    pR = vR - delta * d;
    pG = vG - delta * d;
    pB = vB - delta * d;
  } else if (eng == SPLIT_ENG_EXP) {
    pR = R * ks_exp(-(f->loR * s_lo + f->hiR * s_hi) * d);
    pG = G * ks_exp(-(f->loG * s_lo + f->hiG * s_hi) * d);
    pB = B * ks_exp(-(f->loB * s_lo + f->hiB * s_hi) * d);
  } else if (eng == SPLIT_ENG_SOFT) {
    const float t = 1.0f - n;
    const float h_g = t * t * (3.0f - 2.0f * t);
    pR = R - f->loR * s_lo * (1.0f - R) * h_g * d - f->hiR * s_hi * (1.0f - R) * h_g * d;
    pG = G - f->loG * s_lo * (1.0f - G) * h_g * d - f->hiG * s_hi * (1.0f - G) * h_g * d;
    pB = B - f->loB * s_lo * (1.0f - B) * h_g * d - f->hiB * s_hi * (1.0f - B) * h_g * d;
  } else {
    const float t = 1.0f - n;
    const float h_g = t * t * (3.0f - 2.0f * t);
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
  *outR = ks_max(oR, 0.0f);
  *outG = ks_max(oG, 0.0f);
  *outB = ks_max(oB, 0.0f);
}

KS_FUNC void kestrane_split_transform(int width, int height, int x, int y, float r, float g, float b, float a,
                                      const KestraneSplitParams* p, float* outR, float* outG, float* outB,
                                      float* outA) {
  SplitFrame f;
  split_frame(p, width, height, &f);
  split_pixel(x, y, r, g, b, a, p, &f, outR, outG, outB, outA);
}

KS_KERNEL_ENTRIES_WH(KestraneSplitKernelBuffers, KestraneSplitKernel, SPLIT_PARAMS, KestraneSplitParams,
                     kestrane_split_transform)
KS_CPU_ROWS(KestraneSplitParams, SplitFrame, split_frame, split_pixel, SPLIT_PATHS)

#endif
