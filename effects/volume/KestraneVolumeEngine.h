/* Volume saturation engine and its three-panel HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_VOLUME_ENGINE_H
#define KESTRANE_VOLUME_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define VOL_ENG_RADIAL 0
#define VOL_ENG_VOLUME 1
#define VOL_ENG_AETHER 2
#define VOL_CS_709 0
#define VOL_CS_2020 1
#define VOL_CS_DWG 2
#define VOL_CS_LOGC3 3
#define VOL_CS_LOGC4 4

/* Parameter fields in record and kernel-argument order: the HUD size comes ahead of
 * the HUD switch, unlike the page. The shared kernel entry copies each argument into
 * the record field of the same name, so the arguments carry the field names. */
#define VOLUME_PARAMS(X)                                                                   \
  X(int, engine) X(int, gamut) X(float, chromGain) X(float, edgeKnee) X(float, hueWidth)  \
  X(float, hueTarget) X(float, hueSoft) X(float, spindle) X(float, hiVol) X(float, loDens) \
  X(float, slope) X(float, volPivot) X(float, shadowGate) X(float, highlightGate)         \
  X(float, gateSmoothness) X(float, mix) X(float, hudSize) X(int, hudOnOff)

/* No trailing width and height: the engine takes them as its first two arguments. */
typedef struct {
  VOLUME_PARAMS(KS_FIELD)
} KestraneVolumeParams;

/* Chroma gain scale of the wide log encodings. */
KS_FUNC float vol_gamut_scale(int gamut) {
  if (gamut == VOL_CS_DWG) return 2.8f;
  if (gamut == VOL_CS_LOGC4) return 3.2f;
  return 1.0f;
}

/* Hexcone hue, 0 red, 2 green, 4 blue, up to 6; a grey pixel has hue 0. */
KS_FUNC float vol_get_hue(float r, float g, float b) {
  const float mx = ks_max(r, ks_max(g, b));
  const float mn = ks_min(r, ks_min(g, b));
  return ks_hexcone_hue(r, g, b, mx, ks_max(mx - mn, 1e-10f));
}

/* Saturation knee: linear up to the pivot, then a tanh roll-off towards 1. The
 * library tanh saturates at 1 for any large argument, so the knee stays finite. */
KS_FUNC float vol_sat_knee(float s, float piv) {
  return ks_tanh_knee(s, piv, 1.0f - piv);
}

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* the engine: 0 Radial, 1 Volume, 2 AETHER */
  KsHudBox hud;
  float g_scale, log_p;
  float gain_k;         /* chroma gain of the working space, before the spindle */
  float keep_spindle;
  float piv;            /* saturation knee start */
  float t_h;            /* target hue on the hexcone circle */
  float half_w, soft_w; /* hue window: full up to half_w, gone at soft_w */
  float slope_ok;       /* 1 when the density slope is positive (see ks_pow_nonneg_if) */
  /* HUD: gate box, compression box and hue circle, rows counted upward */
  int H, bh, bys, bw, gx, sx;
  float c_rad, ccx, ccy, target_ang, hue_arc;
} VolumeFrame;
#define VOLUME_PATHS 3

KS_FUNC void volume_frame(const KestraneVolumeParams* p, int W, int H, VolumeFrame* f) {
  f->path = ks_choice(p->engine, 3, VOL_ENG_RADIAL);
  f->g_scale = vol_gamut_scale(p->gamut);
  f->log_p = ks_log_pivot(p->gamut);
  f->gain_k = p->chromGain * 0.5f * f->g_scale;
  f->keep_spindle = 1.0f - p->spindle;
  f->piv = ks_min(p->edgeKnee, 0.95f);
  const float t_h = 3.0f - p->hueTarget;
  f->t_h = t_h - 6.0f * ks_floor(t_h / 6.0f);
  f->half_w = p->hueWidth * 0.5f;
  f->soft_w = f->half_w + p->hueSoft;
  f->slope_ok = ks_pow_nonneg_ok(p->slope);

  const float bsc = (float)W / 1920.0f;
  const float tsc = bsc * p->hudSize;
  f->H = H;
  f->bh = ks_to_int(150.0f * tsc);
  const int mg = (int)(60.0f * bsc); /* the margin ignores the HUD size */
  f->bys = H - mg - f->bh;
  f->bw = ks_to_int(220.0f * tsc);
  const int gap = ks_to_int(25.0f * tsc);
  f->gx = W - mg - f->bw;
  f->sx = f->gx - gap - f->bw;
  const int cx_pos = f->sx - gap - f->bh;
  f->c_rad = (float)f->bh * 0.5f;
  f->ccx = (float)cx_pos + f->c_rad;
  f->ccy = (float)f->bys + f->c_rad;
  f->target_ang = -2.0944f + ((p->hueTarget - 3.0f) / 6.0f) * 6.2831f;
  f->hue_arc = (p->hueWidth / 6.0f) * 3.1415f;

  /* The box around the three panels, which share their rows; two pixels to spare
   * around the circle for rounding. A circle beyond any frame takes every column. */
  f->hud.on = (p->hudOnOff > 0 && W > 800) ? 1 : 0;
  f->hud.y0 = H - 1 - (f->bys + f->bh);
  f->hud.y1 = f->hud.y0 + (f->bh < 0 ? -1 : f->bh) + 1;
  const float rr = ks_fabs(f->c_rad);
  if (rr < 1048576.0f && ks_fabs(f->ccx) < 4194304.0f) {
    f->hud.x0 = ks_min_i(ks_min_i(f->gx, f->sx), (int)ks_floor(f->ccx - rr) - 2);
    f->hud.x1 = ks_max_i(ks_max_i(f->gx, f->sx) + f->bw + 1, (int)ks_floor(f->ccx + rr) + 3);
  } else {
    f->hud.x0 = -16777216;
    f->hud.x1 = 16777216;
  }
}

/* HUD, right to left: gate box, saturation-compression box, hue circle. Returns 1
 * and sets the colour for pixels a panel claims; those are not clamped. */
KS_FUNC int vol_hud(int x, int y, float fR, float fG, float fB, const KestraneVolumeParams* p,
                    const VolumeFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int bh = f->bh, bys = f->bys, bw = f->bw, gx = f->gx, sx = f->sx;
  const int pY = f->H - 1 - y;
  if (pY < bys || pY > bys + bh) return 0;

  float k, nx, ny;
  if (ks_hud_panel(x, pY, gx, bys, bw, bh, (float)bw, (float)bh, &nx, &ny)) {
    const float sc_v = nx < p->shadowGate ? 1.0f - ks_quintic_smooth(0.0f, p->shadowGate, nx) : 0.0f;
    const float hc_v = nx > p->highlightGate ? ks_quintic_smooth(p->highlightGate, 1.0f, nx) : 0.0f;
    if (ks_fabs(ny - sc_v) < 0.02f || ks_fabs(ny - hc_v) < 0.02f) return ks_hud_grey(0.9f, hR, hG, hB);
    k = 0.4f;
  } else if (ks_hud_panel(x, pY, sx, bys, bw, bh, (float)bw, (float)bh, &nx, &ny)) {
    const float curve = vol_sat_knee(nx, f->piv);
    if (ks_fabs(ny - curve) < 0.02f) return ks_hud_grey(1.0f, hR, hG, hB);
    k = 0.4f;
  } else {
    const float c_rad = f->c_rad;
    const float dx = (float)x - f->ccx;
    const float dy = (float)pY - f->ccy;
    if (!(dx * dx + dy * dy < c_rad * c_rad)) return 0;
    float df = ks_fabs(ks_atan2(dy, dx) - f->target_ang);
    df = df - 6.2831f * ks_floor((df + 3.1415f) / 6.2831f);
    if (ks_fabs(df) < 0.04f) return ks_hud_grey(1.0f, hR, hG, hB);
    k = ks_fabs(df) < f->hue_arc ? 0.3f : 0.6f; /* the selected hues darker */
  }
  return ks_hud_dimmed(fR, fG, fB, k, hR, hG, hB);
}

KS_FUNC void volume_pixel(int x, int y, float r, float g, float b, float a, const KestraneVolumeParams* p,
                          const VolumeFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const float g_scale = f->g_scale;
  const float r_lum = ks_max(ks_trinity_luma(r, g, b), 0.00001f);
  const float n_lum = ks_norm_luma(r_lum, f->log_p);

  const float hue = vol_get_hue(r, g, b);
  const float csat = ks_saturation(r, g, b);

  const float hi_w = n_lum * n_lum;
  const float lo_w = (1.0f - n_lum) * (1.0f - n_lum);

  /* Spindle 1: uniform gain; towards 0 the gain grows into the shadows. */
  const float dark = 1.0f - ks_clamp(n_lum, 0.0f, 0.999f);
  const float inertia = dark * dark + 0.001f;
  float gain_mod = f->gain_k * (p->spindle + f->keep_spindle * inertia);
  if (f->path == VOL_ENG_VOLUME) {
    const float dv = n_lum - p->volPivot;
    gain_mod *= ks_exp(-(dv * dv) / 0.15f);
  } else if (f->path == VOL_ENG_AETHER) {
    /* Log spaces clamp their darkest pixels to 0: see ks_pow_nonneg. */
    gain_mod *= ks_pow_nonneg(n_lum, KS_INV_PHI);
  }
  gain_mod += p->hiVol * hi_w * g_scale;

  const float tsat = csat + gain_mod * csat;
  const float compsat = vol_sat_knee(tsat, f->piv);

  /* Hue window around the target, measured on the hexcone circle. */
  const float h_dist = ks_hue_dist(hue, f->t_h, 6.0f);
  const float mask = (1.0f - ks_quintic_smooth(f->half_w, f->soft_w, h_dist)) *
                     ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, n_lum);

  const float ratio = csat > 0.001f ? compsat / csat : 1.0f;
  const float final_ratio = ks_max((1.0f - mask) + ratio * mask, 0.0f);
  float oR = ks_mix(r_lum, r, final_ratio);
  float oG = ks_mix(r_lum, g, final_ratio);
  float oB = ks_mix(r_lum, b, final_ratio);

  /* Subtractive density: saturated shadows darken. */
  /* Every grey pixel has a zero saturation here. */
  const float d_slope = ks_pow_nonneg_if(ks_max(compsat, 0.0f), p->slope, f->slope_ok);
  const float d_str = p->loDens * lo_w * g_scale * mask * d_slope;
  const float d_div = 1.0f / (1.0f + (1.5f * d_str + 0.000001f));
  oR *= d_div;
  oG *= d_div;
  oB *= d_div;

  oR = ks_highlight_cushion(oR, 0.97f, 0.03f);
  oG = ks_highlight_cushion(oG, 0.97f, 0.03f);
  oB = ks_highlight_cushion(oB, 0.97f, 0.03f);

  const float fR = ks_mix(r, oR, p->mix);
  const float fG = ks_mix(g, oG, p->mix);
  const float fB = ks_mix(b, oB, p->mix);

  *outA = a;
  if (vol_hud(x, y, fR, fG, fB, p, f, outR, outG, outB)) return;
  ks_out_clamp01(fR, fG, fB, outR, outG, outB);
}

KS_ENGINE_WH(kestrane_volume_transform, KestraneVolumeKernelBuffers, KestraneVolumeKernel, VOLUME_PARAMS,
             KestraneVolumeParams, VolumeFrame, volume_frame, volume_pixel, VOLUME_PATHS)

#endif
