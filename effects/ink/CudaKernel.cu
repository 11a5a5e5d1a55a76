// CUDA kernel (defined by the engine header) and its launcher for the Ink effect.
#include "KestraneInkEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunInkCudaKernel(void* stream, int width, int height, const KestraneInkParams* params, const float* input,
                     float* output) {
  KS_CUDA_RUN(KestraneInkKernelFunc, INK_PARAMS, stream, width, height, params, input, output);
}
