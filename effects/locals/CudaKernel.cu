// CUDA kernel (defined by the engine header) and its launcher for the Locals effect.
#include "KestraneLocalsEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunLocalsCudaKernel(void* stream, int width, int height, const KestraneLocalsParams* params, const float* input,
                        float* output) {
  KS_CUDA_RUN(KestraneLocalsKernelFunc, LOCALS_PARAMS, stream, width, height, params, input, output);
}
