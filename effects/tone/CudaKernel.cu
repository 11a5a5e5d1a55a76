// CUDA kernel (defined by the engine header) and its launcher for the Tone effect.
#include "KestraneToneEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunCudaKernel(void* stream, int width, int height, const KestraneToneParams* params, const float* src,
                  float* dst) {
  KS_CUDA_RUN(KestraneToneKernel, TONE_PARAMS, stream, width, height, params, src, dst);
}
