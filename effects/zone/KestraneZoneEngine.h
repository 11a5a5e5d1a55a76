/* Zone chromatic pull and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_ZONE_ENGINE_H
#define KESTRANE_ZONE_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define ENG_VEC 0
#define ENG_SUB 1
#define ENG_LUM 2
#define ENG_EXP 3
/* Colour-space values; the chroma scale is ks_chroma_gamut_scale. */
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

/* The kernel source's name for the shared quintic; the gates are ks_gate_mask. */
KS_FUNC float zone_quintic(float low, float high, float v) { return ks_quintic_smooth(low, high, v); }

KS_FUNC void zone_dye_from_hue(float H, float* r, float* g, float* b) { ks_dye_from_hue(H, r, g, b); }

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* the engine */
  KsHudBox hud;
  float dyeR, dyeG, dyeB; /* target dye */
  KsChromaZone zone;      /* target chroma (R - L, B - L), range and softness */
  float g_m;
  KsBoxWheel lay; /* HUD: the gate box and the chroma circle */
} ZoneFrame;
#define ZONE_PATHS 4

KS_FUNC void zone_frame(const KestraneZoneParams* p, int W, int H, ZoneFrame* f) {
  /* Engine values other than 0, 1 and 2 run Exponential Satin; colour spaces other
   * than Rec.709 and Rec.2020 scale as DWG. */
  f->path = ks_choice(p->engine, ENG_EXP, ENG_EXP);
  f->g_m = ks_chroma_gamut_scale(p->gamut);
  zone_dye_from_hue(p->targetHue, &f->dyeR, &f->dyeG, &f->dyeB);
  ks_chroma_zone(f->dyeR, f->dyeG, f->dyeB, p->targetSat, p->zoneRange, ks_max(p->zoneSoftness * f->g_m, 0.01f),
                 f->g_m, &f->zone);
  ks_box_wheel((p->hudOnOff && W > 800) ? 1 : 0, W, H, p->hudSize, 30.0f, &f->lay, &f->hud);
}

/* HUD: gate box (curve, luma marks) in the bottom-right corner and, to its left, the
 * chroma circle with six hue markers, the target and the range and softness rings
 * around it. Returns 1 and sets the colour for HUD pixels. */
KS_FUNC int zone_hud(int x, int y, float L, float oR, float oG, float oB, const KestraneZoneParams* p,
                     const ZoneFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const KsBoxWheel* l = &f->lay;
  const int yf = l->H - 1 - y;
  float nx, ny;
  if (ks_box_wheel_box(l, x, yf, &nx, &ny)) {
    const float g = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, nx);
    if (ks_fabs(ny - g) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_fabs(nx - L) < 0.006f) return ks_hud_grey(0.4f, hR, hG, hB);
    return ks_hud_dimmed(oR, oG, oB, 0.4f, hR, hG, hB);
  }

  const float r = l->r;
  const float t_sc = l->t_sc;
  const float hdx = (float)x - l->cx;
  const float hdy = l->cy - (float)yf;
  const float d2 = hdx * hdx + hdy * hdy;
  if (!(d2 < r * r)) return 0;
  if (ks_wheel_grid(hdx, hdy, ks_sqrt(d2), r, 0.9f, r, t_sc)) return ks_hud_grey(0.4f, hR, hG, hB);
  /* The target r S_t out, with the range and softness rings around it; placed here,
   * for circle pixels only, since the GPU kernels run the frame part for every pixel. */
  const float t = ks_wheel_hue_angle(p->targetHue);
  const float z_d = ks_hypot(hdx - ks_cos(t) * r * p->targetSat, hdy - ks_sin(t) * r * p->targetSat);
  if (z_d < 3.0f * t_sc) return ks_hud_grey(1.0f, hR, hG, hB);
  if (ks_fabs(z_d - p->zoneRange * r) < 1.2f * t_sc) return ks_hud_grey(0.8f, hR, hG, hB);
  if (ks_fabs(z_d - (p->zoneRange * r + p->zoneSoftness * 40.0f * t_sc)) < 1.0f * t_sc)
    return ks_hud_grey(0.3f, hR, hG, hB);
  return ks_hud_dimmed(oR, oG, oB, 0.4f, hR, hG, hB);
}

KS_FUNC void zone_pixel(int x, int y, float R, float G, float B, float A, const KestraneZoneParams* p,
                        const ZoneFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const int eng = f->path;
  const float L = ks_max(ks_trinity_luma(R, G, B), 0.00001f);
  const float gate = ks_gate_mask(p->shadowGate, p->highlightGate, p->gateSmoothness, L);

  /* Distance of the pixel's chroma from the target's, and the pull inside the zone. */
  float u, v, dist;
  const float pull = ks_chroma_zone_pull(&f->zone, R, B, L, &u, &v, &dist);

  float fR, fG, fB;
  if (eng == ENG_VEC) {
    /* Move the chroma toward the target; green keeps the Trinity luma. */
    const float nu = ks_mix(u, f->zone.t_u, pull);
    const float nv = ks_mix(v, f->zone.t_v, pull);
    fR = L + nu;
    fB = L + nv;
    fG = ks_trinity_green(L, fR, fB);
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
    const float sR = L + f->zone.t_u;
    const float sB = L + f->zone.t_v;
    float sG;
    const float ratio = ks_trinity_rebuild(L, sR, sB, &sG);
    fR = R + (sR * ratio - R) * pull;
    fG = G + (sG * ratio - G) * pull;
    fB = B + (sB * ratio - B) * pull;
    const float d_scale = ks_zone_dye_scale(dist, p->dyeDensity, pull);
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
  float oR = ks_mix(R, fR, blend);
  float oG = ks_mix(G, fG, blend);
  float oB = ks_mix(B, fB, blend);

  oR = ks_max(ks_highlight_cushion(oR, 0.92f, 0.08f), 0.0f);
  oG = ks_max(ks_highlight_cushion(oG, 0.92f, 0.08f), 0.0f);
  oB = ks_max(ks_highlight_cushion(oB, 0.92f, 0.08f), 0.0f);

  *outA = A;
  if (zone_hud(x, y, L, oR, oG, oB, p, f, outR, outG, outB)) return;
  ks_out_rgb(oR, oG, oB, outR, outG, outB);
}

KS_ENGINE(kestrane_zone_transform, KestraneZoneKernelBuffers, KestraneZoneKernelFunc, ZONE_PARAMS, KestraneZoneParams,
          ZoneFrame, zone_frame, zone_pixel, ZONE_PATHS)

#endif
