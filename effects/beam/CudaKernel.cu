// CUDA kernel (defined by the engine header) and its launcher for the Beam effect.
#include "KestraneBeamEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunBeamCudaKernel(void* stream, int width, int height, const KestraneBeamParams* params, const float* input,
                      float* output) {
  KS_CUDA_RUN(KestraneBeamKernelFunc, BEAM_PARAMS, stream, width, height, params, input, output);
}
