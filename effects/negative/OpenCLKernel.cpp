// OpenCL runner of the Negative effect; the program text is generated from the engine at build time.
#include "KestraneNegative.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunNegativeOpenCLKernel(void* commandQueue, int width, int height NEGATIVE_PARAMS(KS_ARG), const float* input,
                            float* output) {
  static kestrane::OpenCLProgram program("Negative", "KestraneNegativeKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {NEGATIVE_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
