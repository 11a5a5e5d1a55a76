// OpenCL runner of the Duo effect; the program text is generated from the engine at build time.
#include "KestraneDuo.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunOpenCLKernelBuffers(void* commandQueue, int width, int height DUO_PARAMS(KS_ARG), const float* input,
                           float* output) {
  static kestrane::OpenCLProgram program("Duo", "KestraneDuoKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {DUO_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
