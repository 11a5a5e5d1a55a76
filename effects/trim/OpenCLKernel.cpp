// OpenCL runner of the Trim effect; the program text is generated from the engine at build time.
#include "KestraneTrim.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunOpenCLKernelBuffers(void* commandQueue, int width, int height TRIM_PARAMS(KS_ARG), const float* input,
                           float* output) {
  KS_OPENCL_RUN("Trim", "KestraneTrimKernelBuffers", KernelSourceBuffers, TRIM_PARAMS,
                commandQueue, width, height, input, output);
}
