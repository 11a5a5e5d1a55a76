// CUDA kernel (defined by the engine header) and its launcher for the Negative effect.
#include "KestraneNegativeEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunNegativeCudaKernel(void* stream, int width, int height, const KestraneNegativeParams* params,
                          const float* input, float* output) {
  KS_CUDA_RUN(KestraneNegativeKernelFunc, NEGATIVE_PARAMS, stream, width, height, params, input, output);
}
