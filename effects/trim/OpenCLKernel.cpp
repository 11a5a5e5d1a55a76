// OpenCL runner of the Trim effect; the program text is generated from the engine at build time.
#include "KestraneTrim.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunOpenCLKernelBuffers(void* commandQueue, int width, int height TRIM_PARAMS(KS_ARG), const float* input,
                           float* output) {
  static kestrane::OpenCLProgram program("Trim", "KestraneTrimKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {TRIM_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
