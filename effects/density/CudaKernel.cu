// CUDA kernel (defined by the engine header) and its launcher for the Density effect.
#include "KestraneDensityEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunDensityGlobalCudaKernel(void* stream, int width, int height, const KestraneDensityGlobalParams* params,
                               const float* input, float* output) {
  KS_CUDA_RUN(KestraneDensityGlobalKernelFunc, DENSITY_PARAMS, stream, width, height, params, input, output);
}
