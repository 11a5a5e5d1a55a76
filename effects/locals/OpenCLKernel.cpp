// OpenCL runner of the Locals effect; the program text is generated from the engine at build time.
#include "KestraneLocals.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunLocalsOpenCLKernel(void* commandQueue, int width, int height LOCALS_PARAMS(KS_ARG), const float* input,
                          float* output) {
  static kestrane::OpenCLProgram program("Locals", "KestraneLocalsKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {LOCALS_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
