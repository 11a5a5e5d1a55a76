/* The CUDA launcher every effect shares: 16 x 16 blocks over the whole source image
 * on the host's stream. Included by each effect's CudaKernel.cu after its engine. */
#ifndef KESTRANE_KERNEL_CUDA_LAUNCH_H
#define KESTRANE_KERNEL_CUDA_LAUNCH_H

#include "entry.h"

#define KS_UNPACK(type, name) , params->name

#if defined(KS_EMULATE_CUDA)
#define KS_LAUNCH(KERNEL, GRID, BLOCK, STREAM, ...)                                   \
  do {                                                                                \
    (void)(STREAM);                                                                   \
    gridDim = (GRID);                                                                 \
    blockDim = (BLOCK);                                                               \
    for (blockIdx.y = 0; blockIdx.y < gridDim.y; ++blockIdx.y)                        \
      for (blockIdx.x = 0; blockIdx.x < gridDim.x; ++blockIdx.x)                      \
        for (threadIdx.y = 0; threadIdx.y < blockDim.y; ++threadIdx.y)                \
          for (threadIdx.x = 0; threadIdx.x < blockDim.x; ++threadIdx.x) KERNEL(__VA_ARGS__); \
  } while (0)
/* Nothing can fail in the emulation. */
static inline int ks_cuda_finish(void* stream) {
  (void)stream;
  return 0;
}
#else
#include <cuda_runtime.h>
#define KS_LAUNCH(KERNEL, GRID, BLOCK, STREAM, ...) \
  KERNEL<<<(GRID), (BLOCK), 0, static_cast<cudaStream_t>(STREAM)>>>(__VA_ARGS__)
/* A launch that failed (no driver, no device, bad configuration) is an error of this
 * render. Without a host stream the work went to the default stream: wait for it, so
 * the host never reads an unfinished output. */
static inline int ks_cuda_finish(void* stream) {
  cudaError_t err = cudaGetLastError();
  if (err == cudaSuccess && stream == nullptr) err = cudaStreamSynchronize(0);
  return static_cast<int>(err);
}
#endif

/* Grid of ceil(W/16) x ceil(H/16) blocks of 16 x 16 threads. */
static inline dim3 ks_cuda_grid(int width, int height) {
  return dim3((unsigned int)((width + 15) / 16), (unsigned int)((height + 15) / 16), 1);
}

/* Launches KERNEL(width, height, <PARAMS of *params>, input, output) and returns
 * the launch's status (0 on success). */
#define KS_CUDA_RUN(KERNEL, PARAMS, stream, width, height, params, input, output)          \
  if ((width) <= 0 || (height) <= 0) return 0;                                            \
  KS_LAUNCH(KERNEL, ks_cuda_grid((width), (height)), dim3(16, 16, 1), (stream), (width), \
            (height) PARAMS(KS_UNPACK), (input), (output));                               \
  return ks_cuda_finish(stream)

#endif
