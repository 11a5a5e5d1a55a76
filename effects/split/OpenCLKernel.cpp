// OpenCL runner of the Split effect; the program text is generated from the engine at build time.
#include "KestraneSplit.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunOpenCLKernelBuffers(void* commandQueue, int width, int height SPLIT_PARAMS(KS_ARG), const float* input,
                           float* output) {
  static kestrane::OpenCLProgram program("Split", "KestraneSplitKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {SPLIT_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
