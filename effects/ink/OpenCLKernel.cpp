// OpenCL runner of the Ink effect; the program text is generated from the engine at build time.
#include "KestraneInk.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunInkOpenCLKernel(void* commandQueue, int width, int height INK_PARAMS(KS_ARG), const float* input,
                       float* output) {
  static kestrane::OpenCLProgram program("Ink", "KestraneInkKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {INK_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
