// CUDA kernel (defined by the engine header) and its launcher for the Duo effect.
#include "KestraneDuoEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunCudaKernel(void* stream, int width, int height, const KestraneDuoParams* params, const float* input,
                  float* output) {
  KS_CUDA_RUN(KestraneDuoKernel, DUO_PARAMS, stream, width, height, params, input, output);
}
