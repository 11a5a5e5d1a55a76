/* Silver black-and-white engine and its spectral HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_SILVER_ENGINE_H
#define KESTRANE_SILVER_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define SIL_SPACE_709 0
#define SIL_SPACE_2020 1
#define SIL_SPACE_DWG 2
#define SIL_SPACE_C3 3
#define SIL_SPACE_C4 4

/* Parameter fields in record and kernel-argument order (the page order). */
#define SILVER_PARAMS(X)                                                                     \
  X(int, gamut) X(float, redWeight) X(float, greenWeight) X(float, blueWeight)              \
  X(float, crosstalk) X(float, punch) X(float, pivot) X(float, bias) X(int, silverMode)     \
  X(int, showHud) X(float, hudSize)

typedef struct {
  SILVER_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneSilverParams;

/* Width of the punch's Gaussian around the pivot. */
#define SIL_PUNCH_WIDTH 0.07639f

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* 0: the source colours; 1: silver conversion; 2: silver with a density bias */
  KsHudBox hud;
  float ct, ct_keep;    /* crosstalk share of each neighbour layer, and 1 - 2 ct */
  float total_w;        /* sum of the layer weights, floored */
  float bias_exp;       /* exponent of the density bias */
  float lw_r, lw_g, lw_b; /* luma weights of the colour space */
  float log_p;
  float piv;
  /* HUD box: left column bx, top row bys (counted downward), width bw, height bh. */
  int H, bx, bys, bw, bh;
  float fbw, fbh;
} SilverFrame;
#define SILVER_PATHS 3

KS_FUNC void silver_frame(const KestraneSilverParams* p, int W, int H, SilverFrame* f) {
  f->ct = p->crosstalk * 0.333f;
  f->ct_keep = 1.0f - 2.0f * f->ct;
  f->total_w = ks_max(p->redWeight + p->greenWeight + p->blueWeight, 0.001f);
  f->bias_exp = 1.0f + 1.618f * p->bias;
  /* An exponent of exactly 1 leaves the density as it is: that power is skipped. */
  f->path = p->silverMode == 0 ? 0 : (f->bias_exp == 1.0f ? 1 : 2);
  if (p->gamut == SIL_SPACE_2020) {
    f->lw_r = 0.2627f; f->lw_g = 0.6780f; f->lw_b = 0.0593f;
  } else {
    f->lw_r = 0.2126f; f->lw_g = 0.7152f; f->lw_b = 0.0722f;
  }
  /* Only the log encodings have a pivot; Rec.709, Rec.2020 and any other value have none. */
  f->log_p = ks_log_pivot(p->gamut);
  f->piv = ks_max(p->pivot, 0.01f);

  const float b_sc = (float)W / 1920.0f;
  const float bsc = b_sc * p->hudSize;
  const int mg = (int)(60.0f * b_sc); /* the margin ignores the HUD size */
  f->bh = ks_to_int(180.0f * bsc);
  f->bw = ks_to_int(320.0f * bsc);
  f->bys = H - mg - f->bh;
  f->bx = W - mg - f->bw;
  f->fbw = (float)f->bw;
  f->fbh = (float)f->bh;
  f->H = H;
  ks_hud_box(&f->hud, (p->showHud > 0 && W > 1000) ? 1 : 0, f->bx, f->bx + f->bw, f->bys, f->bys + f->bh, H);
}

/* The punch: a power curve through the pivot, strongest where the luma v_lum lies near it. */
KS_FUNC float silver_punch(float v, float v_lum, const KestraneSilverParams* p, float piv) {
  const float dv = v_lum - p->pivot;
  const float v_weight = ks_exp(-(dv * dv) / SIL_PUNCH_WIDTH);
  const float p_adj = p->punch * v_weight + 1.0f;
  return ks_pow(ks_max(v / piv, 0.000001f), p_adj) * piv;
}

/* HUD: one box with the three layer-weight bars, the punch curve and a marker at the
 * pixel's own normalised luma. Returns 1 and sets the colour for box pixels; those
 * are not clamped. */
KS_FUNC int silver_hud(int x, int y, float n_lum, float cR, float cG, float cB, const KestraneSilverParams* p,
                       const SilverFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int pY = f->H - 1 - y;
  float nx, ny;
  if (!ks_hud_panel(x, pY, f->bx, f->bys, f->bw, f->bh, f->fbw, f->fbh, &nx, &ny)) return 0;
  if (ny < 0.05f) {
    const float ny_n = 20.0f * ny;
    if (nx < 0.33f && ny_n < p->redWeight) return ks_hud_rgb(0.8f, 0.2f, 0.2f, hR, hG, hB);
    if (nx > 0.33f && nx < 0.66f && ny_n < p->greenWeight) return ks_hud_rgb(0.2f, 0.8f, 0.2f, hR, hG, hB);
    if (nx > 0.66f && ny_n < p->blueWeight) return ks_hud_rgb(0.2f, 0.2f, 0.8f, hR, hG, hB);
  }
  const float h_curve = silver_punch(nx, nx, p, f->piv);
  if (ks_fabs(ny - h_curve) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
  if (ks_fabs(nx - n_lum) < 0.005f) return ks_hud_grey(0.4f, hR, hG, hB);
  return ks_hud_dimmed(cR, cG, cB, 0.3f, hR, hG, hB);
}

KS_FUNC void silver_pixel(int x, int y, float R, float G, float B, float A, const KestraneSilverParams* p,
                          const SilverFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const float luma_ref = f->lw_r * R + f->lw_g * G + f->lw_b * B;
  const float n_lum = ks_norm_luma(luma_ref, f->log_p);

  float cR = R, cG = G, cB = B;
  if (f->path) {
    /* Dye-layer densities, bled into one another by the crosstalk. */
    const float dr = ks_max(1.0f - R, 0.000001f);
    const float dg = ks_max(1.0f - G, 0.000001f);
    const float db = ks_max(1.0f - B, 0.000001f);
    const float r_mix = dr * f->ct_keep + (dg + db) * f->ct;
    const float g_mix = dg * f->ct_keep + (dr + db) * f->ct;
    const float b_mix = db * f->ct_keep + (dr + dg) * f->ct;
    float d_silver = (r_mix * p->redWeight + g_mix * p->greenWeight + b_mix * p->blueWeight) / f->total_w;
    if (f->path == 2) d_silver = ks_pow(d_silver, f->bias_exp);
    const float silver = ks_max(1.0f - d_silver, 0.000001f);
    const float final_silver = ks_highlight_cushion(silver_punch(silver, n_lum, p, f->piv), 0.97f, 0.03f);
    cR = final_silver;
    cG = final_silver;
    cB = final_silver;
  }

  *outA = A;
  if (silver_hud(x, y, n_lum, cR, cG, cB, p, f, outR, outG, outB)) return;
  ks_out_clamp01(cR, cG, cB, outR, outG, outB);
}

KS_ENGINE(kestrane_silver_transform, KestraneSilverKernelBuffers, KestraneSilverKernelFunc, SILVER_PARAMS,
          KestraneSilverParams, SilverFrame, silver_frame, silver_pixel, SILVER_PATHS)

#endif
