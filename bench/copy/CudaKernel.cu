#include "KestraneBenchCopyEngine.h"
#include "../../skeleton/kernel/cuda_launch.h"

int RunBenchCopyCudaKernel(void* stream, int width, int height, const KestraneBenchCopyParams* params,
                           const float* input, float* output) {
  KS_CUDA_RUN(KestraneBenchCopyKernelFunc, BENCH_COPY_PARAMS, stream, width, height, params, input, output);
}
