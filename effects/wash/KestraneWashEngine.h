/* Wash shadow-wash engine and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_WASH_ENGINE_H
#define KESTRANE_WASH_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define WASH_ENG_SUB 0
#define WASH_ENG_RAT 1
#define WASH_ENG_POW 2
#define WASH_ENG_LIN 3
#define WASH_ENG_DUR 4

/* Parameter fields in record and kernel-argument order (the page order). The shared
 * kernel entry copies each argument into the record field of the same name, so the
 * master mix travels as `mix`. */
#define WASH_PARAMS(X)                                                                  \
  X(int, engine) X(float, strength) X(float, hue) X(float, reach) X(float, stability)  \
  X(float, shine) X(int, skinProt) X(float, highlightGate) X(float, gateSoft)          \
  X(float, hudSize) X(int, hudOnOff) X(float, mix)

typedef struct {
  WASH_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneWashParams;

KS_FUNC float wash_quintic(float low, float high, float v) { return ks_quintic_smooth(low, high, v); }

KS_FUNC void wash_dye_from_hue(float H, float* r, float* g, float* b) { ks_dye_from_hue(H, r, g, b); }

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* the engine */
  KsHudBox hud;
  float dR, dG, dB;  /* the dye, normalised to a sum of 2 */
  float reach_den;   /* reach + 0.01, the Gaussian's width */
  float hg_lo, hg_hi; /* edges of the highlight gate */
  int skin;
  KsBoxWheel lay; /* HUD: the box and the hue wheel */
} WashFrame;
#define WASH_PATHS 5

KS_FUNC void wash_frame(const KestraneWashParams* p, int W, int H, WashFrame* f) {
  /* Engines outside 0 to 3 render as DURALLIX Master. */
  f->path = ks_choice(p->engine, WASH_ENG_DUR, WASH_ENG_DUR);
  float dr, dg, db;
  wash_dye_from_hue(p->hue, &dr, &dg, &db);
  const float d_norm = ks_max(0.01f, (dr + dg + db) / 2.0f);
  f->dR = dr / d_norm;
  f->dG = dg / d_norm;
  f->dB = db / d_norm;
  f->reach_den = p->reach + 0.01f;
  f->hg_lo = p->highlightGate - p->gateSoft;
  f->hg_hi = p->highlightGate + p->gateSoft;
  f->skin = p->skinProt > 0 ? 1 : 0;

  ks_box_wheel((p->hudOnOff > 0 && W > 800) ? 1 : 0, W, H, p->hudSize, 30.0f, &f->lay, &f->hud);
}

/* HUD: the box with the highlight gate, the shadow-reach curve and the luma marker,
 * and to its left the hue wheel with six hue dots and the wash target. Returns 1 and
 * sets the colour for HUD pixels; o is the graded colour after the toe. */
KS_FUNC int wash_hud(int x, int y, float Y_in, float oR, float oG, float oB, const KestraneWashParams* p,
                     const WashFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const KsBoxWheel* l = &f->lay;
  const int pY = l->H - 1 - y;
  float nx, ny;
  if (ks_box_wheel_box(l, x, pY, &nx, &ny)) {
    const float g_v = 1.0f - wash_quintic(f->hg_lo, f->hg_hi, nx);
    const float i_v = 1.0f - ks_exp(-(nx * nx) / f->reach_den);
    if (ks_fabs(ny - g_v) < 0.012f || ks_fabs(ny - i_v) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_fabs(nx - Y_in) < 0.006f) return ks_hud_grey(0.4f, hR, hG, hB);
    return ks_hud_dimmed(oR, oG, oB, 0.4f, hR, hG, hB);
  }

  const float r = l->r;
  const float dx = (float)x - l->cx;
  const float dy = l->cy - (float)pY; /* positive upward */
  const float d2 = dx * dx + dy * dy;
  if (!(d2 < r * r)) return 0;
  /* The markers r 0.9 out, the target r 0.8 out at full strength, in that order. */
  const float d = ks_sqrt(d2);
  if (ks_wheel_grid(dx, dy, d, r, r, 0.9f, l->t_sc)) return ks_hud_grey(0.4f, hR, hG, hB);
  const float reach = ks_min(p->strength, 1.0f);
  if (ks_wheel_near(dx, dy, d, ks_wheel_hue_angle(p->hue), r, 0.8f, reach, 4.0f * l->t_sc, ks_wheel_slack(r)))
    return ks_hud_grey(1.0f, hR, hG, hB);
  return ks_hud_dimmed(oR, oG, oB, 0.4f, hR, hG, hB);
}

KS_FUNC void wash_pixel(int x, int y, float R, float G, float B, float A, const KestraneWashParams* p,
                        const WashFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const int eng = f->path;
  const float Y_in = ks_max(ks_trinity_luma(R, G, B), 0.00001f);
  const float sat_i = ks_saturation(R, G, B);

  /* Gaussian shadow weight: 0 at black, rising towards 1 with the luma. */
  float weight = (1.0f - ks_exp(-(Y_in * Y_in) / f->reach_den)) * p->strength;
  weight = weight * (1.0f + (ks_sqrt(sat_i) - 1.0f) * p->stability);
  if (f->skin) weight = weight * ks_skin_guard(R, B);

  const float dR = f->dR, dG = f->dG, dB = f->dB;
  float rR, rG, rB;
  if (eng == WASH_ENG_SUB) {
    rR = R - dR * weight * 0.45f * (1.0f - ks_min(R, 1.0f));
    rG = G - dG * weight * 0.45f * (1.0f - ks_min(G, 1.0f));
    rB = B - dB * weight * 0.45f * (1.0f - ks_min(B, 1.0f));
  } else if (eng == WASH_ENG_RAT) {
    /* Absorb, then rescale back to the source luma. */
    rR = R * ks_exp(-dR * weight * 0.6f);
    rG = G * ks_exp(-dG * weight * 0.6f);
    rB = B * ks_exp(-dB * weight * 0.6f);
    const float r_l = ks_trinity_luma(rR, rG, rB);
    const float k = Y_in / ks_max(0.01f, r_l);
    rR = rR * k;
    rG = rG * k;
    rB = rB * k;
  } else if (eng == WASH_ENG_POW) {
    /* Shadow taper u^2 (3 - 2u), u = 1 - luma. */
    const float h_g = ks_smooth3(1.0f - Y_in);
    rR = R - dR * weight * 0.50f * (1.0f - R) * h_g;
    rG = G - dG * weight * 0.50f * (1.0f - G) * h_g;
    rB = B - dB * weight * 0.50f * (1.0f - B) * h_g;
  } else if (eng == WASH_ENG_LIN) {
    const float h_g = ks_smooth3(1.0f - Y_in);
    rR = R - dR * weight * 0.55f * h_g;
    rG = G - dG * weight * 0.55f * h_g;
    rB = B - dB * weight * 0.55f * h_g;
  } else {
    /* Plain absorption, moved by the shine towards its luma-restored copy. */
    const float sR = R * ks_exp(-dR * weight * 1.2f);
    const float sG = G * ks_exp(-dG * weight * 1.2f);
    const float sB = B * ks_exp(-dB * weight * 1.2f);
    const float Y_sub = ks_max(ks_trinity_luma(sR, sG, sB), 0.0001f);
    rR = sR + ((sR / Y_sub) * Y_in - sR) * p->shine;
    rG = sG + ((sG / Y_sub) * Y_in - sG) * p->shine;
    rB = sB + ((sB / Y_sub) * Y_in - sB) * p->shine;
  }

  /* Only the highlight half of the gate; the gated result is blended by the master mix. */
  const float hMask = 1.0f - wash_quintic(f->hg_lo, f->hg_hi, Y_in);
  float oR = R + ((R + (rR - R) * hMask) - R) * p->mix;
  float oG = G + ((G + (rG - G) * hMask) - G) * p->mix;
  float oB = B + ((B + (rB - B) * hMask) - B) * p->mix;

  /* 0.5% shadow toe. */
  oR = ks_max(oR, 0.005f);
  oG = ks_max(oG, 0.005f);
  oB = ks_max(oB, 0.005f);

  *outA = A;
  if (wash_hud(x, y, Y_in, oR, oG, oB, p, f, outR, outG, outB)) return;
  ks_out_floor0(oR, oG, oB, outR, outG, outB);
}

KS_ENGINE(kestrane_wash_transform, KestraneWashKernelBuffers, KestraneWashKernelFunc, WASH_PARAMS, KestraneWashParams,
          WashFrame, wash_frame, wash_pixel, WASH_PATHS)

#endif
