// CUDA kernel (defined by the engine header) and its launcher for the Trim effect.
#include "KestraneTrimEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunCudaKernel(void* stream, int width, int height, const KestraneTrimParams* params, const float* src,
                  float* dst) {
  KS_CUDA_RUN(KestraneTrimKernel, TRIM_PARAMS, stream, width, height, params, src, dst);
}
