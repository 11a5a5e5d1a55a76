// OpenCL runner of the Locals effect; the program text is generated from the engine at build time.
#include "KestraneLocals.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunLocalsOpenCLKernel(void* commandQueue, int width, int height LOCALS_PARAMS(KS_ARG), const float* input,
                          float* output) {
  KS_OPENCL_RUN("Locals", "KestraneLocalsKernelBuffers", KernelSourceBuffers, LOCALS_PARAMS,
                commandQueue, width, height, input, output);
}
