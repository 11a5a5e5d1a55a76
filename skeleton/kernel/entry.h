/* Kernel entries, written once for every effect.
 *
 * An effect's engine header ends with one KS_ENGINE line (KS_ENGINE_WH for an engine
 * that takes the working size as its first two arguments), which defines:
 * - the engine's transform, its frame part followed by its pixel part (see
 *   cpu_rows.h): what the GPU kernels and the scalar CPU path call;
 * - the kernels (KS_KERNEL_ENTRIES): compiled as OpenCL C the OpenCL kernel,
 *   compiled by nvcc (or for the CUDA launch emulation used in tests) the CUDA
 *   kernel, and compiled as plain C++ nothing;
 * - the CPU row loops (KS_CPU_ROWS).
 *
 * Both kernels take (p_Width, p_Height, <the record's parameter fields in record
 * order>, source buffer, output buffer), process the whole source image, read the
 * source pixel, run the CPU engine's own function on it and write the result. The
 * engine draws its HUD itself from the pixel's x and y (rows counted upward from
 * the buffer's first row) and the working width and height.
 */
#ifndef KESTRANE_KERNEL_ENTRY_H
#define KESTRANE_KERNEL_ENTRY_H

#include "compat.h"
#include "cpu_rows.h"

/* The transform NAME of an engine whose record carries the working size (width,
 * height); _WH: one that takes the size as its first two arguments. */
#define KS_TRANSFORM(NAME, RECORD, FRAME, FRAME_FN, PIXEL_FN)                                           \
  KS_FUNC void NAME(int x, int y, float r, float g, float b, float a, const RECORD* p, float* oR, float* oG, \
                    float* oB, float* oA) {                                                             \
    FRAME f;                                                                                            \
    FRAME_FN(p, p->width, p->height, &f);                                                               \
    PIXEL_FN(x, y, r, g, b, a, p, &f, oR, oG, oB, oA);                                                  \
  }
#define KS_TRANSFORM_WH(NAME, RECORD, FRAME, FRAME_FN, PIXEL_FN)                                        \
  KS_FUNC void NAME(int width, int height, int x, int y, float r, float g, float b, float a, const RECORD* p, \
                    float* oR, float* oG, float* oB, float* oA) {                                       \
    FRAME f;                                                                                            \
    FRAME_FN(p, width, height, &f);                                                                     \
    PIXEL_FN(x, y, r, g, b, a, p, &f, oR, oG, oB, oA);                                                  \
  }

#if defined(__OPENCL_VERSION__)
#define KS_KERNEL_DECL __kernel void
#define KS_THREAD_XY(x, y)             \
  const int x = (int)get_global_id(0); \
  const int y = (int)get_global_id(1)
#elif defined(__CUDACC__) || defined(KS_EMULATE_CUDA)
#if defined(KS_EMULATE_CUDA)
/* Host emulation of a CUDA launch, for tests on machines without a GPU: the
 * launcher loops these indices over the grid and calls the kernel as a function. */
struct ks_dim3 {
  unsigned int x, y, z;
  ks_dim3(unsigned int x_ = 1, unsigned int y_ = 1, unsigned int z_ = 1) : x(x_), y(y_), z(z_) {}
};
typedef ks_dim3 dim3;
static dim3 blockIdx, threadIdx, blockDim, gridDim;
#define KS_KERNEL_DECL static void
#else
#define KS_KERNEL_DECL __global__ void
#endif
#define KS_THREAD_XY(x, y)                                   \
  const int x = (int)(blockIdx.x * blockDim.x + threadIdx.x); \
  const int y = (int)(blockIdx.y * blockDim.y + threadIdx.y)
#endif

#if defined(__OPENCL_VERSION__) || defined(__CUDACC__) || defined(KS_EMULATE_CUDA)

/* Shared body: bounds test, packed RGBA index in size_t, engine, write. LEAD is
 * KS_LEAD_RECORD (the engine reads the working size from the record) or
 * KS_LEAD_WH (the engine takes it as its first two arguments). */
#define KS_LEAD_RECORD
#define KS_LEAD_WH p_Width, p_Height,
#define KS_SET_RECORD_SIZE p.width = p_Width; p.height = p_Height;
#define KS_NO_RECORD_SIZE

#define KS_KERNEL_BODY(PARAMS, RECORD, SET_SIZE, TRANSFORM, LEAD)                        \
  {                                                                                      \
    KS_THREAD_XY(x, y);                                                                  \
    if (x >= p_Width || y >= p_Height) return;                                           \
    RECORD p;                                                                            \
    PARAMS(KS_COPY)                                                                      \
    SET_SIZE                                                                             \
    const size_t idx = ((size_t)y * (size_t)p_Width + (size_t)x) * 4;                    \
    float oR, oG, oB, oA;                                                                \
    TRANSFORM(LEAD x, y, p_Input[idx], p_Input[idx + 1], p_Input[idx + 2],               \
              p_Input[idx + 3], &p, &oR, &oG, &oB, &oA);                                 \
    p_Output[idx] = oR;                                                                  \
    p_Output[idx + 1] = oG;                                                              \
    p_Output[idx + 2] = oB;                                                              \
    p_Output[idx + 3] = oA;                                                              \
  }

#define KS_KERNEL_SIGNATURE(NAME, PARAMS)                       \
  KS_KERNEL_DECL NAME(int p_Width, int p_Height PARAMS(KS_ARG), \
                      KS_GLOBAL const float* p_Input, KS_GLOBAL float* p_Output)

#if defined(__OPENCL_VERSION__)
#define KS_PICK_NAME(CL_NAME, CUDA_NAME) CL_NAME
#else
#define KS_PICK_NAME(CL_NAME, CUDA_NAME) CUDA_NAME
#endif

#define KS_KERNEL_ENTRIES(CL_NAME, CUDA_NAME, PARAMS, RECORD, TRANSFORM) \
  KS_KERNEL_SIGNATURE(KS_PICK_NAME(CL_NAME, CUDA_NAME), PARAMS)          \
  KS_KERNEL_BODY(PARAMS, RECORD, KS_SET_RECORD_SIZE, TRANSFORM, KS_LEAD_RECORD)
#define KS_KERNEL_ENTRIES_WH(CL_NAME, CUDA_NAME, PARAMS, RECORD, TRANSFORM) \
  KS_KERNEL_SIGNATURE(KS_PICK_NAME(CL_NAME, CUDA_NAME), PARAMS)             \
  KS_KERNEL_BODY(PARAMS, RECORD, KS_NO_RECORD_SIZE, TRANSFORM, KS_LEAD_WH)

#else
#define KS_KERNEL_ENTRIES(CL_NAME, CUDA_NAME, PARAMS, RECORD, TRANSFORM)
#define KS_KERNEL_ENTRIES_WH(CL_NAME, CUDA_NAME, PARAMS, RECORD, TRANSFORM_WH)
#endif

#define KS_ENGINE(TRANSFORM, CL_NAME, CUDA_NAME, PARAMS, RECORD, FRAME, FRAME_FN, PIXEL_FN, PATHS) \
  KS_TRANSFORM(TRANSFORM, RECORD, FRAME, FRAME_FN, PIXEL_FN)                                    \
  KS_KERNEL_ENTRIES(CL_NAME, CUDA_NAME, PARAMS, RECORD, TRANSFORM)                              \
  KS_CPU_ROWS(RECORD, FRAME, FRAME_FN, PIXEL_FN, PATHS)
#define KS_ENGINE_WH(TRANSFORM, CL_NAME, CUDA_NAME, PARAMS, RECORD, FRAME, FRAME_FN, PIXEL_FN, PATHS) \
  KS_TRANSFORM_WH(TRANSFORM, RECORD, FRAME, FRAME_FN, PIXEL_FN)                                    \
  KS_KERNEL_ENTRIES_WH(CL_NAME, CUDA_NAME, PARAMS, RECORD, TRANSFORM)                              \
  KS_CPU_ROWS(RECORD, FRAME, FRAME_FN, PIXEL_FN, PATHS)

#endif
