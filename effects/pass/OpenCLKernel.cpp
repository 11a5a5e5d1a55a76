// OpenCL runner of the Pass effect; the program text is generated from the engine at build time.
#include "KestranePass.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunPassOpenCLKernel(void* commandQueue, int width, int height PASS_PARAMS(KS_ARG), const float* input,
                        float* output) {
  KS_OPENCL_RUN("Pass", "KestranePassKernelBuffers", KernelSourceBuffers, PASS_PARAMS,
                commandQueue, width, height, input, output);
}
