/* CPU row loops, compiled once per instruction set.
 *
 * The build compiles each engine header a few more times as C++ with KS_CPU_ISA
 * set (sse2, avx2, avx512) and that instruction set enabled. Each time, the engine's
 * KS_CPU_ROWS (a part of its KS_ENGINE line, see entry.h) expands to one entry,
 * ks_cpu_rows_<isa>, which renders a span of one row: the engine's per-frame part
 * once, then its per-pixel part in a loop the compiler vectorises (OpenMP simd, with
 * the C library's vector math). The skeleton picks the widest entry the processor
 * runs.
 *
 * An engine is split in two for this:
 *   FRAME_FN(const Record* p, int W, int H, Frame* f)   values that depend only on
 *       the record and the frame size (pivots, constants, HUD geometry);
 *   PIXEL_FN(x, y, r, g, b, a, p, f, &oR, &oG, &oB, &oA)   one pixel.
 * The Frame holds at least `int path` and `KsHudBox hud`. `path` (0 to PATHS - 1)
 * names the engine's uniform branch (an engine or mode choice): each path gets its
 * own loop with the choice known, so a pixel pays for its own branch only. Pixels
 * outside the HUD box run a loop compiled with hud.on = 0, where the HUD vanishes.
 * The engine's transform (what the GPU kernels and the scalar CPU path call) is
 * FRAME_FN followed by PIXEL_FN, so every back-end runs the same text.
 */
#ifndef KESTRANE_KERNEL_CPU_ROWS_H
#define KESTRANE_KERNEL_CPU_ROWS_H

#include "colour.h"

#if defined(KS_CPU_ISA) && defined(__cplusplus) && !defined(__CUDACC__) && !defined(KS_EMULATE_CUDA)

#define KS_CPU_ROWS_NAME2(isa) ks_cpu_rows_##isa
#define KS_CPU_ROWS_NAME(isa) KS_CPU_ROWS_NAME2(isa)

namespace {

/* Pixels outside the HUD box. The build's vectorisation check requires this loop
 * to vectorise in every engine, path and instruction set: keep the marker on its line. */
template <class E, int PATH>
inline void ks_row_span(const typename E::Record& record, const typename E::Frame& frame, int x0, int x1, int y,
                        const float* __restrict src, float* __restrict dst) {
  /* Local copies, so every field is a loop-invariant value rather than a load. */
  const typename E::Record p = record;
  typename E::Frame f = frame;
  if (PATH >= 0) f.path = PATH;
  f.hud.on = 0;
  const int n = x1 - x0;
#pragma omp simd
  for (int i = 0; i < n; ++i) {
    float r, g, b, a;
    E::pixel(x0 + i, y, src[4 * i], src[4 * i + 1], src[4 * i + 2], src[4 * i + 3], &p, &f, &r, &g, &b, &a);  // ks-vector-loop
    dst[4 * i] = r;
    dst[4 * i + 1] = g;
    dst[4 * i + 2] = b;
    dst[4 * i + 3] = a;
  }
}

/* Pixels inside the HUD box (a few hundred per row at most), and every pixel of a
 * path outside 0 to PATHS - 1: one by one, with the frame as computed. */
template <class E>
inline void ks_row_span_scalar(const typename E::Record& p, const typename E::Frame& f, int x0, int x1, int y,
                               const float* src, float* dst) {
  for (int x = x0; x < x1; ++x, src += 4, dst += 4)
    E::pixel(x, y, src[0], src[1], src[2], src[3], &p, &f, dst, dst + 1, dst + 2, dst + 3);
}

/* One loop per path value; a path outside 0 to PATHS - 1 (none should be) still
 * renders, pixel by pixel, so no pixel is ever left unwritten. */
template <class E, int P>
struct ks_row_paths {
  static void run(const typename E::Record& p, const typename E::Frame& f, int x0, int x1, int y,
                  const float* src, float* dst) {
    if (f.path == P) {
      ks_row_span<E, P>(p, f, x0, x1, y, src, dst);
    } else {
      ks_row_paths<E, P - 1>::run(p, f, x0, x1, y, src, dst);
    }
  }
};
template <class E>
struct ks_row_paths<E, -1> {
  static void run(const typename E::Record& p, const typename E::Frame& f, int x0, int x1, int y,
                  const float* src, float* dst) {
    ks_row_span_scalar<E>(p, f, x0, x1, y, src, dst);
  }
};

/* Renders x in [x0, x1) of row y: src and dst point at pixel x0. */
template <class E>
inline void ks_rows_run(const void* record, int W, int H, int x0, int x1, int y, const float* src, float* dst) {
  typename E::Record p;
  memcpy(&p, record, sizeof p);
  typename E::Frame f;
  E::frame(&p, W, H, &f);
  int h0 = x1, h1 = x1; /* the HUD's span of this row; a box turned inside out (a
                          * negative size) holds no pixel */
  if (f.hud.on && y >= f.hud.y0 && y < f.hud.y1 && f.hud.x0 < f.hud.x1 && f.hud.x0 < x1 && f.hud.x1 > x0) {
    h0 = f.hud.x0 > x0 ? f.hud.x0 : x0;
    h1 = f.hud.x1 < x1 ? f.hud.x1 : x1;
  }
  typedef ks_row_paths<E, E::kPaths - 1> Paths;
  Paths::run(p, f, x0, h0, y, src, dst);
  ks_row_span_scalar<E>(p, f, h0, h1, y, src + 4 * (h0 - x0), dst + 4 * (h0 - x0));
  Paths::run(p, f, h1, x1, y, src + 4 * (h1 - x0), dst + 4 * (h1 - x0));
}

}  // namespace

#define KS_CPU_ROWS_DEFINE(NAME, ENGINE)                                                              \
  extern "C" __attribute__((visibility("hidden"))) void NAME(const void* record, int W, int H, int x0,  \
                                                             int x1, int y, const float* src, float* dst) { \
    ks_rows_run<ENGINE>(record, W, H, x0, x1, y, src, dst);                                            \
  }
#if defined(KS_CPU_ROWS_ALIAS_WIDER)
/* Sanitizer builds compile the baseline unit only; it stands for every entry. */
#define KS_CPU_ROWS_ENTRY(ENGINE)                     \
  KS_CPU_ROWS_DEFINE(KS_CPU_ROWS_NAME(KS_CPU_ISA), ENGINE) \
  KS_CPU_ROWS_DEFINE(ks_cpu_rows_avx2, ENGINE)             \
  KS_CPU_ROWS_DEFINE(ks_cpu_rows_avx512, ENGINE)
#else
#define KS_CPU_ROWS_ENTRY(ENGINE) KS_CPU_ROWS_DEFINE(KS_CPU_ROWS_NAME(KS_CPU_ISA), ENGINE)
#endif

/* An engine split into a per-frame and a per-pixel part (see above). */
#define KS_CPU_ROWS(RECORD, FRAME, FRAME_FN, PIXEL_FN, PATHS)                                           \
  namespace {                                                                                           \
  struct ks_cpu_engine {                                                                                \
    typedef RECORD Record;                                                                              \
    typedef FRAME Frame;                                                                                \
    enum { kPaths = PATHS };                                                                            \
    static inline __attribute__((always_inline)) void frame(const Record* p, int W, int H, Frame* f) {  \
      FRAME_FN(p, W, H, f);                                                                             \
    }                                                                                                   \
    static inline __attribute__((always_inline)) void pixel(int x, int y, float r, float g, float b,    \
                                                            float a, const Record* p, const Frame* f,   \
                                                            float* oR, float* oG, float* oB, float* oA) { \
      PIXEL_FN(x, y, r, g, b, a, p, f, oR, oG, oB, oA);                                                 \
    }                                                                                                   \
  };                                                                                                    \
  }                                                                                                     \
  KS_CPU_ROWS_ENTRY(ks_cpu_engine)

#else
#define KS_CPU_ROWS(RECORD, FRAME, FRAME_FN, PIXEL_FN, PATHS)
#endif

#endif
