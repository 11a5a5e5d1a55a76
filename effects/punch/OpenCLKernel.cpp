// OpenCL runner of the Punch effect; the program text is generated from the engine at build time.
#include "KestranePunch.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunPunchOpenCLKernel(void* commandQueue, int width, int height PUNCH_PARAMS(KS_ARG), const float* input,
                         float* output) {
  static kestrane::OpenCLProgram program("Punch", "KestranePunchKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {PUNCH_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
