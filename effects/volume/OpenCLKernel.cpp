// OpenCL runner of the Volume effect; the program text is generated from the engine at build time.
#include "KestraneVolume.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunOpenCLKernelBuffers(void* commandQueue, int width, int height VOLUME_PARAMS(KS_ARG), const float* input,
                           float* output) {
  static kestrane::OpenCLProgram program("Volume", "KestraneVolumeKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {VOLUME_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
