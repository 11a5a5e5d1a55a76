// CUDA kernel (defined by the engine header) and its launcher for the Punch effect.
#include "KestranePunchEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunPunchCudaKernel(void* stream, int width, int height, const KestranePunchParams* params, const float* input,
                       float* output) {
  KS_CUDA_RUN(KestranePunchKernelFunc, PUNCH_PARAMS, stream, width, height, params, input, output);
}
