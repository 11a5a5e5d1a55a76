// OpenCL runner of the Beam effect; the program text is generated from the engine at build time.
#include "KestraneBeam.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunBeamOpenCLKernel(void* commandQueue, int width, int height BEAM_PARAMS(KS_ARG), const float* input,
                        float* output) {
  static kestrane::OpenCLProgram program("Beam", "KestraneBeamKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {BEAM_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
