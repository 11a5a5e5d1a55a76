// CUDA kernel (defined by the engine header) and its launcher for the Silver effect.
#include "KestraneSilverEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunSilverCudaKernel(void* stream, int width, int height, const KestraneSilverParams* params, const float* input,
                        float* output) {
  KS_CUDA_RUN(KestraneSilverKernelFunc, SILVER_PARAMS, stream, width, height, params, input, output);
}
