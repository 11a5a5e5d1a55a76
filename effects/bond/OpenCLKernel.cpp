// OpenCL runner of the Bond effect; the program text is generated from the engine at build time.
#include "KestraneBond.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunBondOpenCLKernel(void* commandQueue, int width, int height BOND_PARAMS(KS_ARG), const float* input,
                        float* output) {
  KS_OPENCL_RUN("Bond", "KestraneBondKernelBuffers", KernelSourceBuffers, BOND_PARAMS,
                commandQueue, width, height, input, output);
}
