// CUDA kernel (defined by the engine header) and its launcher for the Pass effect.
#include "KestranePassEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunPassCudaKernel(void* stream, int width, int height, const KestranePassParams* params, const float* src,
                      float* dst) {
  KS_CUDA_RUN(KestranePassKernel, PASS_PARAMS, stream, width, height, params, src, dst);
}
