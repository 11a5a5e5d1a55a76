/* Duo dual-anchor toning engine and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_DUO_ENGINE_H
#define KESTRANE_DUO_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

/* Colour-space values; the chroma scale is ks_chroma_gamut_scale. */
#define DUO_SPACE_709 0
#define DUO_SPACE_2020 1
#define DUO_SPACE_DWG 2

/* Parameter fields in record and kernel-argument order: the HUD size comes ahead of
 * the HUD switch, unlike the page. The shared kernel entry copies each argument into
 * the record field of the same name, so the arguments carry the field names. */
#define DUO_PARAMS(X)                                                                           \
  X(int, gamut) X(float, hueA) X(float, satA) X(float, rangeA) X(float, dyeA) X(float, pivot)   \
  X(float, smooth) X(float, hueB) X(float, satB) X(float, rangeB) X(float, dyeB) X(float, mix) \
  X(float, hudSize) X(int, hudOnOff)

/* No trailing width and height: the engine takes them as its first two arguments. */
typedef struct {
  DUO_PARAMS(KS_FIELD)
} KestraneDuoParams;

KS_FUNC float duo_q_sm(float low, float high, float v) { return ks_quintic_smooth(low, high, v); }

KS_FUNC void duo_get_dye_vec(float hue, float* r, float* g, float* b) { ks_dye_from_hue(hue, r, g, b); }

/* One zone, worked out once per frame: its chroma zone (the target chroma of the dye
 * of its hue at its saturation, a fixed softness beyond its range) and the dye
 * density. */
typedef struct {
  KsChromaZone c;
  float dye;
} DuoZone;

KS_FUNC void duo_zone(float hue, float sat, float zone_range, float dye, float g_m, DuoZone* z) {
  float dR, dG, dB;
  duo_get_dye_vec(hue, &dR, &dG, &dB);
  ks_chroma_zone(dR, dG, dB, sat, zone_range, 0.4f * g_m, g_m, &z->c);
  z->dye = dye;
}

/* Pulls the source chroma toward the zone's target, rebuilds green from the Trinity
 * weights, restores the source luma and darkens by the dye sink. */
KS_FUNC void duo_apply_zone(float red, float blue, float r_lum, const DuoZone* z, float* zR, float* zG, float* zB) {
  float u, v, dist;
  const float pull = ks_chroma_zone_pull(&z->c, red, blue, r_lum, &u, &v, &dist);
  const float s_r = r_lum + u + (z->c.t_u - u) * pull;
  const float s_b = r_lum + v + (z->c.t_v - v) * pull;
  /* Trinity luma invariant: the moved colour keeps the source's luma. */
  float s_g;
  const float keep = ks_trinity_rebuild(r_lum, s_r, s_b, &s_g);
  const float dye_scale = ks_zone_dye_scale(dist, z->dye, pull);
  *zR = s_r * keep * dye_scale;
  *zG = s_g * keep * dye_scale;
  *zB = s_b * keep * dye_scale;
}

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* one path: the colour space only scales values */
  KsHudBox hud;
  DuoZone zA, zB;
  KsBoxWheel lay; /* HUD: the crossover box and the target disc */
  float a1, a2;   /* the angle of each target */
} DuoFrame;
#define DUO_PATHS 1

KS_FUNC void duo_frame(const KestraneDuoParams* p, int W, int H, DuoFrame* f) {
  f->path = 0;
  const float g_m = ks_chroma_gamut_scale(p->gamut);
  duo_zone(p->hueA, p->satA, p->rangeA, p->dyeA, g_m, &f->zA);
  duo_zone(p->hueB, p->satB, p->rangeB, p->dyeB, g_m, &f->zB);

  f->a1 = ks_wheel_hue_angle(p->hueA);
  f->a2 = ks_wheel_hue_angle(p->hueB);
  ks_box_wheel((p->hudOnOff > 0 && W > 800) ? 1 : 0, W, H, p->hudSize, 30.0f, &f->lay, &f->hud);
}

/* HUD: the crossover box (curve and a marker at the pixel's own luma) and, to its
 * left, the disc with both zone targets. Returns 1 and sets the colour for the
 * pixels a panel claims. */
KS_FUNC int duo_hud(int x, int y, float r_lum, float fR, float fG, float fB, const KestraneDuoParams* p,
                    const DuoFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const KsBoxWheel* l = &f->lay;
  const int pY = l->H - 1 - y;
  float nx, ny;
  if (ks_box_wheel_box(l, x, pY, &nx, &ny)) {
    const float g_v = duo_q_sm(p->pivot - p->smooth, p->pivot + p->smooth, nx);
    if (ks_fabs(ny - g_v) < 0.012f) return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_fabs(nx - r_lum) < 0.006f) return ks_hud_grey(0.4f, hR, hG, hB);
  } else {
    const float rad = l->r;
    const float dx = (float)x - l->cx;
    const float dy = l->cy - (float)pY; /* upward on screen */
    const float d2 = dx * dx + dy * dy;
    if (!(d2 < rad * rad)) return 0;
    const float d = ks_sqrt(d2);
    const float slack = ks_wheel_slack(rad);
    if (ks_fabs(d - rad) < 1.5f * l->t_sc) return ks_hud_grey(0.4f, hR, hG, hB);
    /* Each target r sat out. */
    if (ks_wheel_near(dx, dy, d, f->a1, rad, p->satA, 1.0f, 4.0f * l->t_sc, slack))
      return ks_hud_grey(1.0f, hR, hG, hB);
    if (ks_wheel_near(dx, dy, d, f->a2, rad, p->satB, 1.0f, 3.0f * l->t_sc, slack))
      return ks_hud_grey(0.7f, hR, hG, hB);
  }
  return ks_hud_dimmed(fR, fG, fB, 0.4f, hR, hG, hB);
}

KS_FUNC void duo_pixel(int x, int y, float R, float G, float B, float A, const KestraneDuoParams* p,
                       const DuoFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const float r_lum = ks_max(ks_trinity_luma(R, G, B), 0.00001f);
  float aR, aG, aB, bR, bG, bB;
  duo_apply_zone(R, B, r_lum, &f->zA, &aR, &aG, &aB);
  duo_apply_zone(R, B, r_lum, &f->zB, &bR, &bG, &bB);

  /* Zone 1 below the pivot, zone 2 above it. */
  const float blend = duo_q_sm(p->pivot - p->smooth, p->pivot + p->smooth, r_lum);
  const float wR = aR * (1.0f - blend) + bR * blend;
  const float wG = aG * (1.0f - blend) + bG * blend;
  const float wB = aB * (1.0f - blend) + bB * blend;

  float fR = R * (1.0f - p->mix) + wR * p->mix;
  float fG = G * (1.0f - p->mix) + wG * p->mix;
  float fB = B * (1.0f - p->mix) + wB * p->mix;
  /* The Clinical Knee comes after the mix, so it acts on the source's share too. */
  fR = ks_max(ks_highlight_cushion(fR, 0.92f, 0.08f), 0.0f);
  fG = ks_max(ks_highlight_cushion(fG, 0.92f, 0.08f), 0.0f);
  fB = ks_max(ks_highlight_cushion(fB, 0.92f, 0.08f), 0.0f);

  *outA = A;
  if (duo_hud(x, y, r_lum, fR, fG, fB, p, f, outR, outG, outB)) return;
  ks_out_rgb(fR, fG, fB, outR, outG, outB);
}

KS_ENGINE_WH(kestrane_duo_transform, KestraneDuoKernelBuffers, KestraneDuoKernel, DUO_PARAMS, KestraneDuoParams,
             DuoFrame, duo_frame, duo_pixel, DUO_PATHS)

#endif
