// OpenCL runner of the Elements effect; the program text is generated from the engine at build time.
#include "KestraneElements.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunElementsOpenCLKernel(void* commandQueue, int width, int height ELEMENTS_PARAMS(KS_ARG), const float* input,
                            float* output) {
  static kestrane::OpenCLProgram program("Elements", "KestraneElementsKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {ELEMENTS_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
