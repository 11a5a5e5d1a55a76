// OpenCL runner of the Aether effect; the program text is generated from the engine at build time.
#include "KestraneAether.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceAetherBuffers;

int RunAetherOpenCLKernel(void* commandQueue, int width, int height AETHER_PARAMS(KS_ARG), const float* input,
                          float* output) {
  static kestrane::OpenCLProgram program("Aether", "KestraneAetherKernelBuffers", KernelSourceAetherBuffers);
  const kestrane::KernelScalar scalars[] = {AETHER_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
