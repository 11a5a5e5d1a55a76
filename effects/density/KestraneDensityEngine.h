/* Density engines (Master Subtractive, RGB Pigment) and their HUD: one text for the
 * CPU, CUDA and OpenCL. */
#ifndef KESTRANE_DENSITY_ENGINE_H
#define KESTRANE_DENSITY_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define DEN_SPACE_709 0
#define DEN_SPACE_2020 1
#define DEN_SPACE_DWG 2
#define DEN_SPACE_C3 3
#define DEN_SPACE_C4 4
#define DEN_ENG_MASTER 0
#define DEN_ENG_PIGMENT 1

/* Parameter fields in record and kernel-argument order. */
#define DENSITY_PARAMS(X)                                                                  \
  X(int, gamut) X(int, engine) X(int, hiComp) X(float, density) X(float, redPigment)      \
  X(float, greenPigment) X(float, bluePigment) X(float, chemicalLinkage) X(float, inertia) \
  X(float, satWeight) X(float, neutralProtection) X(float, shadowGate)                     \
  X(float, highlightGate) X(float, gateSmoothness) X(float, hudScale) X(float, mix)        \
  X(int, showHud)

typedef struct {
  DENSITY_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneDensityGlobalParams;

/* Distance from p to the segment a-b; a segment of zero length is its end point. */
KS_FUNC float den_dist_seg(float px, float py, float ax, float ay, float bx, float by) {
  const float pax = px - ax, pay = py - ay;
  const float bax = bx - ax, bay = by - ay;
  const float h = ks_clamp((pax * bax + pay * bay) / ks_max(bax * bax + bay * bay, 0.000001f), 0.0f, 1.0f);
  const float dx = pax - bax * h, dy = pay - bay * h;
  return ks_sqrt(dx * dx + dy * dy);
}

/* Middle one of three values from their minima and maxima: the sum minus max and
 * min leaves a rounding error that the 1e-6 chroma floor would blow up into a tint. */
KS_FUNC float den_median3(float a, float b, float c) {
  return ks_max(ks_min(a, b), ks_min(ks_max(a, b), c));
}

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* 0 Master, 1 Master with highlight compression, 2 RGB Pigment */
  KsHudBox hud;
  float log_p;
  float inertia_den; /* the inertia floored at 0.25 */
  float ramp_exp;    /* the pigment engine's shadow ramp exponent */
  float link;
  /* HUD panels */
  int H, h_size, r_bx, r_bx_max, by, r_by_max, l_bx, l_bx_max, pigment_hud;
  float gate_w, tR, tG, tB;
} DensityFrame;
#define DENSITY_PATHS 3

KS_FUNC void den_frame(const KestraneDensityGlobalParams* p, int W, int H, DensityFrame* f) {
  const int master = p->engine == DEN_ENG_MASTER;
  /* Highlight compression belongs to the Master engine only. */
  f->path = master ? (p->hiComp > 0 ? 1 : 0) : 2;
  f->log_p = ks_log_pivot(p->gamut);
  f->inertia_den = ks_max(p->inertia, 0.25f);
  f->ramp_exp = ks_max(p->inertia, 0.25f) * 2.5f;
  f->link = p->chemicalLinkage * 0.5f;

  const float b_sc = ((float)W / 1920.0f) * p->hudScale;
  /* A scale the host sent outside its range can leave no panel at all; drawing one
   * would divide by its zero height. The test also refuses a NaN scale. */
  const float h_px = 200.0f * b_sc;
  f->H = H;
  f->h_size = ks_to_int(h_px);
  const int m_g = (int)(40.0f * (float)W / 1920.0f);
  f->r_bx_max = W - m_g;
  const int r_by_max = H - m_g;
  f->r_by_max = r_by_max;
  f->r_bx = f->r_bx_max - ks_to_int(250.0f * b_sc);
  f->by = r_by_max - f->h_size;
  f->gate_w = 250.0f * b_sc;
  f->l_bx_max = f->r_bx - ks_to_int(20.0f * b_sc);
  f->l_bx = f->l_bx_max - f->h_size;
  /* The disc belongs to the pigment engine; other engine values draw the gate box only. */
  f->pigment_hud = p->engine == DEN_ENG_PIGMENT ? 1 : 0;
  f->tR = ks_min(p->redPigment * 0.5f, 1.0f);
  f->tG = ks_min(p->greenPigment * 0.5f, 1.0f);
  f->tB = ks_min(p->bluePigment * 0.5f, 1.0f);

  /* Rows by <= p_Y <= r_by_max; the gate box and, for the pigment engine, the disc
   * box to its left. */
  ks_hud_box(&f->hud, (p->showHud > 0 && W > 600 && h_px >= 1.0f) ? 1 : 0,
             f->pigment_hud ? ks_min_i(f->l_bx, f->r_bx) : f->r_bx, f->r_bx_max, f->by, r_by_max, H);
}

/* Global density: every channel loses its own complement, scaled by a cross-channel
 * density; the Gaussian inertia keeps the shadows clear. */
KS_FUNC void den_master(float R, float G, float B, float L, float sat, const KestraneDensityGlobalParams* p,
                        const DensityFrame* f, float* pR, float* pG, float* pB) {
  const float s_weight = (1.0f - p->satWeight) + sat * p->satWeight;
  const float d_inertia = ks_exp(-(L * L) / f->inertia_den);
  const float weight = (1.0f - d_inertia) * p->density * s_weight;
  const float cR = ks_max(1.0f - R, 0.0f);
  const float cG = ks_max(1.0f - G, 0.0f);
  const float cB = ks_max(1.0f - B, 0.0f);
  const float c_cross = 0.3f * cR + 0.5f * cG + 0.2f * cB;
  *pR = R - cR * weight * 0.2f * (1.0f + c_cross);
  *pG = G - cG * weight * 0.2f * (1.0f + c_cross);
  *pB = B - cB * weight * 0.2f * (1.0f + c_cross);
}

/* Beer-Lambert dyes: the dominant channel's purity picks which pigment absorbs,
 * coupled dyes set how much each channel loses, then part of the luma is restored. */
KS_FUNC void den_pigment(float R, float G, float B, float L, float mx, float chrom, float sat,
                         const KestraneDensityGlobalParams* p, const DensityFrame* f, float* pR, float* pG,
                         float* pB) {
  const float med = den_median3(R, G, B);
  /* Two channels tied at the maximum leave med = mx: no purity for either. */
  const float pur = (mx - med) / chrom;
  const float purR = (R == mx) ? pur : 0.0f;
  const float purG = (G == mx) ? pur : 0.0f;
  const float purB = (B == mx) ? pur : 0.0f;
  const float wR = ks_smooth3(purR);
  const float wG = ks_smooth3(purG);
  const float wB = ks_smooth3(purB);

  const float dyeR = 1.1f - R, dyeG = 1.1f - G, dyeB = 1.1f - B;
  const float link = f->link;
  const float cR = dyeR + (dyeG + dyeB) * link;
  const float cG = dyeG + (dyeR + dyeB) * link;
  const float cB = dyeB + (dyeR + dyeG) * link;

  const float weight_mod = (1.0f - p->neutralProtection) + sat * p->neutralProtection;
  /* Every channel at or above 1 gives a zero base: see ks_pow_nonneg. */
  const float ramp = ks_pow_nonneg(ks_max(1.0f - mx, 0.0f), f->ramp_exp);
  const float W = (wR * p->redPigment + wG * p->greenPigment + wB * p->bluePigment) * weight_mod * ramp;

  const float pigR = R * ks_exp(-W * cR);
  const float pigG = G * ks_exp(-W * cG);
  const float pigB = B * ks_exp(-W * cB);

  const float p_lum = ks_max(ks_trinity_luma(pigR, pigG, pigB), 0.000001f);
  const float fl = ks_min(50.0f * L, 1.0f);
  const float b_ratio = (1.0f - fl) + ks_min(L / p_lum, 2.0f) * fl;
  *pR = 0.65f * pigR + 0.35f * pigR * b_ratio;
  *pG = 0.65f * pigG + 0.35f * pigG * b_ratio;
  *pB = 0.65f * pigB + 0.35f * pigB * b_ratio;
}

/* HUD: a gate box in the bottom-right corner (the luminance gate and a marker at the
 * pixel's own luma) and, for the pigment engine, a disc with the pigment triangle
 * to its left. Returns 1 and sets the colour for HUD pixels. */
KS_FUNC int den_hud(int x, int y, float n, float oR, float oG, float oB, const KestraneDensityGlobalParams* p,
                    const DensityFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int h_size = f->h_size;
  const int by = f->by;
  const int pY = f->H - 1 - y;

  /* Both panels span rows by..by + h_size (r_by_max); the gate box columns
   * r_bx..r_bx_max, its place across taken over gate_w. */
  float nx, ny;
  if (ks_hud_panel(x, pY, f->r_bx, by, f->r_bx_max - f->r_bx, h_size, f->gate_w, (float)h_size, &nx, &ny)) {
    const float g_v = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, nx);
    if (ks_fabs(ny - g_v) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_fabs(nx - n) < 0.006f) return ks_hud_grey(0.4f, hR, hG, hB);
    return ks_hud_dimmed(oR, oG, oB, 0.35f, hR, hG, hB);
  }

  if (!f->pigment_hud) return 0;
  /* The disc's box: columns l_bx..l_bx_max (l_bx + h_size). */
  float uv_x, uv_y;
  if (!ks_hud_panel(x, pY, f->l_bx, by, h_size, h_size, (float)h_size, (float)h_size, &uv_x, &uv_y)) return 0;
  const float u = uv_x - 0.5f, v = uv_y - 0.5f;
  const float d_c = ks_sqrt(u * u + v * v);
  if (!(d_c < 0.5f)) return 0;

  const float r_sz = 0.48f;
  float bR = 0.35f * oR, bG = 0.35f * oG, bB = 0.35f * oB;
  const float i_gl = ks_exp(-ks_fabs(d_c - 0.05f) * 40.0f) * (p->inertia * 0.5f);
  if (i_gl > 0.05f) {
    bR = bR + i_gl; bG = bG + i_gl; bB = bB + i_gl;
  }
  const float tR = f->tR, tG = f->tG, tB = f->tB;
  /* Vertices relative to the centre: red on top, green bottom left, blue bottom right. */
  const float vRx = 0.0f, vRy = r_sz;
  const float vGx = -0.866f * r_sz, vGy = -0.5f * r_sz;
  const float vBx = 0.866f * r_sz, vBy = -0.5f * r_sz;
  if (den_dist_seg(uv_x, uv_y, 0.5f, 0.5f, 0.5f + vRx * tR, 0.5f + vRy * tR) < 0.012f)
    return ks_hud_rgb(0.95f, 0.2f, 0.2f, hR, hG, hB);
  if (den_dist_seg(uv_x, uv_y, 0.5f, 0.5f, 0.5f + vGx * tG, 0.5f + vGy * tG) < 0.012f)
    return ks_hud_rgb(0.2f, 0.95f, 0.2f, hR, hG, hB);
  if (den_dist_seg(uv_x, uv_y, 0.5f, 0.5f, 0.5f + vBx * tB, 0.5f + vBy * tB) < 0.012f)
    return ks_hud_rgb(0.2f, 0.45f, 0.95f, hR, hG, hB);
  const float d_tri = ks_max(ks_max(0.866f * u + 0.5f * v - 0.24f, -0.866f * u + 0.5f * v - 0.24f), -v - 0.24f);
  if (ks_fabs(d_tri) < 0.008f) return ks_hud_grey(0.85f, hR, hG, hB);
  return ks_hud_rgb(bR, bG, bB, hR, hG, hB);
}

KS_FUNC void den_pixel(int x, int y, float R, float G, float B, float A, const KestraneDensityGlobalParams* p,
                       const DensityFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const int path = f->path;
  const float L = ks_max(ks_trinity_luma(R, G, B), 0.000001f);
  const float n = ks_norm_luma(L, f->log_p);

  const float mx = ks_max(R, ks_max(G, B));
  const float mn = ks_min(R, ks_min(G, B));
  const float chrom = ks_max(mx - mn, 0.000001f);
  const float sat = (mx > 0.0001f) ? chrom / mx : 0.0f;

  float pR, pG, pB;
  if (path != 2) {
    den_master(R, G, B, L, sat, p, f, &pR, &pG, &pB);
  } else {
    den_pigment(R, G, B, L, mx, chrom, sat, p, f, &pR, &pG, &pB);
  }

  const float mask = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, n);
  float gR = R * (1.0f - mask) + pR * mask;
  float gG = G * (1.0f - mask) + pG * mask;
  float gB = B * (1.0f - mask) + pB * mask;

  /* Highlight compression (Master only). The cushion returns its limit for an
   * excess too large for a float. */
  if (path == 1) {
    const float m_v = ks_clamp(1.0f - L, 0.0f, 1.0f) * 0.15f;
    gR = ks_cushion_keep(gR, m_v);
    gG = ks_cushion_keep(gG, m_v);
    gB = ks_cushion_keep(gB, m_v);
  }

  const float oR = R * (1.0f - p->mix) + gR * p->mix;
  const float oG = G * (1.0f - p->mix) + gG * p->mix;
  const float oB = B * (1.0f - p->mix) + gB * p->mix;

  *outA = A;
  if (den_hud(x, y, n, oR, oG, oB, p, f, outR, outG, outB)) return;
  ks_out_clamp01(oR, oG, oB, outR, outG, outB);
}

KS_ENGINE(kestrane_density_global_transform, KestraneDensityGlobalKernelBuffers, KestraneDensityGlobalKernelFunc,
          DENSITY_PARAMS, KestraneDensityGlobalParams, DensityFrame, den_frame, den_pixel, DENSITY_PATHS)

#endif
