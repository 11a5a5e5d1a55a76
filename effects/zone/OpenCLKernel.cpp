// OpenCL runner of the Zone effect; the program text is generated from the engine at build time.
#include "KestraneZone.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunZoneOpenCLKernel(void* commandQueue, int width, int height ZONE_PARAMS(KS_ARG), const float* input,
                        float* output) {
  static kestrane::OpenCLProgram program("Zone", "KestraneZoneKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {ZONE_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
