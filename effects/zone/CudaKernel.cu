// CUDA kernel (defined by the engine header) and its launcher for the Zone effect.
#include "KestraneZoneEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunZoneCudaKernel(void* stream, int width, int height, const KestraneZoneParams* params, const float* input,
                      float* output) {
  KS_CUDA_RUN(KestraneZoneKernelFunc, ZONE_PARAMS, stream, width, height, params, input, output);
}
