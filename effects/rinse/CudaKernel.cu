// CUDA kernel (defined by the engine header) and its launcher for the Rinse effect.
#include "KestraneRinseEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunRinseCudaKernel(void* stream, int width, int height, const KestraneRinseParams* params, const float* input,
                       float* output) {
  KS_CUDA_RUN(KestraneRinseKernelFunc, RINSE_PARAMS, stream, width, height, params, input, output);
}
