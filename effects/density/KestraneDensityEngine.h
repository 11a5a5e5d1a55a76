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

/* Global density: every channel loses its own complement, scaled by a cross-channel
 * density; the Gaussian inertia keeps the shadows clear. */
KS_FUNC void den_master(float R, float G, float B, float L, float sat, const KestraneDensityGlobalParams* p,
                        float* pR, float* pG, float* pB) {
  const float s_weight = (1.0f - p->satWeight) + sat * p->satWeight;
  const float d_inertia = ks_exp(-(L * L) / ks_max(p->inertia, 0.25f));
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
                         const KestraneDensityGlobalParams* p, float* pR, float* pG, float* pB) {
  const float med = den_median3(R, G, B);
  /* Two channels tied at the maximum leave med = mx: no purity for either. */
  const float pur = (mx - med) / chrom;
  const float purR = (R == mx) ? pur : 0.0f;
  const float purG = (G == mx) ? pur : 0.0f;
  const float purB = (B == mx) ? pur : 0.0f;
  const float wR = purR * purR * (3.0f - 2.0f * purR);
  const float wG = purG * purG * (3.0f - 2.0f * purG);
  const float wB = purB * purB * (3.0f - 2.0f * purB);

  const float dyeR = 1.1f - R, dyeG = 1.1f - G, dyeB = 1.1f - B;
  const float link = p->chemicalLinkage * 0.5f;
  const float cR = dyeR + (dyeG + dyeB) * link;
  const float cG = dyeG + (dyeR + dyeB) * link;
  const float cB = dyeB + (dyeR + dyeG) * link;

  const float weight_mod = (1.0f - p->neutralProtection) + sat * p->neutralProtection;
  const float ramp = ks_pow(ks_max(1.0f - mx, 0.0f), ks_max(p->inertia, 0.25f) * 2.5f);
  const float W = (wR * p->redPigment + wG * p->greenPigment + wB * p->bluePigment) * weight_mod * ramp;

  const float pigR = R * ks_exp(-W * cR);
  const float pigG = G * ks_exp(-W * cG);
  const float pigB = B * ks_exp(-W * cB);

  const float p_lum = ks_max(ks_trinity_luma(pigR, pigG, pigB), 0.000001f);
  const float f = ks_min(50.0f * L, 1.0f);
  const float b_ratio = (1.0f - f) + ks_min(L / p_lum, 2.0f) * f;
  *pR = 0.65f * pigR + 0.35f * pigR * b_ratio;
  *pG = 0.65f * pigG + 0.35f * pigG * b_ratio;
  *pB = 0.65f * pigB + 0.35f * pigB * b_ratio;
}

/* HUD: a gate box in the bottom-right corner (the luminance gate and a marker at the
 * pixel's own luma) and, for the pigment engine, a disc with the pigment triangle
 * to its left. Returns 1 and sets the colour for HUD pixels. */
KS_FUNC int den_hud(int x, int y, int W, int H, float n, float oR, float oG, float oB,
                    const KestraneDensityGlobalParams* p, float* hR, float* hG, float* hB) {
  if (p->showHud <= 0 || W <= 600) return 0;
  const float b_sc = ((float)W / 1920.0f) * p->hudScale;
  /* A scale the host sent outside its range can leave no panel at all; drawing one
   * would divide by its zero height. The test also refuses a NaN scale. */
  const float h_px = 200.0f * b_sc;
  if (!(h_px >= 1.0f)) return 0;
  const int h_size = ks_to_int(h_px);
  const int m_g = (int)(40.0f * (float)W / 1920.0f);
  const int r_bx_max = W - m_g;
  const int r_by_max = H - m_g;
  const int r_bx = r_bx_max - ks_to_int(250.0f * b_sc);
  const int by = r_by_max - h_size;
  const int pY = H - 1 - y;
  if (pY < by || pY > r_by_max) return 0;

  if (x >= r_bx && x <= r_bx_max) {
    const float nx = (float)(x - r_bx) / (250.0f * b_sc);
    const float ny = (float)(by + h_size - pY) / (float)h_size;
    const float g_v = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, nx);
    if (ks_fabs(ny - g_v) < 0.012f) {
      *hR = 1.0f; *hG = 1.0f; *hB = 1.0f;
    } else if (ks_fabs(nx - n) < 0.006f) {
      *hR = 0.4f; *hG = 0.4f; *hB = 0.4f;
    } else {
      *hR = ks_hud_dim(oR, 0.35f); *hG = ks_hud_dim(oG, 0.35f); *hB = ks_hud_dim(oB, 0.35f);
    }
    return 1;
  }

  if (p->engine != DEN_ENG_PIGMENT) return 0;
  const int l_bx_max = r_bx - ks_to_int(20.0f * b_sc);
  const int l_bx = l_bx_max - h_size;
  if (x < l_bx || x > l_bx_max) return 0;
  const float uv_x = (float)(x - l_bx) / (float)h_size;
  const float uv_y = (float)(by + h_size - pY) / (float)h_size;
  const float u = uv_x - 0.5f, v = uv_y - 0.5f;
  const float d_c = ks_sqrt(u * u + v * v);
  if (!(d_c < 0.5f)) return 0;

  const float r_sz = 0.48f;
  float bR = 0.35f * oR, bG = 0.35f * oG, bB = 0.35f * oB;
  const float i_gl = ks_exp(-ks_fabs(d_c - 0.05f) * 40.0f) * (p->inertia * 0.5f);
  if (i_gl > 0.05f) {
    bR = bR + i_gl; bG = bG + i_gl; bB = bB + i_gl;
  }
  const float tR = ks_min(p->redPigment * 0.5f, 1.0f);
  const float tG = ks_min(p->greenPigment * 0.5f, 1.0f);
  const float tB = ks_min(p->bluePigment * 0.5f, 1.0f);
  /* Vertices relative to the centre: red on top, green bottom left, blue bottom right. */
  const float vRx = 0.0f, vRy = r_sz;
  const float vGx = -0.866f * r_sz, vGy = -0.5f * r_sz;
  const float vBx = 0.866f * r_sz, vBy = -0.5f * r_sz;
  if (den_dist_seg(uv_x, uv_y, 0.5f, 0.5f, 0.5f + vRx * tR, 0.5f + vRy * tR) < 0.012f) {
    *hR = 0.95f; *hG = 0.2f; *hB = 0.2f;
  } else if (den_dist_seg(uv_x, uv_y, 0.5f, 0.5f, 0.5f + vGx * tG, 0.5f + vGy * tG) < 0.012f) {
    *hR = 0.2f; *hG = 0.95f; *hB = 0.2f;
  } else if (den_dist_seg(uv_x, uv_y, 0.5f, 0.5f, 0.5f + vBx * tB, 0.5f + vBy * tB) < 0.012f) {
    *hR = 0.2f; *hG = 0.45f; *hB = 0.95f;
  } else {
    const float d_tri = ks_max(ks_max(0.866f * u + 0.5f * v - 0.24f, -0.866f * u + 0.5f * v - 0.24f), -v - 0.24f);
    if (ks_fabs(d_tri) < 0.008f) {
      *hR = 0.85f; *hG = 0.85f; *hB = 0.85f;
    } else {
      *hR = bR; *hG = bG; *hB = bB;
    }
  }
  return 1;
}

KS_FUNC void kestrane_density_global_transform(int x, int y, float R, float G, float B, float A,
                                               const KestraneDensityGlobalParams* p, float* outR, float* outG,
                                               float* outB, float* outA) {
  const float L = ks_max(ks_trinity_luma(R, G, B), 0.000001f);
  const float n = ks_norm_luma(L, ks_log_pivot(p->gamut));

  const float mx = ks_max(R, ks_max(G, B));
  const float mn = ks_min(R, ks_min(G, B));
  const float chrom = ks_max(mx - mn, 0.000001f);
  const float sat = (mx > 0.0001f) ? chrom / mx : 0.0f;

  float pR, pG, pB;
  if (p->engine == DEN_ENG_MASTER) {
    den_master(R, G, B, L, sat, p, &pR, &pG, &pB);
  } else {
    den_pigment(R, G, B, L, mx, chrom, sat, p, &pR, &pG, &pB);
  }

  const float mask = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, n);
  float gR = R * (1.0f - mask) + pR * mask;
  float gG = G * (1.0f - mask) + pG * mask;
  float gB = B * (1.0f - mask) + pB * mask;

  /* Highlight compression belongs to the Master engine only. The cushion returns its
   * limit for an excess too large for a float. */
  if (p->hiComp > 0 && p->engine == DEN_ENG_MASTER) {
    const float m_v = ks_clamp(1.0f - L, 0.0f, 1.0f) * 0.15f;
    const float kR = ks_highlight_cushion(gR, 0.90f, 0.10f);
    const float kG = ks_highlight_cushion(gG, 0.90f, 0.10f);
    const float kB = ks_highlight_cushion(gB, 0.90f, 0.10f);
    gR = kR * (1.0f - m_v) + gR * m_v;
    gG = kG * (1.0f - m_v) + gG * m_v;
    gB = kB * (1.0f - m_v) + gB * m_v;
  }

  const float oR = R * (1.0f - p->mix) + gR * p->mix;
  const float oG = G * (1.0f - p->mix) + gG * p->mix;
  const float oB = B * (1.0f - p->mix) + gB * p->mix;

  *outA = A;
  if (den_hud(x, y, p->width, p->height, n, oR, oG, oB, p, outR, outG, outB)) return;
  *outR = ks_clamp(oR, 0.0f, 1.0f);
  *outG = ks_clamp(oG, 0.0f, 1.0f);
  *outB = ks_clamp(oB, 0.0f, 1.0f);
}

KS_KERNEL_ENTRIES(KestraneDensityGlobalKernelBuffers, KestraneDensityGlobalKernelFunc, DENSITY_PARAMS,
                  KestraneDensityGlobalParams, kestrane_density_global_transform)
KS_CPU_ROWS_WHOLE(KestraneDensityGlobalParams, kestrane_density_global_transform, KS_WHOLE_LEAD_RECORD)

#endif
