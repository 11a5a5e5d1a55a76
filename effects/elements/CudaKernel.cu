// CUDA kernel (defined by the engine header) and its launcher for the Elements effect.
#include "KestraneElementsEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunElementsCudaKernel(void* stream, int width, int height, const KestraneElementsParams* params,
                          const float* input, float* output) {
  KS_CUDA_RUN(KestraneElementsKernelFunc, ELEMENTS_PARAMS, stream, width, height, params, input, output);
}
