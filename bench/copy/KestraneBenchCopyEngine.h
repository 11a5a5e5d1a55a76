/* Pass-through engine of the benchmark's reference bundle: the skeleton's own cost. */
#ifndef KESTRANE_BENCH_COPY_ENGINE_H
#define KESTRANE_BENCH_COPY_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

/* The one int field gives the parameter list, the record and the kernel arguments an entry;
   nothing in this engine reads it. */
#define BENCH_COPY_PARAMS(X) X(int, unused)

/* Fields follow the macro's order, then the frame size. */
typedef struct {
  BENCH_COPY_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneBenchCopyParams;

typedef struct {
  int path;
  KsHudBox hud;
} BenchCopyFrame;

/* Sets a single path and a HUD that is off with an all-zero box, so the HUD claims no pixel. */
KS_FUNC void bench_copy_frame(const KestraneBenchCopyParams* p, int W, int H, BenchCopyFrame* f) {
  (void)p; (void)W; (void)H;
  f->path = 0;
  f->hud.on = 0;
  f->hud.x0 = f->hud.x1 = f->hud.y0 = f->hud.y1 = 0;
}

/* Each channel, alpha included, is passed through unchanged, with no floor at zero. */
KS_FUNC void bench_copy_pixel(int x, int y, float r, float g, float b, float a, const KestraneBenchCopyParams* p,
                              const BenchCopyFrame* f, float* outR, float* outG, float* outB, float* outA) {
  (void)x; (void)y; (void)p; (void)f;
  *outR = r; *outG = g; *outB = b; *outA = a;
}

/* The final 1 is the path count, matching the only path that bench_copy_frame sets. */
KS_ENGINE(kestrane_bench_copy_transform, KestraneBenchCopyKernelBuffers, KestraneBenchCopyKernelFunc, BENCH_COPY_PARAMS,
          KestraneBenchCopyParams, BenchCopyFrame, bench_copy_frame, bench_copy_pixel, 1)

#endif
