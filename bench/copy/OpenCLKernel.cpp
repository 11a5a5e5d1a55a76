#include "KestraneBenchCopy.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunBenchCopyOpenCLKernel(void* commandQueue, int width, int height BENCH_COPY_PARAMS(KS_ARG),
                             const float* input, float* output) {
  static kestrane::OpenCLProgram program("BenchCopy", "KestraneBenchCopyKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {BENCH_COPY_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
