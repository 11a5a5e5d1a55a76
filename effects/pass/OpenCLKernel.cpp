// OpenCL runner of the Pass effect; the program text is generated from the engine at build time.
#include "KestranePass.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunPassOpenCLKernel(void* commandQueue, int width, int height PASS_PARAMS(KS_ARG), const float* input,
                        float* output) {
  static kestrane::OpenCLProgram program("Pass", "KestranePassKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {PASS_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
