// OpenCL runner of the Wash effect; the program text is generated from the engine at build time.
#include "KestraneWash.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunWashOpenCLKernel(void* commandQueue, int width, int height WASH_PARAMS(KS_ARG), const float* input,
                        float* output) {
  KS_OPENCL_RUN("Wash", "KestraneWashKernelBuffers", KernelSourceBuffers, WASH_PARAMS,
                commandQueue, width, height, input, output);
}
