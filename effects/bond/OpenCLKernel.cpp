// OpenCL runner of the Bond effect; the program text is generated from the engine at build time.
#include "KestraneBond.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunBondOpenCLKernel(void* commandQueue, int width, int height BOND_PARAMS(KS_ARG), const float* input,
                        float* output) {
  static kestrane::OpenCLProgram program("Bond", "KestraneBondKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {BOND_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
