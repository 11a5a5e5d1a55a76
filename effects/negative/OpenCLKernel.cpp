// OpenCL runner of the Negative effect; the program text is generated from the engine at build time.
#include "KestraneNegative.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunNegativeOpenCLKernel(void* commandQueue, int width, int height NEGATIVE_PARAMS(KS_ARG), const float* input,
                            float* output) {
  KS_OPENCL_RUN("Negative", "KestraneNegativeKernelBuffers", KernelSourceBuffers, NEGATIVE_PARAMS,
                commandQueue, width, height, input, output);
}
