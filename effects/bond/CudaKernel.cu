// CUDA kernel (defined by the engine header) and its launcher for the Bond effect.
#include "KestraneBondEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunBondCudaKernel(void* stream, int width, int height, const KestraneBondParams* params, const float* input,
                      float* output) {
  KS_CUDA_RUN(KestraneBondKernelFunc, BOND_PARAMS, stream, width, height, params, input, output);
}
