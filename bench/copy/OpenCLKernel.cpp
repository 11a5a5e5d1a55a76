/*
 * Runs the bench copy's OpenCL kernel, built from the extern program text KernelSourceBuffers, on
 * the host's command queue over width by height float images.
 */
#include "KestraneBenchCopy.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunBenchCopyOpenCLKernel(void* commandQueue, int width, int height BENCH_COPY_PARAMS(KS_ARG),
                             const float* input, float* output) {
  KS_OPENCL_RUN("BenchCopy", "KestraneBenchCopyKernelBuffers", KernelSourceBuffers, BENCH_COPY_PARAMS,
                commandQueue, width, height, input, output);
}
