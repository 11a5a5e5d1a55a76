// OpenCL runner of the Rinse effect; the program text is generated from the engine at build time.
#include "KestraneRinse.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunRinseOpenCLKernel(void* commandQueue, int width, int height RINSE_PARAMS(KS_ARG), const float* input,
                         float* output) {
  static kestrane::OpenCLProgram program("Rinse", "KestraneRinseKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {RINSE_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
