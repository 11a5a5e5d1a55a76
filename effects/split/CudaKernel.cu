// CUDA kernel (defined by the engine header) and its launcher for the Split effect.
#include "KestraneSplitEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunCudaKernel(void* stream, int width, int height, const KestraneSplitParams* params, const float* input,
                  float* output) {
  KS_CUDA_RUN(KestraneSplitKernel, SPLIT_PARAMS, stream, width, height, params, input, output);
}
