/* Locals secondary-correction engine and its five-panel HUD: one text for the CPU,
 * CUDA and OpenCL. */
#ifndef KESTRANE_LOCALS_ENGINE_H
#define KESTRANE_LOCALS_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define LOC_ENG_VEC 0
#define LOC_ENG_STAIN 1
#define LOC_ENG_SUB 2

/* Parameter fields in record and kernel-argument order: the HUD size comes ahead of
 * the HUD switch, unlike the page. */
#define LOCALS_PARAMS(X)                                                                     \
  X(int, engine) X(float, sourceHue) X(float, sourceSat) X(float, sourceBright)             \
  X(float, zoneRange) X(float, zoneSoft) X(float, pushHue) X(float, pushSat)                \
  X(float, density) X(float, exposure) X(int, lumaComp) X(int, sync) X(int, invert)         \
  X(int, showMask) X(float, shadowGate) X(float, highlightGate) X(float, gateSoft)          \
  X(float, hudSize) X(int, showHUD) X(float, mix)

typedef struct {
  LOCALS_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneLocalsParams;

/* The kernel source's name for the shared quintic; the gates are ks_gate_mask. */
KS_FUNC float q_sm_l(float low, float high, float v) { return ks_quintic_smooth(low, high, v); }

KS_FUNC void locals_dye_from_hue(float H, float* r, float* g, float* b) { ks_dye_from_hue(H, r, g, b); }

/* Path of the pixel loop: the dye engine, or the mask view, which ends every pixel
 * before the correction. Engine values other than 1 and 2 run Vector Additive. */
#define LOC_PATH_MASK 3
#define LOCALS_PATHS 4

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path;
  KsHudBox hud;
  int invert, lumaComp;
  float tR, tL, tB;             /* selection target: chroma against luma, luma, chroma */
  float range, soft;
  float dvR, dvG, dvB; /* p_c S_p - s_c S_s */
  float stR, stG, stB; /* Durallix Stain's total before the strength */
  float dpR, dpG, dpB; /* D p_c */
  float d04, ev12;
  /* HUD geometry: panel tops and sizes in the flipped row p_Y, columns in x. */
  int H, by, bh, bar_w, sl_x, ev_x, gx, gate_w;
  float t_sc, r_rad, cy, cx1, cx2, fbh, fgate_w;
  float sdx, sdy, ring; /* source dot and its range ring */
  float pdx, pdy;       /* push dot */
} LocalsFrame;

KS_FUNC void locals_frame(const KestraneLocalsParams* p, int W, int H, LocalsFrame* f) {
  const int eng = ks_choice(p->engine, 3, LOC_ENG_VEC);
  f->path = p->showMask ? LOC_PATH_MASK : eng;
  f->invert = p->invert ? 1 : 0;
  f->lumaComp = p->lumaComp ? 1 : 0;

  /* Push hue and saturation (act_PH, act_PS). */
  const float act_PH = p->sync ? p->sourceHue : p->sourceHue + p->pushHue;
  const float act_PS = p->sync ? p->sourceSat : p->sourceSat * p->pushSat;
  float sR, sG, sB, pR, pG, pB; /* source and push dyes */
  locals_dye_from_hue(p->sourceHue, &sR, &sG, &sB);
  locals_dye_from_hue(act_PH, &pR, &pG, &pB);

  ks_dye_chroma(sR, sG, sB, p->sourceSat, 1.0f, &f->tR, &f->tB);
  f->tL = p->sourceBright;
  f->range = p->zoneRange * 0.45f;
  f->soft = ks_max(p->zoneSoft, 0.01f);

  f->dvR = pR * act_PS - sR * p->sourceSat;
  f->dvG = pG * act_PS - sG * p->sourceSat;
  f->dvB = pB * act_PS - sB * p->sourceSat;
  f->dpR = p->density * pR;
  f->dpG = p->density * pG;
  f->dpB = p->density * pB;
  f->stR = ((1.0f - pR) * act_PS - (1.0f - sR) * p->sourceSat) * 0.45f + f->dpR;
  f->stG = ((1.0f - pG) * act_PS - (1.0f - sG) * p->sourceSat) * 0.45f + f->dpG;
  f->stB = ((1.0f - pB) * act_PS - (1.0f - sB) * p->sourceSat) * 0.45f + f->dpB;
  f->d04 = p->density * 0.4f;
  f->ev12 = p->exposure * 0.12f;

  /* HUD: a row of five panels along the bottom-right corner. The bars, gaps and
   * margin scale with the width only, the wheels and the gate box with the HUD size. */
  const float b_sc = (float)W / 1920.0f;
  const float t_sc = b_sc * p->hudSize;
  const int bh = ks_to_int(160.0f * t_sc);
  const int m_g = (int)(40.0f * b_sc);
  const int gap_i = (int)(30.0f * b_sc);
  const int bar_w = (int)(35.0f * b_sc);
  const int gate_w = ks_to_int(220.0f * t_sc);
  const int total = 2 * bh + 4 * gap_i + 2 * bar_w + gate_w;
  const int start_x = W - total - m_g;
  const int by = H - bh - m_g;
  /* The radius stays a float: a half-pixel centre moves the panels right of it. */
  const float r_rad = (float)bh / 2.0f;
  f->H = H;
  f->by = by;
  f->bh = bh;
  f->bar_w = bar_w;
  f->t_sc = t_sc;
  f->r_rad = r_rad;
  f->fbh = (float)bh;
  f->cy = (float)by + r_rad;
  f->cx1 = (float)start_x + r_rad;
  f->sl_x = start_x + bh + gap_i;
  f->cx2 = (float)(f->sl_x + bar_w + gap_i) + r_rad;
  f->ev_x = ks_to_int(f->cx2 + r_rad) + gap_i;
  f->gx = f->ev_x + bar_w + gap_i;
  f->gate_w = gate_w;
  f->fgate_w = (float)gate_w;

  f->ring = p->zoneRange * r_rad * 0.5f;

  /* Every pixel a panel may claim lies in columns start_x to gx + gate_w and rows
   * by to by + bh (p_Y); the HUD draws nothing outside this box. */
  ks_hud_box(&f->hud, (p->showHUD && !p->showMask && W > 800) ? 1 : 0, start_x, f->gx + gate_w, by, by + bh, H);

  /* The wheels' dots only with the HUD on: the GPU kernels run this part for every
   * pixel. */
  f->sdx = 0.0f;
  f->sdy = 0.0f;
  f->pdx = 0.0f;
  f->pdy = 0.0f;
  if (f->hud.on) {
    const float a_s = KS_WHEEL_HUE0 - (p->sourceHue / 6.0f) * 6.2832f;
    f->sdx = ks_cos(a_s) * r_rad * p->sourceSat;
    f->sdy = ks_sin(a_s) * r_rad * p->sourceSat;
    const float a_p = KS_WHEEL_HUE0 - (act_PH / 6.0f) * 6.28318f;
    const float pdist = p->sync ? p->sourceSat * r_rad : act_PS * 0.5f * r_rad;
    f->pdx = ks_cos(a_p) * pdist;
    f->pdy = ks_sin(a_p) * pdist;
  }
}

/* Within 2.5 t_sc of one of the six hue markers of a wheel (marker i: hue i). The
 * markers sit 0.9 r_rad from the centre, so a pixel farther than 2.5 t_sc from that
 * circle (give or take a pixel and a millionth of the radius for rounding) is near
 * none of them: their twelve angles are worked out only for the pixels of that thin
 * ring, not in the frame, which the GPU kernels compute for every pixel. */
KS_FUNC int locals_on_marker(float dx, float dy, const LocalsFrame* f) {
  const float reach = 2.5f * f->t_sc + 1.0f + ks_fabs(f->r_rad) * 0.000001f;
  if (ks_fabs(ks_sqrt(dx * dx + dy * dy) - 0.9f * f->r_rad) > reach) return 0;
  int hit = 0;
  for (int i = 0; i < 6; ++i) {
    const float a = KS_WHEEL_HUE0 - (float)i * 1.0472f;
    const float mx = dx - ks_cos(a) * 0.9f * f->r_rad;
    const float my = dy - ks_sin(a) * 0.9f * f->r_rad;
    if (ks_sqrt(mx * mx + my * my) < 2.5f * f->t_sc) hit = 1;
  }
  return hit;
}

/* HUD, left to right: source wheel, source-luma bar, push wheel, exposure bar, gate
 * box. Returns 1 and sets the colour for pixels a panel claims; those are not clamped. */
KS_FUNC int locals_hud(int x, int y, float L, float oR, float oG, float oB, const KestraneLocalsParams* p,
                       const LocalsFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  if (x < f->hud.x0 || x >= f->hud.x1 || y < f->hud.y0 || y >= f->hud.y1) return 0;
  const int pY = f->H - 1 - y;
  const float dy = f->cy - (float)pY;
  const float rr = f->r_rad * f->r_rad;
  /* The box holds exactly the panels' rows: 1 at the top row, 0 at the bottom. */
  const float uy = 1.0f - (float)(pY - f->by) / f->fbh;

  /* Source wheel. */
  float dx = (float)x - f->cx1;
  if (dx * dx + dy * dy < rr) {
    const float d_t = ks_hypot(dx - f->sdx, dy - f->sdy);
    if (d_t < 3.5f * f->t_sc) return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_fabs(d_t - f->ring) < 1.2f * f->t_sc) return ks_hud_grey(0.6f, hR, hG, hB);
    if (locals_on_marker(dx, dy, f)) return ks_hud_grey(0.3f, hR, hG, hB);
    return ks_hud_dimmed(oR, oG, oB, 0.2f, hR, hG, hB);
  }
  /* Source-luma bar. */
  if (x >= f->sl_x && x <= f->sl_x + f->bar_w) {
    if (ks_fabs(uy - p->sourceBright) < 0.02f) return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_fabs(uy - L) < 0.01f) return ks_hud_grey(0.4f, hR, hG, hB);
    return ks_hud_grey(0.05f, hR, hG, hB);
  }
  /* Push wheel. */
  dx = (float)x - f->cx2;
  if (dx * dx + dy * dy < rr) {
    if (ks_hypot(dx - f->pdx, dy - f->pdy) < 3.5f * f->t_sc) return ks_hud_rgb(1.0f, 0.2f, 0.2f, hR, hG, hB);
    if (locals_on_marker(dx, dy, f)) return ks_hud_grey(0.3f, hR, hG, hB);
    return ks_hud_dimmed(oR, oG, oB, 0.2f, hR, hG, hB);
  }
  /* Exposure bar: -2 EV at the bottom, +2 EV at the top. */
  if (x >= f->ev_x && x <= f->ev_x + f->bar_w) {
    if (ks_fabs(uy - 0.25f) < 0.01f || ks_fabs(uy - 0.75f) < 0.01f) return ks_hud_grey(0.5f, hR, hG, hB);
    if (ks_fabs(uy - 0.5f) < 0.015f) return ks_hud_grey(0.8f, hR, hG, hB);
    if (ks_fabs(uy - (p->exposure / 4.0f + 0.5f)) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
    return ks_hud_grey(0.1f, hR, hG, hB);
  }
  /* Gate box: the luminance gate over luma. */
  if (x >= f->gx && x <= f->gx + f->gate_w) {
    const float nx = (float)(x - f->gx) / f->fgate_w;
    const float g = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSoft, nx);
    if (ks_fabs(uy - g) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_fabs(nx - L) < 0.006f) return ks_hud_grey(0.4f, hR, hG, hB);
    return ks_hud_dimmed(oR, oG, oB, 0.3f, hR, hG, hB);
  }
  return 0;
}

/* Luma compensation's divisor. Where the dye engine leaves every channel at or above
 * zero it is the dyed luma (floored at 1e-6), as before; where it drives a channel
 * below zero, that channel, which the clamp will drop, no longer cancels the others:
 * the divisor is the luma of the channels that remain, so the compensated pixel keeps
 * the exposed luma instead of a gain that explodes into a clipped primary. */
KS_FUNC float locals_comp_luma(float dR, float dG, float dB) {
  return ks_max(ks_trinity_luma(ks_max(dR, 0.0f), ks_max(dG, 0.0f), ks_max(dB, 0.0f)), 0.000001f);
}

KS_FUNC void locals_pixel(int x, int y, float R, float G, float B, float A, const KestraneLocalsParams* p,
                          const LocalsFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const float L = ks_max(ks_trinity_luma(R, G, B), 0.000001f);

  /* Distance in (R - L, L, B - L) to the target colour, then a smoothstep falloff. */
  const float eR = (R - L) - f->tR;
  const float eL = L - f->tL;
  const float eB = (B - L) - f->tB;
  const float dist = ks_sqrt(eR * eR + eL * eL + eB * eB);
  const float pull = ks_zone_pull(dist, f->range, f->soft);
  const float gate = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSoft, L);
  const float final_pull = (f->invert ? 1.0f - pull : pull) * gate;

  *outA = A;
  if (f->path == LOC_PATH_MASK) {
    *outR = final_pull; *outG = final_pull; *outB = final_pull;
    return;
  }

  float resR = R, resG = G, resB = B;
  if (final_pull > 0.0001f) {
    /* Shadow lock: full strength from L = 0.15 up. */
    const float b_lock = ks_pow(ks_min(L / 0.15f, 1.0f), 0.5f);
    const float eff = final_pull * b_lock;
    /* Local exposure in a gamma-2.4 domain. */
    const float y_exp = ks_exposure24(L, f->ev12 * eff);
    const float k = y_exp / L;
    float dR = R * k, dG = G * k, dB = B * k;
    if (f->path == LOC_ENG_STAIN) {
      dR = dR * (1.0f - f->stR * eff);
      dG = dG * (1.0f - f->stG * eff);
      dB = dB * (1.0f - f->stB * eff);
    } else if (f->path == LOC_ENG_SUB) {
      dR = 1.0f - ks_clamp((1.0f - dR) + f->dvR * eff * 0.45f + f->dpR * eff * 0.4f, 0.0f, 1.0f);
      dG = 1.0f - ks_clamp((1.0f - dG) + f->dvG * eff * 0.45f + f->dpG * eff * 0.4f, 0.0f, 1.0f);
      dB = 1.0f - ks_clamp((1.0f - dB) + f->dvB * eff * 0.45f + f->dpB * eff * 0.4f, 0.0f, 1.0f);
    } else {
      const float thin = 1.0f - f->d04 * eff;
      dR = (dR + f->dvR * eff * 0.45f) * thin;
      dG = (dG + f->dvG * eff * 0.45f) * thin;
      dB = (dB + f->dvB * eff * 0.45f) * thin;
    }
    const float dl = locals_comp_luma(dR, dG, dB);
    resR = f->lumaComp ? dR * y_exp / dl : dR;
    resG = f->lumaComp ? dG * y_exp / dl : dG;
    resB = f->lumaComp ? dB * y_exp / dl : dB;
  }
  resR = ks_clamp(resR, 0.0f, 1.0f);
  resG = ks_clamp(resG, 0.0f, 1.0f);
  resB = ks_clamp(resB, 0.0f, 1.0f);
  const float oR = ks_mix(R, resR, p->mix);
  const float oG = ks_mix(G, resG, p->mix);
  const float oB = ks_mix(B, resB, p->mix);

  if (locals_hud(x, y, L, oR, oG, oB, p, f, outR, outG, outB)) return;
  ks_out_clamp01(oR, oG, oB, outR, outG, outB);
}

KS_ENGINE(kestrane_locals_transform, KestraneLocalsKernelBuffers, KestraneLocalsKernelFunc, LOCALS_PARAMS,
          KestraneLocalsParams, LocalsFrame, locals_frame, locals_pixel, LOCALS_PATHS)

#endif
