// OpenCL runner of the Silver effect; the program text is generated from the engine at build time.
#include "KestraneSilver.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunSilverOpenCLKernel(void* commandQueue, int width, int height SILVER_PARAMS(KS_ARG), const float* input,
                          float* output) {
  static kestrane::OpenCLProgram program("Silver", "KestraneSilverKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {SILVER_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
