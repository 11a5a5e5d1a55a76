// CUDA kernel (defined by the engine header) and its launcher for the Neutrals effect.
#include "KestraneNeutralsEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunNeutralsCudaKernel(void* stream, int width, int height, const KestraneNeutralsParams* params,
                          const float* input, float* output) {
  KS_CUDA_RUN(KestraneNeutralsKernelFunc, NEUTRALS_PARAMS, stream, width, height, params, input, output);
}
