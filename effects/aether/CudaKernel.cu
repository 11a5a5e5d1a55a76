// CUDA kernel (defined by the engine header) and its launcher for the Aether effect.
#include "KestraneAetherEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunAetherCudaKernel(void* stream, int width, int height, const KestraneAetherParams* params, const float* input,
                        float* output) {
  KS_CUDA_RUN(KestraneAetherKernelFunc, AETHER_PARAMS, stream, width, height, params, input, output);
}
