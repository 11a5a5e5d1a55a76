// OpenCL runner of the Silver effect; the program text is generated from the engine at build time.
#include "KestraneSilver.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunSilverOpenCLKernel(void* commandQueue, int width, int height SILVER_PARAMS(KS_ARG), const float* input,
                          float* output) {
  KS_OPENCL_RUN("Silver", "KestraneSilverKernelBuffers", KernelSourceBuffers, SILVER_PARAMS,
                commandQueue, width, height, input, output);
}
