/* Zone chromatic pull and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_ZONE_ENGINE_H
#define KESTRANE_ZONE_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define ENG_VEC 0
#define ENG_SUB 1
#define ENG_LUM 2
#define ENG_EXP 3
#define ZONE_SPACE_709 0
#define ZONE_SPACE_2020 1
#define ZONE_SPACE_DWG 2

/* Parameter fields in record and kernel-argument order: the HUD size comes ahead of
 * the HUD switch, the reverse of the page. The kernels call masterStrength p_Ink. */
#define ZONE_PARAMS(X)                                                                  \
  X(int, engine) X(int, gamut) X(float, targetHue) X(float, targetSat)                 \
  X(float, zoneRange) X(float, zoneSoftness) X(float, dyeDensity) X(float, shadowGate) \
  X(float, highlightGate) X(float, gateSmoothness) X(float, masterStrength)            \
  X(float, hudSize) X(int, hudOnOff)

typedef struct {
  ZONE_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneZoneParams;

/* Engine values other than 0, 1 and 2 run Exponential Satin. */
KS_FUNC int zone_engine(int engine) {
  return (engine == ENG_VEC || engine == ENG_SUB || engine == ENG_LUM) ? engine : ENG_EXP;
}

/* Gamut multiplier: colour spaces other than Rec.709 and Rec.2020 scale as DWG. */
KS_FUNC float zone_gamut_scale(int gamut) {
  if (gamut == ZONE_SPACE_709) return 1.0f;
  if (gamut == ZONE_SPACE_2020) return 1.8f;
  return 2.5f;
}

KS_FUNC float zone_quintic(float low, float high, float v) { return ks_quintic_smooth(low, high, v); }

KS_FUNC void zone_dye_from_hue(float H, float* r, float* g, float* b) { ks_dye_from_hue(H, r, g, b); }

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* the engine */
  KsHudBox hud;
  float dyeR, dyeG, dyeB; /* target dye */
  float t_u, t_v;         /* target chroma (R - L, B - L) */
  float g_m, e_range, soft_den;
  /* HUD: gate box, circle, markers, target and its rings */
  int H, box_x, bw, bh, by_s;
  float fbw, fbh, cx, cy, r, t_sc;
  float mkx[6], mky[6];
  float tx, ty, range_r, soft_r;
} ZoneFrame;
#define ZONE_PATHS 4

KS_FUNC void zone_frame(const KestraneZoneParams* p, int W, int H, ZoneFrame* f) {
  f->path = zone_engine(p->engine);
  f->g_m = zone_gamut_scale(p->gamut);
  zone_dye_from_hue(p->targetHue, &f->dyeR, &f->dyeG, &f->dyeB);
  const float t_luma = ks_trinity_luma(f->dyeR, f->dyeG, f->dyeB);
  f->t_u = (f->dyeR - t_luma) * p->targetSat * f->g_m;
  f->t_v = (f->dyeB - t_luma) * p->targetSat * f->g_m;
  f->e_range = p->zoneRange * 0.45f * f->g_m;
  f->soft_den = ks_max(p->zoneSoftness * f->g_m, 0.01f);

  const float b_sc = (float)W / 1920.0f;
  const float t_sc = b_sc * p->hudSize;
  const int m_g = ks_to_int(60.0f * b_sc);
  f->bh = ks_to_int(150.0f * t_sc);
  f->bw = ks_to_int(220.0f * t_sc);
  f->by_s = H - m_g - f->bh;
  f->box_x = W - m_g - f->bw;
  const int circ_x = f->box_x - ks_to_int(30.0f * t_sc) - f->bh;
  f->H = H;
  f->fbw = (float)f->bw;
  f->fbh = (float)f->bh;
  f->t_sc = t_sc;
  f->r = f->fbh / 2.0f;
  f->cx = (float)circ_x + f->fbh / 2.0f;
  f->cy = (float)f->by_s + f->fbh / 2.0f;
  /* Hue 0 of the 0-6 scale sits at 300 degrees, counting counter-clockwise. */
  const float rot_off = 1.5708f + 0.5236f + 3.14159f;
  for (int i = 0; i < 6; ++i) {
    const float a = rot_off - (float)i * 1.047197f;
    f->mkx[i] = ks_cos(a) * 0.9f * f->r;
    f->mky[i] = ks_sin(a) * 0.9f * f->r;
  }
  const float t = rot_off - (p->targetHue / 6.0f) * 6.283185f;
  f->tx = ks_cos(t) * f->r * p->targetSat;
  f->ty = ks_sin(t) * f->r * p->targetSat;
  f->range_r = p->zoneRange * f->r;
  f->soft_r = p->zoneRange * f->r + p->zoneSoftness * 40.0f * t_sc;

  f->hud.on = (p->hudOnOff && W > 800) ? 1 : 0;
  /* Box and circle share their rows; the circle lies left of the box. */
  f->hud.x0 = circ_x;
  f->hud.x1 = f->box_x + f->bw + 1;
  f->hud.y0 = H - 1 - (f->by_s + f->bh);
  f->hud.y1 = H - f->by_s;
}

/* HUD: gate box (curve, luma marks) in the bottom-right corner and, to its left, the
 * chroma circle with six hue markers, the target and the range and softness rings
 * around it. Returns 1 and sets the colour for HUD pixels. */
KS_FUNC int zone_hud(int x, int y, float L, float oR, float oG, float oB, const KestraneZoneParams* p,
                     const ZoneFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int yf = f->H - 1 - y;
  if (x >= f->box_x && x <= f->box_x + f->bw && yf >= f->by_s && yf <= f->by_s + f->bh) {
    const float nx = (float)(x - f->box_x) / f->fbw;
    const float ny = (float)(f->by_s + f->bh - yf) / f->fbh;
    const float g = zone_quintic(p->shadowGate - p->gateSmoothness, p->shadowGate + p->gateSmoothness, nx) *
                    (1.0f - zone_quintic(p->highlightGate - p->gateSmoothness,
                                         p->highlightGate + p->gateSmoothness, nx));
    if (ks_fabs(ny - g) < 0.012f) {
      *hR = 1.0f; *hG = 1.0f; *hB = 1.0f;
    } else if (ks_fabs(nx - L) < 0.006f) {
      *hR = 0.4f; *hG = 0.4f; *hB = 0.4f;
    } else {
      *hR = ks_hud_dim(oR, 0.4f); *hG = ks_hud_dim(oG, 0.4f); *hB = ks_hud_dim(oB, 0.4f);
    }
    return 1;
  }

  const float hdx = (float)x - f->cx;
  const float hdy = f->cy - (float)yf;
  const float d2 = hdx * hdx + hdy * hdy;
  if (!(d2 < f->r * f->r)) return 0;
  int grey = ks_fabs(ks_sqrt(d2) - f->r) < 1.5f * f->t_sc;
  for (int i = 0; i < 6; ++i) {
    const float mx = hdx - f->mkx[i];
    const float my = hdy - f->mky[i];
    grey = grey || ks_sqrt(mx * mx + my * my) < 2.5f * f->t_sc;
  }
  const float zx = hdx - f->tx;
  const float zy = hdy - f->ty;
  const float z_d = ks_sqrt(zx * zx + zy * zy);
  if (grey) {
    *hR = 0.4f; *hG = 0.4f; *hB = 0.4f;
  } else if (z_d < 3.0f * f->t_sc) {
    *hR = 1.0f; *hG = 1.0f; *hB = 1.0f;
  } else if (ks_fabs(z_d - f->range_r) < 1.2f * f->t_sc) {
    *hR = 0.8f; *hG = 0.8f; *hB = 0.8f;
  } else if (ks_fabs(z_d - f->soft_r) < 1.0f * f->t_sc) {
    *hR = 0.3f; *hG = 0.3f; *hB = 0.3f;
  } else {
    *hR = ks_hud_dim(oR, 0.4f); *hG = ks_hud_dim(oG, 0.4f); *hB = ks_hud_dim(oB, 0.4f);
  }
  return 1;
}

KS_FUNC void zone_pixel(int x, int y, float R, float G, float B, float A, const KestraneZoneParams* p,
                        const ZoneFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const int eng = f->path;
  const float L = ks_max(ks_trinity_luma(R, G, B), 0.00001f);
  const float gate = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, L);

  /* Distance of the pixel's chroma from the target's, and the pull inside the zone. */
  const float u = R - L;
  const float v = B - L;
  const float du = u - f->t_u;
  const float dv = v - f->t_v;
  const float dist = ks_sqrt(du * du + dv * dv + 1e-10f);
  const float pz = 1.0f - ks_clamp((dist - f->e_range) / f->soft_den, 0.0f, 1.0f);
  const float pull = dist <= f->e_range ? 1.0f : pz * pz * (3.0f - 2.0f * pz);

  float fR, fG, fB;
  if (eng == ENG_VEC) {
    /* Move the chroma toward the target; green keeps the Trinity luma. */
    const float nu = u + (f->t_u - u) * pull;
    const float nv = v + (f->t_v - v) * pull;
    fR = L + nu;
    fB = L + nv;
    fG = (L - (0.236f * fR + 0.146f * fB)) / ks_max(0.618f, 0.00001f);
    const float d_scale = 1.0f / (1.0f + ks_sqrt(nu * nu + nv * nv) * p->dyeDensity * 1.5f);
    fR = fR * d_scale;
    fG = fG * d_scale;
    fB = fB * d_scale;
  } else if (eng == ENG_SUB) {
    const float scale = p->targetSat * pull * (1.0f + p->dyeDensity);
    fR = R - f->dyeR * scale * (1.0f - ks_min(R, 1.0f));
    fG = G - f->dyeG * scale * (1.0f - ks_min(G, 1.0f));
    fB = B - f->dyeB * scale * (1.0f - ks_min(B, 1.0f));
  } else if (eng == ENG_LUM) {
    /* The target chroma at this pixel's luma, renormalised to that luma. */
    const float sR = L + f->t_u;
    const float sB = L + f->t_v;
    const float sG = (L - (0.236f * sR + 0.146f * sB)) / ks_max(0.618f, 0.00001f);
    const float n = ks_max(ks_trinity_luma(sR, sG, sB), 0.00001f);
    const float ratio = L / n;
    fR = R + (sR * ratio - R) * pull;
    fG = G + (sG * ratio - G) * pull;
    fB = B + (sB * ratio - B) * pull;
    const float d_scale = 1.0f / (1.0f + dist * p->dyeDensity * 1.5f * pull);
    fR = fR * d_scale;
    fG = fG * d_scale;
    fB = fB * d_scale;
  } else {
    const float w = pull * p->targetSat * f->g_m;
    fR = R * ks_exp(-(f->dyeR * w * p->dyeDensity));
    fG = G * ks_exp(-(f->dyeG * w * p->dyeDensity));
    fB = B * ks_exp(-(f->dyeB * w * p->dyeDensity));
  }

  const float blend = gate * p->masterStrength;
  float oR = R + (fR - R) * blend;
  float oG = G + (fG - G) * blend;
  float oB = B + (fB - B) * blend;

  oR = ks_max(ks_highlight_cushion(oR, 0.92f, 0.08f), 0.0f);
  oG = ks_max(ks_highlight_cushion(oG, 0.92f, 0.08f), 0.0f);
  oB = ks_max(ks_highlight_cushion(oB, 0.92f, 0.08f), 0.0f);

  *outA = A;
  if (zone_hud(x, y, L, oR, oG, oB, p, f, outR, outG, outB)) return;
  *outR = oR;
  *outG = oG;
  *outB = oB;
}

KS_FUNC void kestrane_zone_transform(int x, int y, float R, float G, float B, float A,
                                     const KestraneZoneParams* p, float* outR, float* outG,
                                     float* outB, float* outA) {
  ZoneFrame f;
  zone_frame(p, p->width, p->height, &f);
  zone_pixel(x, y, R, G, B, A, p, &f, outR, outG, outB, outA);
}

KS_KERNEL_ENTRIES(KestraneZoneKernelBuffers, KestraneZoneKernelFunc, ZONE_PARAMS, KestraneZoneParams,
                  kestrane_zone_transform)
KS_CPU_ROWS(KestraneZoneParams, ZoneFrame, zone_frame, zone_pixel, ZONE_PATHS)

#endif
