// OpenCL runner of the Mix effect; the program text is generated from the engine at build time.
#include "KestraneMix.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunMixOpenCLKernel(void* commandQueue, int width, int height MIX_PARAMS(KS_ARG), const float* input,
                       float* output) {
  static kestrane::OpenCLProgram program("Mix", "KestraneMixKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {MIX_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
