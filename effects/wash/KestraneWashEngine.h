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

/* Engines outside 0 to 3 render as DURALLIX Master, in the engine and the HUD alike. */
KS_FUNC int wash_engine(int engine) {
  return (engine >= WASH_ENG_SUB && engine <= WASH_ENG_LIN) ? engine : WASH_ENG_DUR;
}

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* the engine */
  KsHudBox hud;
  float dR, dG, dB;  /* the dye, normalised to a sum of 2 */
  float reach_den;   /* reach + 0.01, the Gaussian's width */
  float hg_lo, hg_hi; /* edges of the highlight gate */
  int skin;
  /* HUD: the box (columns box_x..box_r, flipped rows box_t..box_b) and the wheel. */
  int H, box_x, box_r, box_t, box_b;
  float fbw, fbh, cx, cy, r_rad, r_rad2, ring, dot_d, tgt_d;
  float dot_x[6], dot_y[6];
  float tgt_x, tgt_y;
} WashFrame;
#define WASH_PATHS 5

KS_FUNC void wash_frame(const KestraneWashParams* p, int W, int H, WashFrame* f) {
  f->path = wash_engine(p->engine);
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

  const float b_sc = (float)W / 1920.0f;
  const float t_sc = b_sc * p->hudSize;
  const int m_g = (int)(60.0f * b_sc);
  const int bh = ks_to_int(150.0f * t_sc);
  const int bw = ks_to_int(220.0f * t_sc);
  f->H = H;
  f->box_x = W - m_g - bw;
  f->box_r = W - m_g;
  f->box_t = H - m_g - bh;
  f->box_b = H - m_g;
  f->fbw = (float)bw;
  f->fbh = (float)bh;
  const int circ_x = f->box_x - ks_to_int(30.0f * t_sc) - bh;
  f->r_rad = (float)bh / 2.0f;
  f->r_rad2 = f->r_rad * f->r_rad;
  f->cx = (float)circ_x + f->r_rad;
  f->cy = (float)f->box_t + f->r_rad;
  f->ring = 1.5f * t_sc;
  f->dot_d = 2.5f * t_sc;
  f->tgt_d = 4.0f * t_sc;
  /* Hue 0 of the 0-6 scale sits at 300 degrees; each hue step turns 60 degrees clockwise. */
  const float rot_off = 1.5708f + 0.5236f + 3.14159f;
  for (int i = 0; i < 6; ++i) {
    const float m_ang = -(float)i * 1.047197f + rot_off;
    f->dot_x[i] = ks_cos(m_ang) * f->r_rad * 0.9f;
    f->dot_y[i] = ks_sin(m_ang) * f->r_rad * 0.9f;
  }
  const float t_ang = -(p->hue / 6.0f) * 6.283185f + rot_off;
  const float reach = ks_min(p->strength, 1.0f);
  f->tgt_x = ks_cos(t_ang) * f->r_rad * 0.8f * reach;
  f->tgt_y = ks_sin(t_ang) * f->r_rad * 0.8f * reach;

  f->hud.on = (p->hudOnOff > 0 && W > 800) ? 1 : 0;
  /* The wheel lies left of the box, within the box's rows. */
  f->hud.x0 = circ_x < f->box_x ? circ_x : f->box_x;
  f->hud.x1 = f->box_r + 1;
  f->hud.y0 = H - 1 - f->box_b;
  f->hud.y1 = H - f->box_t;
}

/* HUD: the box with the highlight gate, the shadow-reach curve and the luma marker,
 * and to its left the hue wheel with six hue dots and the wash target. Returns 1 and
 * sets the colour for HUD pixels; o is the graded colour after the toe. */
KS_FUNC int wash_hud(int x, int y, float Y_in, float oR, float oG, float oB, const WashFrame* f, float* hR,
                     float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int pY = f->H - 1 - y;
  if (x >= f->box_x && x <= f->box_r && pY >= f->box_t && pY <= f->box_b) {
    const float nx = (float)(x - f->box_x) / f->fbw;
    const float ny = (float)(f->box_b - pY) / f->fbh;
    const float g_v = 1.0f - wash_quintic(f->hg_lo, f->hg_hi, nx);
    const float i_v = 1.0f - ks_exp(-(nx * nx) / f->reach_den);
    if (ks_fabs(ny - g_v) < 0.012f || ks_fabs(ny - i_v) < 0.012f) {
      *hR = 1.0f; *hG = 1.0f; *hB = 1.0f;
    } else if (ks_fabs(nx - Y_in) < 0.006f) {
      *hR = 0.4f; *hG = 0.4f; *hB = 0.4f;
    } else {
      *hR = ks_hud_dim(oR, 0.4f); *hG = ks_hud_dim(oG, 0.4f); *hB = ks_hud_dim(oB, 0.4f);
    }
    return 1;
  }

  const float dx = (float)x - f->cx;
  const float dy = f->cy - (float)pY; /* positive upward */
  const float d2 = dx * dx + dy * dy;
  if (!(d2 < f->r_rad2)) return 0;
  int grey = ks_fabs(ks_sqrt(d2) - f->r_rad) < f->ring;
  for (int i = 0; i < 6; ++i) {
    const float mx = dx - f->dot_x[i];
    const float my = dy - f->dot_y[i];
    if (ks_sqrt(mx * mx + my * my) < f->dot_d) grey = 1;
  }
  const float tx = dx - f->tgt_x;
  const float ty = dy - f->tgt_y;
  if (grey) {
    *hR = 0.4f; *hG = 0.4f; *hB = 0.4f;
  } else if (ks_sqrt(tx * tx + ty * ty) < f->tgt_d) {
    *hR = 1.0f; *hG = 1.0f; *hB = 1.0f;
  } else {
    *hR = ks_hud_dim(oR, 0.4f); *hG = ks_hud_dim(oG, 0.4f); *hB = ks_hud_dim(oB, 0.4f);
  }
  return 1;
}

KS_FUNC void wash_pixel(int x, int y, float R, float G, float B, float A, const KestraneWashParams* p,
                        const WashFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const int eng = f->path;
  const float Y_in = ks_max(ks_trinity_luma(R, G, B), 0.00001f);
  const float sat_i = ks_saturation(R, G, B);

  /* Gaussian shadow weight: 0 at black, rising towards 1 with the luma. */
  float weight = (1.0f - ks_exp(-(Y_in * Y_in) / f->reach_den)) * p->strength;
  weight = weight * (1.0f + (ks_sqrt(sat_i) - 1.0f) * p->stability);
  if (f->skin) weight = weight * (1.0f - ks_min(0.85f, ks_max(0.0f, R - B) * 1.8f));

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
    const float u = 1.0f - Y_in;
    const float h_g = u * u * (3.0f - 2.0f * u);
    rR = R - dR * weight * 0.50f * (1.0f - R) * h_g;
    rG = G - dG * weight * 0.50f * (1.0f - G) * h_g;
    rB = B - dB * weight * 0.50f * (1.0f - B) * h_g;
  } else if (eng == WASH_ENG_LIN) {
    const float u = 1.0f - Y_in;
    const float h_g = u * u * (3.0f - 2.0f * u);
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
  if (wash_hud(x, y, Y_in, oR, oG, oB, f, outR, outG, outB)) return;
  *outR = ks_max(oR, 0.0f);
  *outG = ks_max(oG, 0.0f);
  *outB = ks_max(oB, 0.0f);
}

KS_FUNC void kestrane_wash_transform(int x, int y, float R, float G, float B, float A,
                                     const KestraneWashParams* p, float* outR, float* outG,
                                     float* outB, float* outA) {
  WashFrame f;
  wash_frame(p, p->width, p->height, &f);
  wash_pixel(x, y, R, G, B, A, p, &f, outR, outG, outB, outA);
}

KS_KERNEL_ENTRIES(KestraneWashKernelBuffers, KestraneWashKernelFunc, WASH_PARAMS, KestraneWashParams,
                  kestrane_wash_transform)
KS_CPU_ROWS(KestraneWashParams, WashFrame, wash_frame, wash_pixel, WASH_PATHS)

#endif
