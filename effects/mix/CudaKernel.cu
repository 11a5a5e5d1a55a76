// CUDA kernel (defined by the engine header) and its launcher for the Mix effect.
#include "KestraneMixEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunMixCudaKernel(void* stream, int width, int height, const KestraneMixParams* params, const float* input,
                     float* output) {
  KS_CUDA_RUN(KestraneMixKernelFunc, MIX_PARAMS, stream, width, height, params, input, output);
}
