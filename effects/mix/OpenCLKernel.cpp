// OpenCL runner of the Mix effect; the program text is generated from the engine at build time.
#include "KestraneMix.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunMixOpenCLKernel(void* commandQueue, int width, int height MIX_PARAMS(KS_ARG), const float* input,
                       float* output) {
  KS_OPENCL_RUN("Mix", "KestraneMixKernelBuffers", KernelSourceBuffers, MIX_PARAMS,
                commandQueue, width, height, input, output);
}
