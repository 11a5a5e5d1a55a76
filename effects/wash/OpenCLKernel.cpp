// OpenCL runner of the Wash effect; the program text is generated from the engine at build time.
#include "KestraneWash.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunWashOpenCLKernel(void* commandQueue, int width, int height WASH_PARAMS(KS_ARG), const float* input,
                        float* output) {
  static kestrane::OpenCLProgram program("Wash", "KestraneWashKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {WASH_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
