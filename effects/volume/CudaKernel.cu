// CUDA kernel (defined by the engine header) and its launcher for the Volume effect.
#include "KestraneVolumeEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunCudaKernel(void* stream, int width, int height, const KestraneVolumeParams* params, const float* input,
                  float* output) {
  KS_CUDA_RUN(KestraneVolumeKernel, VOLUME_PARAMS, stream, width, height, params, input, output);
}
