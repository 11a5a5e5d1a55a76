// OpenCL runner of the Density effect; the program text is generated from the engine at build time.
#include "KestraneDensity.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunDensityGlobalOpenCLKernel(void* commandQueue, int width, int height DENSITY_PARAMS(KS_ARG),
                                 const float* input, float* output) {
  static kestrane::OpenCLProgram program("DensityGlobal", "KestraneDensityGlobalKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {DENSITY_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
