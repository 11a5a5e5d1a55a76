/* Aether CMY density engine and its vector-wheel HUD: one text for the CPU, CUDA
 * and OpenCL. */
#ifndef KESTRANE_AETHER_ENGINE_H
#define KESTRANE_AETHER_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define AE_SPACE_709 0
#define AE_SPACE_2020 1
#define AE_SPACE_DWG 2
#define AE_SPACE_C3 3
#define AE_SPACE_C4 4

#define AE_MODE_A 0
#define AE_MODE_B 1
#define AE_MODE_C 2

#define PHI_LIM 0.145898f
#define PHI_BULGE 0.145898f

#define AE_POW2F(x) ks_pow(2.0f, (x))
#define AE_LOG2F(x) (ks_log(x) * 1.4426950408889634f)

/* Beyond this the log linearisation would overflow float; 2^32 still cubes to a
 * finite number in the floor weight. Code values up to 1 never come near it. */
#define AE_MAX_LOG_EXPONENT 32.0f

/* Parameter fields in record and kernel-argument order. */
#define AETHER_PARAMS(X)                                                                    \
  X(int, p_Gamut) X(int, p_Resp) X(float, p_DyeVol) X(float, p_Cyan) X(float, p_Mag)       \
  X(float, p_Yel) X(float, p_CTilt) X(float, p_MTilt) X(float, p_YTilt)                    \
  X(float, p_FloorWeight) X(float, p_CeilWeight) X(float, p_AxisGuard) X(float, p_VolComp) \
  X(int, p_LumaLock) X(int, p_VizHUD) X(float, p_HUD_Size) X(float, p_Mix)

typedef struct {
  AETHER_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneAetherParams;

/* Linearisation pair: gamma (2.4, 0) for the display spaces, (base, offset) of the
 * log encodings. Unknown colour-space values count as Rec.709. Returns 1 for log. */
KS_FUNC int aether_space(int gamut, float* base, float* offset) {
  if (gamut == AE_SPACE_C4) {
    *base = 14.0f; *offset = 11.0f;
    return 1;
  }
  if (gamut == AE_SPACE_DWG || gamut == AE_SPACE_C3) {
    *base = 13.0f; *offset = 10.5f;
    return 1;
  }
  *base = 2.4f; *offset = 0.0f;
  return 0;
}

KS_FUNC float aether_linearise(float c, int isLog, float base, float offset) {
  if (!isLog) return ks_pow(ks_max(c, 0.0001f), 2.4f);
  return AE_POW2F(ks_min(c * base - offset, AE_MAX_LOG_EXPONENT));
}

KS_FUNC float aether_encode(float v, int isLog, float base, float offset) {
  /* Graded blacks and primaries bring many zero channels: see ks_pow_nonneg. */
  if (!isLog) return ks_pow_nonneg(ks_min(ks_max(v, 0.0f), 1.1f), 1.0f / 2.4f);
  return (AE_LOG2F(ks_max(v, 0.00001f)) + offset) / base;
}

/* Cubic toe below 0.03, quadratic shoulder above 0.97, identity between. */
KS_FUNC float aether_soft_clip(float v) {
  const float lo = 0.03f;
  const float hi = 0.97f;
  if (v <= 0.0f) return 0.0f;
  if (v >= 1.0f) return 1.0f;
  if (v > lo && v < hi) return v;
  if (v <= lo) {
    const float s = v / lo;
    return lo * s * s * (3.0f - 2.0f * s);
  }
  if (v >= hi) {
    const float s = (v - hi) / (1.0f - hi);
    return hi + (1.0f - hi) * s * (2.0f - s);
  }
  return v;
}

/* Response B works on the complementary transmission; A and C on the dye itself.
 * A negative exponent would blow B's transmission up to infinity, so B floors it at 0. */
KS_FUNC float aether_density(float cmy, float e, int resp) {
  if (resp == AE_MODE_B) return 1.0f - ks_pow(ks_max(1.0f - cmy, 0.0001f), ks_max(e, 0.0f));
  return ks_pow(cmy, e);
}

KS_FUNC int aether_is_on_vector(float dx, float dy, float lx, float ly, float val, float r_rad, float t_sc) {
  const float proj = dx * lx + dy * ly;
  return ks_fabs(dx * ly - dy * lx) < 1.5f * t_sc && proj > 0.0f && proj < r_rad * (val / 2.0f);
}

/* Values of one frame: they depend on the record and the frame size only. */
typedef struct {
  int path; /* (resp * 2 + (log encoding)) * 2 + (axis guard on), resp 0 A, 1 B, 2 C */
  KsHudBox hud;
  float base, offset;
  int volComp, lumaLock;
  /* HUD wheel */
  int H;
  float t_sc, r_rad, cx, cy, ring_w, c_scale, wx, wy;
  float cyan_lx, cyan_ly, mag_lx, mag_ly, yel_lx, yel_ly;
} AetherFrame;
#define AETHER_PATHS 12

KS_FUNC void aether_frame(const KestraneAetherParams* p, int W, int H, AetherFrame* f) {
  /* Unknown response values render as response A. */
  const int resp = ks_choice(p->p_Resp, 3, AE_MODE_A);
  const int isLog = aether_space(p->p_Gamut, &f->base, &f->offset);
  f->path = (resp * 2 + isLog) * 2 + (p->p_AxisGuard > 0.0f ? 1 : 0);
  f->volComp = p->p_VolComp > 0.0f ? 1 : 0;
  f->lumaLock = p->p_LumaLock > 0 ? 1 : 0;

  const float b_sc = (float)W / 1920.0f;
  f->t_sc = b_sc * p->p_HUD_Size;
  f->r_rad = 75.0f * f->t_sc;
  const float edge_p = 60.0f * b_sc;
  f->cx = (float)W - edge_p - f->r_rad;
  f->cy = (float)H - edge_p - f->r_rad;
  f->ring_w = 1.5f * f->t_sc * p->p_DyeVol;
  f->c_scale = 0.33f * f->r_rad;
  f->wx = p->p_Yel * ks_cos(3.66f) + p->p_Mag * ks_cos(5.76f) + p->p_Cyan * ks_cos(1.57f);
  f->wy = p->p_Yel * ks_sin(3.66f) + p->p_Mag * ks_sin(5.76f) + p->p_Cyan * ks_sin(1.57f);
  f->cyan_lx = ks_cos(1.57f); f->cyan_ly = ks_sin(1.57f);
  f->mag_lx = ks_cos(5.76f); f->mag_ly = ks_sin(5.76f);
  f->yel_lx = ks_cos(3.66f); f->yel_ly = ks_sin(3.66f);
  f->H = H;

  /* Every pixel the HUD claims lies within this distance of the centre: the outer
   * ring, the half ring or the wheel, whichever reaches furthest. */
  const float reach = ks_max(ks_max(f->r_rad + f->ring_w, 0.5f * f->r_rad + 0.8f * f->t_sc), f->r_rad);
  f->hud.on = (p->p_VizHUD > 0 && W > 400) ? 1 : 0;
  if (ks_isfinite(reach) && ks_isfinite(f->cx) && ks_isfinite(f->cy)) {
    /* Columns cx - reach < x < cx + reach, flipped rows likewise, a pixel to spare. */
    f->hud.x0 = ks_to_int(ks_floor(f->cx - reach)) - 1;
    f->hud.x1 = ks_to_int(ks_floor(f->cx + reach)) + 2;
    const int py0 = ks_to_int(ks_floor(f->cy - reach)) - 1;
    const int py1 = ks_to_int(ks_floor(f->cy + reach)) + 1;
    f->hud.y0 = H - 1 - py1;
    f->hud.y1 = H - py0;
    /* No distance is below a reach of 0 or less (a size the host sent below its range). */
    if (reach <= 0.0f) f->hud.on = 0;
  } else {
    /* Geometry a host's NaN or infinite size leaves undefined: every pixel may be claimed. */
    ks_hud_box_everywhere(&f->hud);
  }
}

/* HUD: CMY vector wheel in the bottom-right corner. Returns 1 and sets the colour
 * for the pixels it claims; its colours are written unclamped. */
KS_FUNC int aether_hud(int x, int y, float oR, float oG, float oB, const KestraneAetherParams* p,
                       const AetherFrame* f, float* hR, float* hG, float* hB) {
  if (!f->hud.on) return 0;
  const float t_sc = f->t_sc;
  const float r_rad = f->r_rad;
  const float dx = (float)x - f->cx;
  const float dy = (float)(f->H - 1 - y) - f->cy;
  const float dist = ks_sqrt(dx * dx + dy * dy);

  if (ks_fabs(dist - r_rad) < f->ring_w) return ks_hud_grey(0.3f, hR, hG, hB);
  if (ks_fabs(dist - 0.5f * r_rad) < 0.8f * t_sc) return ks_hud_grey(0.2f, hR, hG, hB);
  if (dist >= r_rad) return 0;

  if (aether_is_on_vector(dx, dy, f->cyan_lx, f->cyan_ly, p->p_Cyan, r_rad, t_sc))
    return ks_hud_rgb(0.0f, 0.8f, 0.8f, hR, hG, hB);
  if (aether_is_on_vector(dx, dy, f->mag_lx, f->mag_ly, p->p_Mag, r_rad, t_sc))
    return ks_hud_rgb(0.8f, 0.0f, 0.8f, hR, hG, hB);
  if (aether_is_on_vector(dx, dy, f->yel_lx, f->yel_ly, p->p_Yel, r_rad, t_sc))
    return ks_hud_rgb(0.8f, 0.8f, 0.0f, hR, hG, hB);
  if (ks_hypot(dx - f->wx * f->c_scale, dy - f->wy * f->c_scale) < 3.5f * t_sc) return ks_hud_grey(0.95f, hR, hG, hB);
  return ks_hud_rgb(oR * 0.5f, oG * 0.5f, oB * 0.5f, hR, hG, hB);
}

KS_FUNC void aether_pixel(int x, int y, float R, float G, float B, float A, const KestraneAetherParams* p,
                          const AetherFrame* f, float* outR, float* outG, float* outB, float* outA) {
  const int resp = f->path >> 2;
  const int isLog = (f->path >> 1) & 1;
  const int axisGuard = f->path & 1;
  const float base = f->base;
  const float offset = f->offset;

  const float linR = aether_linearise(R, isLog, base, offset);
  const float linG = aether_linearise(G, isLog, base, offset);
  const float linB = aether_linearise(B, isLog, base, offset);
  const float oL = ks_max(ks_ap1_luma(linR, linG, linB), 0.000001f);

  const float cmyR = ks_min(ks_max(1.0f - linR, 0.00001f), 1.0f);
  const float cmyG = ks_min(ks_max(1.0f - linG, 0.00001f), 1.0f);
  const float cmyB = ks_min(ks_max(1.0f - linB, 0.00001f), 1.0f);

  const float bulge = resp == AE_MODE_C ? 1.0f + PHI_BULGE * ks_sin(oL * 3.14159265f) : 1.0f;
  const float inv = 1.0f - oL;
  const float final_dye =
      ks_max(p->p_DyeVol + p->p_FloorWeight * (inv * inv * inv) + p->p_CeilWeight * (oL * oL), 0.001f) * bulge;

  const float l_shift = oL - 0.18f;
  float c_tilt = p->p_Cyan * (1.0f + l_shift * p->p_CTilt);
  float m_tilt = p->p_Mag * (1.0f + l_shift * p->p_MTilt);
  float y_tilt = p->p_Yel * (1.0f + l_shift * p->p_YTilt);

  /* Volume compression, for a dye spread above the knee. */
  const float avg = (cmyR + cmyG + cmyB) / 3.0f;
  const float sR = cmyR - avg, sG = cmyG - avg, sB = cmyB - avg;
  const float s_mag = ks_sqrt(sR * sR + sG * sG + sB * sB);
  const float knee = PHI_LIM * 0.5f;
  if (f->volComp & (s_mag > knee)) {
    const float diff = s_mag - knee;
    const float soft_diff = (diff * diff) / (diff + 0.1f);
    const float comp = 1.0f / (1.0f + soft_diff * p->p_VolComp * 15.0f);
    c_tilt = c_tilt * comp;
    m_tilt = m_tilt * comp;
    y_tilt = y_tilt * comp;
  }

  float dR = aether_density(cmyR, c_tilt * final_dye, resp);
  float dG = aether_density(cmyG, m_tilt * final_dye, resp);
  float dB = aether_density(cmyB, y_tilt * final_dye, resp);

  /* Near the neutral axis pull back toward the untilted density. */
  if (axisGuard) {
    const float avg_d = (dR + dG + dB) / 3.0f;
    const float aR = dR - avg_d, aG = dG - avg_d, aB = dB - avg_d;
    const float sat_mag = ks_sqrt(aR * aR + aG * aG + aB * aB);
    const float prot = ks_exp(-12.0f * sat_mag) * p->p_AxisGuard;
    dR = dR + (ks_pow(cmyR, final_dye) - dR) * prot;
    dG = dG + (ks_pow(cmyG, final_dye) - dG) * prot;
    dB = dB + (ks_pow(cmyB, final_dye) - dB) * prot;
  }

  float resR = ks_max(1.0f - dR, 0.0f);
  float resG = ks_max(1.0f - dG, 0.0f);
  float resB = ks_max(1.0f - dB, 0.0f);

  if (f->lumaLock) {
    const float rL = ks_max(ks_ap1_luma(resR, resG, resB), 0.000001f);
    resR = resR * oL / rL;
    resG = resG * oL / rL;
    resB = resB * oL / rL;
  }

  resR = aether_soft_clip(aether_encode(resR, isLog, base, offset));
  resG = aether_soft_clip(aether_encode(resG, isLog, base, offset));
  resB = aether_soft_clip(aether_encode(resB, isLog, base, offset));

  const float oR = ks_mix(R, resR, p->p_Mix);
  const float oG = ks_mix(G, resG, p->p_Mix);
  const float oB = ks_mix(B, resB, p->p_Mix);

  *outA = A;
  if (aether_hud(x, y, oR, oG, oB, p, f, outR, outG, outB)) return;
  ks_out_floor0(oR, oG, oB, outR, outG, outB);
}

KS_ENGINE(kestrane_aether_transform, KestraneAetherKernelBuffers, KestraneAetherKernelFunc, AETHER_PARAMS,
          KestraneAetherParams, AetherFrame, aether_frame, aether_pixel, AETHER_PATHS)

#endif
