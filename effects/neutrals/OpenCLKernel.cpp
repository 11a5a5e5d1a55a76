// OpenCL runner of the Neutrals effect; the program text is generated from the engine at build time.
#include "KestraneNeutrals.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunNeutralsOpenCLKernel(void* commandQueue, int width, int height NEUTRALS_PARAMS(KS_ARG), const float* input,
                            float* output) {
  static kestrane::OpenCLProgram program("Neutrals", "KestraneNeutralsKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {NEUTRALS_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
