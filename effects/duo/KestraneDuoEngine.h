/* Duo dual-anchor toning engine and its HUD: one text for the CPU, CUDA and OpenCL. */
#ifndef KESTRANE_DUO_ENGINE_H
#define KESTRANE_DUO_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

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

/* One zone's target, worked out once per frame: the target chroma (R - L, B - L) of
 * the dye of its hue at its saturation, the chroma distance within which the pull
 * is full, the fixed softness beyond it and the dye density. */
typedef struct {
  float t_u, t_v, e_range, soft, dye;
} DuoZone;

KS_FUNC void duo_zone(float hue, float sat, float zone_range, float dye, float g_m, DuoZone* z) {
  float dR, dG, dB;
  duo_get_dye_vec(hue, &dR, &dG, &dB);
  const float t_luma = ks_trinity_luma(dR, dG, dB);
  z->t_u = (dR - t_luma) * sat * g_m;
  z->t_v = (dB - t_luma) * sat * g_m;
  z->e_range = zone_range * 0.45f * g_m;
  z->soft = 0.4f * g_m;
  z->dye = dye;
}

/* Pulls the source chroma toward the zone's target, rebuilds green from the Trinity
 * weights, restores the source luma and darkens by the dye sink. */
KS_FUNC void duo_apply_zone(float red, float blue, float r_lum, const DuoZone* z, float* zR, float* zG, float* zB) {
  const float u = red - r_lum;
  const float v = blue - r_lum;
  const float du = u - z->t_u;
  const float dv = v - z->t_v;
  const float dist = ks_sqrt(du * du + dv * dv + 1e-10f);
  const float q = 1.0f - ks_clamp((dist - z->e_range) / z->soft, 0.0f, 1.0f);
  const float pull = dist <= z->e_range ? 1.0f : q * q * (3.0f - 2.0f * q);
  const float s_r = r_lum + u + (z->t_u - u) * pull;
  const float s_b = r_lum + v + (z->t_v - v) * pull;
  const float s_g = (r_lum - (0.236f * s_r + 0.146f * s_b)) / 0.618f;
  /* Trinity luma invariant: the moved colour keeps the source's luma. */
  const float n = ks_max(ks_trinity_luma(s_r, s_g, s_b), 0.00001f);
  const float keep = r_lum / n;
  const float dye_scale = 1.0f / (1.0f + dist * z->dye * 1.5f * pull);
  *zR = s_r * keep * dye_scale;
  *zG = s_g * keep * dye_scale;
  *zB = s_b * keep * dye_scale;
}

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* one path: the colour space only scales values */
  KsHudBox hud;
  DuoZone zA, zB;
  /* HUD: crossover box (left column, width, top row counted downward, height), the
   * target disc (centre, radius) and the angle of each target. */
  int H, box_x, bw, by_s, bh;
  float fbw, fbh, t_sc, cx, cy, rad;
  float a1, a2;
} DuoFrame;
#define DUO_PATHS 1

KS_FUNC float duo_gamut_scale(int gamut) {
  if (gamut == DUO_SPACE_709) return 1.0f;
  if (gamut == DUO_SPACE_2020) return 1.8f;
  return 2.5f;
}

KS_FUNC void duo_frame(const KestraneDuoParams* p, int W, int H, DuoFrame* f) {
  f->path = 0;
  const float g_m = duo_gamut_scale(p->gamut);
  duo_zone(p->hueA, p->satA, p->rangeA, p->dyeA, g_m, &f->zA);
  duo_zone(p->hueB, p->satB, p->rangeB, p->dyeB, g_m, &f->zB);

  const float b_sc = (float)W / 1920.0f;
  const float t_sc = b_sc * p->hudSize;
  const int m_g = ks_to_int(60.0f * b_sc); /* the margin ignores the HUD size */
  f->H = H;
  f->t_sc = t_sc;
  f->bh = ks_to_int(150.0f * t_sc);
  f->bw = ks_to_int(220.0f * t_sc);
  f->by_s = H - m_g - f->bh;
  f->box_x = W - m_g - f->bw;
  f->fbw = (float)f->bw;
  f->fbh = (float)f->bh;
  const int circ_x = f->box_x - ks_to_int(30.0f * t_sc) - f->bh;
  f->rad = (float)f->bh / 2.0f;
  f->cx = (float)circ_x + f->rad;
  f->cy = (float)f->by_s + f->rad;

  /* Hue 0 of the 0-6 scale sits at 300 degrees, counting counter-clockwise. */
  const float rot_off = 1.5708f + 0.5236f + 3.14159f;
  f->a1 = rot_off - (p->hueA / 6.0f) * 6.283185f;
  f->a2 = rot_off - (p->hueB / 6.0f) * 6.283185f;

  /* Both panels within their bounding columns and rows, whatever the sign of the sizes. */
  const int disc_x2 = circ_x + f->bh;
  const int box_x2 = f->box_x + f->bw;
  const int xa = circ_x < disc_x2 ? circ_x : disc_x2;
  const int xb = f->box_x < xa ? f->box_x : xa;
  const int xc = circ_x > disc_x2 ? circ_x : disc_x2;
  const int xd = box_x2 > xc ? box_x2 : xc;
  const int p_lo = f->bh < 0 ? f->by_s + f->bh : f->by_s;
  const int p_hi = f->bh < 0 ? f->by_s : f->by_s + f->bh;
  f->hud.on = (p->hudOnOff > 0 && W > 800) ? 1 : 0;
  f->hud.x0 = xb;
  f->hud.x1 = xd + 1;
  f->hud.y0 = H - 1 - p_hi;
  f->hud.y1 = H - p_lo;
}

/* Whether a disc pixel (dx, dy), d from the centre, lies within `size` of the target
 * r sat from the centre at angle a. The target's cosine and sine are worked out only
 * for pixels near its circle: by the triangle inequality no other pixel can be
 * within `size` of it (the slack covers rounding), so skipping them changes nothing,
 * and the GPU kernels do not pay for them on every pixel. */
KS_FUNC int duo_near_target(float dx, float dy, float d, float a, float rad, float sat, float size) {
  const float slack = 1.0f + 0.001f * ks_fabs(rad);
  if (!(ks_fabs(d - ks_fabs(rad * sat)) < size + slack)) return 0;
  const float tx = dx - ks_cos(a) * rad * sat;
  const float ty = dy - ks_sin(a) * rad * sat;
  return ks_sqrt(tx * tx + ty * ty) < size;
}

/* HUD: the crossover box (curve and a marker at the pixel's own luma) and, to its
 * left, the disc with both zone targets. Returns 1 and sets the colour for the
 * pixels a panel claims. */
KS_FUNC int duo_hud(int x, int y, float r_lum, float fR, float fG, float fB, const KestraneDuoParams* p,
                    const DuoFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const int pY = f->H - 1 - y;
  if (x >= f->box_x && x <= f->box_x + f->bw && pY >= f->by_s && pY <= f->by_s + f->bh) {
    const float nx = (float)(x - f->box_x) / f->fbw;
    const float ny = (float)(f->by_s + f->bh - pY) / f->fbh;
    const float g_v = duo_q_sm(p->pivot - p->smooth, p->pivot + p->smooth, nx);
    if (ks_fabs(ny - g_v) < 0.012f) {
      *hR = 1.0f; *hG = 1.0f; *hB = 1.0f;
      return 1;
    }
    if (ks_fabs(nx - r_lum) < 0.006f) {
      *hR = 0.4f; *hG = 0.4f; *hB = 0.4f;
      return 1;
    }
  } else {
    const float dx = (float)x - f->cx;
    const float dy = f->cy - (float)pY; /* upward on screen */
    const float d2 = dx * dx + dy * dy;
    if (!(d2 < f->rad * f->rad)) return 0;
    const float d = ks_sqrt(d2);
    if (ks_fabs(d - f->rad) < 1.5f * f->t_sc) {
      *hR = 0.4f; *hG = 0.4f; *hB = 0.4f;
      return 1;
    }
    if (duo_near_target(dx, dy, d, f->a1, f->rad, p->satA, 4.0f * f->t_sc)) {
      *hR = 1.0f; *hG = 1.0f; *hB = 1.0f;
      return 1;
    }
    if (duo_near_target(dx, dy, d, f->a2, f->rad, p->satB, 3.0f * f->t_sc)) {
      *hR = 0.7f; *hG = 0.7f; *hB = 0.7f;
      return 1;
    }
  }
  *hR = ks_hud_dim(fR, 0.4f); *hG = ks_hud_dim(fG, 0.4f); *hB = ks_hud_dim(fB, 0.4f);
  return 1;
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
  *outR = fR;
  *outG = fG;
  *outB = fB;
}

KS_FUNC void kestrane_duo_transform(int width, int height, int x, int y, float r, float g, float b, float a,
                                    const KestraneDuoParams* p, float* outR, float* outG, float* outB,
                                    float* outA) {
  DuoFrame f;
  duo_frame(p, width, height, &f);
  duo_pixel(x, y, r, g, b, a, p, &f, outR, outG, outB, outA);
}

KS_KERNEL_ENTRIES_WH(KestraneDuoKernelBuffers, KestraneDuoKernel, DUO_PARAMS, KestraneDuoParams,
                     kestrane_duo_transform)
KS_CPU_ROWS(KestraneDuoParams, DuoFrame, duo_frame, duo_pixel, DUO_PATHS)

#endif
