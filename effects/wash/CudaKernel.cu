// CUDA kernel (defined by the engine header) and its launcher for the Wash effect.
#include "KestraneWashEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunWashCudaKernel(void* stream, int width, int height, const KestraneWashParams* params, const float* input,
                      float* output) {
  KS_CUDA_RUN(KestraneWashKernelFunc, WASH_PARAMS, stream, width, height, params, input, output);
}
