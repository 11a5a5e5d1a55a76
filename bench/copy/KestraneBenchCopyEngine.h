/* Pass-through engine of the benchmark's reference bundle: the skeleton's own cost. */
#ifndef KESTRANE_BENCH_COPY_ENGINE_H
#define KESTRANE_BENCH_COPY_ENGINE_H

#include "../../skeleton/kernel/colour.h"
#include "../../skeleton/kernel/entry.h"

#define BENCH_COPY_PARAMS(X) X(int, unused)

typedef struct {
  BENCH_COPY_PARAMS(KS_FIELD)
  int width;
  int height;
} KestraneBenchCopyParams;

KS_FUNC void kestrane_bench_copy_transform(int x, int y, float r, float g, float b, float a,
                                           const KestraneBenchCopyParams* p, float* outR, float* outG,
                                           float* outB, float* outA) {
  (void)x; (void)y; (void)p;
  *outR = r; *outG = g; *outB = b; *outA = a;
}

KS_KERNEL_ENTRIES(KestraneBenchCopyKernelBuffers, KestraneBenchCopyKernelFunc, BENCH_COPY_PARAMS,
                  KestraneBenchCopyParams, kestrane_bench_copy_transform)
KS_CPU_ROWS_WHOLE(KestraneBenchCopyParams, kestrane_bench_copy_transform, KS_WHOLE_LEAD_RECORD)

#endif
