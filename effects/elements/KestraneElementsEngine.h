/* Elements colour balance, exposure, contrast and spectral volume, with its
 * three-panel HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_ELEMENTS_ENGINE_H
#define KESTRANE_ELEMENTS_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define ELEM_ENG_LINEAR 0
#define ELEM_ENG_AETHER 1
#define ELEM_SPACE_709 0
#define ELEM_SPACE_2020 1
#define ELEM_SPACE_DWG 2
#define ELEM_SPACE_C3 3
#define ELEM_SPACE_C4 4

/* Parameter fields in record and kernel-argument order; the page binds each
 * identifier to its field (compPivot -> p_EdgeKnee, lumaIndep -> p_Shine, ...). */
#define ELEMENTS_PARAMS(X)                                                                    \
  X(int, p_Engine) X(int, p_Gamut) X(int, p_HiComp) X(float, p_Temp) X(float, p_Tint)         \
  X(float, p_ShadowBias) X(float, p_DyeThickness) X(float, p_Inertia) X(float, p_Exp)         \
  X(float, p_Contrast) X(float, p_Pivot) X(float, p_SVC) X(float, p_EdgeKnee)                 \
  X(float, p_DensLink) X(float, p_Shine) X(float, p_Mix) X(int, p_VizHUD)

typedef struct {
  ELEMENTS_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneElementsParams;

/* The mixed result of one pixel, before the output clamp. */
typedef struct {
  float R, G, B;
} ElementsGrade;

/* Exposure in the 1/2.4 power domain: one EV adds 0.1 there. */
KS_FUNC float elem_exposure(float v, float ev) { return ks_exposure24(v, 0.10f * ev); }

/* Organic contrast: a power law about the (floored) pivot. */
KS_FUNC float elem_contrast(float v, float safe_piv, float contrast) {
  return ks_pow(ks_max(v / safe_piv, 0.0001f), contrast) * safe_piv;
}

/* ks_density_link(v, dw) for the dw of a zero link weight: 0 times a value in
 * [0, inf], so +0, or NaN when that value is infinite. The link's exponent is then
 * +-0 and exp of it exactly 1 (a finite v comes back unchanged), or NaN (so is the
 * result, as for every v that is not finite): the same values without the exp and
 * log calls the vector loop would make. */
KS_FUNC float elem_link_unweighted(float v, float dw) {
  return v * (1.0f + dw * (v - v));
}

/* Highlight compression: the 0.90/0.10 cushion with m_v of the uncompressed value
 * blended back. */
KS_FUNC float elem_highlight(float f, float m_v) { return ks_cushion_keep(f, m_v); }

/* AETHER Dye Planckian: the balance shifts densities, weighted by each channel's
 * own anchor, then re-centres them so the Trinity density is unchanged. */
KS_FUNC void elem_balance_aether(float R, float G, float B, float L, float guard, float g_m,
                                 float vR, float vG, float vB, float ae_den, float* bR,
                                 float* bG, float* bB) {
  const float b_weight = guard * ks_aether_inertia(L, ae_den) * g_m;
  ks_aether_density_shift(R, G, B, vR, vG, vB, b_weight, bR, bG, bB);
}

/* Linear Offset Legacy: an additive offset, with 96 % of the luma change taken
 * back from every channel alike. */
KS_FUNC void elem_balance_linear(float R, float G, float B, float L, float guard, float g_m,
                                 float vR, float vG, float vB, float lin_den, float* bR,
                                 float* bG, float* bB) {
  const float weight = guard * ks_linear_hold(L, lin_den) * g_m;
  ks_linear_offset(R, G, B, L, vR, vG, vB, weight, bR, bG, bB);
}

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* balance engine * 2 + density link on; engine 0 Linear Offset Legacy, 1 AETHER */
  KsHudBox hud;
  float g_m, g_vol;       /* balance and spectral-volume gains of the colour space */
  float s_reach;          /* the shadow guard is fully open from L = 1/s_reach */
  float vR, vG, vB;       /* balance direction */
  float ae_den, lin_den;  /* inertia widths of the two balance engines */
  float f_thick;
  float safe_piv;         /* contrast pivot as the tone curve uses it */
  float p_v, ran;         /* saturation knee start and range */
  float sv_k;             /* saturation push per unit saturation */
  float link_k;           /* density-link weight per unit of 1.1 - Y */
  float keep_shine;
  int hi_comp;
  /* HUD: three panels side by side, rows counted upward */
  int H, bh, ev_w, cv_w, start_x, box_y, box2_x, box3_x;
  float h_bh, v_x, v_y, dot_r, fill;
} ElementsFrame;
#define ELEMENTS_PATHS 4

KS_FUNC void elements_frame(const KestraneElementsParams* p, int W, int H, ElementsFrame* f) {
  f->g_m = ks_tint_gamut_gain(p->p_Gamut);
  f->g_vol = p->p_Gamut >= ELEM_SPACE_DWG ? 2.8f : (p->p_Gamut == ELEM_SPACE_2020 ? 1.5f : 1.0f);
  f->s_reach = 12.0f * (1.0f - p->p_ShadowBias) + 3.0f * p->p_ShadowBias;
  f->vR = 0.15f * p->p_Temp + 0.05f * p->p_Tint;
  f->vG = -0.10f * p->p_Tint;
  f->vB = -0.20f * p->p_Temp + 0.05f * p->p_Tint;
  f->ae_den = ks_aether_den(p->p_Inertia);
  f->lin_den = ks_linear_den(p->p_Inertia);
  f->f_thick = ks_dye_thickness(ks_max(ks_fabs(p->p_Temp), ks_fabs(p->p_Tint)), p->p_DyeThickness);

  f->safe_piv = ks_max(p->p_Pivot, 0.01f);
  f->p_v = 1.0f - ks_min(p->p_EdgeKnee, 1.0f);
  f->ran = 1.0f - f->p_v;
  f->sv_k = p->p_SVC * 0.5f * f->g_vol;
  f->link_k = (p->p_Contrast - 1.0f + p->p_DensLink) * 1.5f;
  /* Contrast 1 with no density link (the defaults) gives the link no weight. */
  f->path = (p->p_Engine == ELEM_ENG_AETHER ? 2 : 0) + (f->link_k == 0.0f ? 0 : 1);
  f->keep_shine = 1.0f - p->p_Shine;
  f->hi_comp = p->p_HiComp > 0 ? 1 : 0;

  const float b_sc = (float)W / 1920.0f;
  f->bh = (int)(160.0f * b_sc);
  const int m_g = (int)(40.0f * b_sc);
  const int gap = (int)(20.0f * b_sc);
  f->ev_w = (int)(40.0f * b_sc);
  f->cv_w = (int)(220.0f * b_sc);
  const int total_w = f->bh + gap + f->ev_w + gap + f->cv_w;
  f->start_x = W - total_w - m_g;
  f->box_y = H - f->bh - m_g;
  f->box2_x = f->start_x + f->bh + gap;
  f->box3_x = f->box2_x + f->ev_w + gap;
  f->H = H;
  f->h_bh = (float)f->bh / 2.0f;
  f->v_x = p->p_Tint * 0.85f * f->h_bh;
  f->v_y = -p->p_Temp * 0.85f * f->h_bh;
  f->dot_r = 4.0f * b_sc;
  f->fill = p->p_Exp / 4.0f + 0.5f;
  ks_hud_box(&f->hud, (p->p_VizHUD > 0 && W > 800) ? 1 : 0, f->start_x, f->box3_x + f->cv_w, f->box_y,
             f->box_y + f->bh, H);
}

/* The whole grade of one pixel up to and including the master mix. */
KS_FUNC void elem_grade_in(float R, float G, float B, const KestraneElementsParams* p, const ElementsFrame* f,
                           ElementsGrade* o) {
  const float L = ks_max(ks_trinity_luma(R, G, B), 0.000001f);

  /* No balance in the deep shadows: cubic smoothstep up to L = 1/s_reach. */
  const float guard = ks_smooth3(ks_clamp(L * f->s_reach, 0.0f, 1.0f));

  float bR, bG, bB;
  if (f->path >= 2)
    elem_balance_aether(R, G, B, L, guard, f->g_m, f->vR, f->vG, f->vB, f->ae_den, &bR, &bG, &bB);
  else
    elem_balance_linear(R, G, B, L, guard, f->g_m, f->vR, f->vG, f->vB, f->lin_den, &bR, &bG, &bB);

  bR = bR * f->f_thick;
  bG = bG * f->f_thick;
  bB = bB * f->f_thick;

  const float bal_luma = ks_max(ks_trinity_luma(bR, bG, bB), 0.000001f);
  const float Y_lin = elem_exposure(bal_luma, p->p_Exp);
  const float Y_cont = elem_contrast(Y_lin, f->safe_piv, p->p_Contrast);

  /* Saturation of the balanced pixel, pushed by the spectral volume and knee'd. */
  const float cur_s = ks_saturation(bR, bG, bB);
  const float tar_s = cur_s + f->sv_k * cur_s;
  const float c_s = ks_tanh_knee_or_none(tar_s, f->p_v, f->ran);
  const float s_rat = cur_s > 0.001f ? c_s / cur_s : 1.0f;

  /* Chroma about the exposed luma, scaled and set on the contrasted luma. */
  const float l_gn = bal_luma > 0.0001f ? Y_lin / bal_luma : 1.0f;
  const float rR = Y_cont + (bR * l_gn - Y_lin) * s_rat;
  const float rG = Y_cont + (bG * l_gn - Y_lin) * s_rat;
  const float rB = Y_cont + (bB * l_gn - Y_lin) * s_rat;

  const float d_w = f->link_k * ks_max(1.1f - Y_cont, 0.0f);
  const float li = p->p_Shine;
  float fR, fG, fB;
  if (f->path & 1) {
    fR = ks_density_link(rR, d_w) * f->keep_shine + rR * li;
    fG = ks_density_link(rG, d_w) * f->keep_shine + rG * li;
    fB = ks_density_link(rB, d_w) * f->keep_shine + rB * li;
  } else {
    fR = elem_link_unweighted(rR, d_w) * f->keep_shine + rR * li;
    fG = elem_link_unweighted(rG, d_w) * f->keep_shine + rG * li;
    fB = elem_link_unweighted(rB, d_w) * f->keep_shine + rB * li;
  }

  if (f->hi_comp) {
    const float m_v = ks_clamp(1.0f - Y_cont, 0.0f, 1.0f) * 0.10f;
    fR = elem_highlight(fR, m_v);
    fG = elem_highlight(fG, m_v);
    fB = elem_highlight(fB, m_v);
  }

  o->R = ks_mix(R, fR, p->p_Mix);
  o->G = ks_mix(G, fG, p->p_Mix);
  o->B = ks_mix(B, fB, p->p_Mix);
}

/* The grade on its own, frame values included. */
KS_FUNC void elem_grade(float R, float G, float B, const KestraneElementsParams* p, ElementsGrade* o) {
  ElementsFrame f;
  elements_frame(p, p->width, p->height, &f);
  elem_grade_in(R, G, B, p, &f, o);
}

/* HUD: balance crosshair, EV bar and tone/volume curve box side by side in the
 * bottom-right corner. Returns 1 and sets the colour for panel pixels. */
KS_FUNC int elem_hud(int x, int y, const ElementsGrade* g, const KestraneElementsParams* p,
                     const ElementsFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int bh = f->bh;
  const int pY = f->H - 1 - y;
  if (pY < f->box_y || pY > f->box_y + bh) return 0;
  const float uv_y = 1.0f - (float)(pY - f->box_y) / (float)bh;

  if (x >= f->start_x && x <= f->start_x + bh) {
    const int dx = x - (f->start_x + bh / 2);
    const int dy = pY - (f->box_y + bh / 2);
    const float h_bh = f->h_bh;
    const float fx = (float)dx, fy = (float)dy;
    if (ks_fabs(fx) > h_bh - 2.0f || ks_fabs(fy) > h_bh - 2.0f) return ks_hud_grey(0.4f, hR, hG, hB);
    if (ks_hypot(fx - f->v_x, fy - f->v_y) < f->dot_r) return ks_hud_grey(1.0f, hR, hG, hB);
    return ks_hud_dimmed(g->R, g->G, g->B, 0.3f, hR, hG, hB);
  }

  if (x >= f->box2_x && x <= f->box2_x + f->ev_w) {
    const float fill = f->fill;
    /* The ticks come first: at the middle the 0.5 tick hides the centre line. */
    if (ks_fabs(uv_y - 0.0f) < 0.006f || ks_fabs(uv_y - 0.25f) < 0.006f ||
        ks_fabs(uv_y - 0.5f) < 0.006f || ks_fabs(uv_y - 0.75f) < 0.006f ||
        ks_fabs(uv_y - 1.0f) < 0.006f)
      return ks_hud_grey(0.8f, hR, hG, hB);
    if (ks_fabs(uv_y - 0.5f) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
    if ((p->p_Exp > 0.0f && uv_y > 0.5f && uv_y < fill) || (p->p_Exp < 0.0f && uv_y > fill && uv_y < 0.5f))
      return ks_hud_grey(0.6f, hR, hG, hB);
    return ks_hud_grey(0.15f, hR, hG, hB);
  }

  if (x >= f->box3_x && x <= f->box3_x + f->cv_w) {
    const float uv_x = (float)(x - f->box3_x) / (float)f->cv_w;
    const float h_cont =
        elem_contrast(elem_exposure(ks_max(uv_x, 0.001f), p->p_Exp), f->safe_piv, p->p_Contrast);
    const float v_knee = ks_tanh_knee_or_none(uv_x + f->sv_k * uv_x, f->p_v, f->ran);
    if (ks_fabs(uv_y - h_cont) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_fabs(uv_y - v_knee) < 0.012f) return ks_hud_rgb(0.0f, 0.8f, 1.0f, hR, hG, hB);
    return ks_hud_dimmed(g->R, g->G, g->B, 0.25f, hR, hG, hB);
  }
  return 0;
}

KS_FUNC void elements_pixel(int x, int y, float R, float G, float B, float A, const KestraneElementsParams* p,
                            const ElementsFrame* f, float* outR, float* outG, float* outB, float* outA) {
  ElementsGrade g;
  elem_grade_in(R, G, B, p, f, &g);
  *outA = A;
  if (elem_hud(x, y, &g, p, f, outR, outG, outB)) return;
  ks_out_clamp01(g.R, g.G, g.B, outR, outG, outB);
}

KS_ENGINE(kestrane_elements_transform, KestraneElementsKernelBuffers, KestraneElementsKernelFunc, ELEMENTS_PARAMS,
          KestraneElementsParams, ElementsFrame, elements_frame, elements_pixel, ELEMENTS_PATHS)

#endif
