// OpenCL runner of the Split effect; the program text is generated from the engine at build time.
#include "KestraneSplit.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunOpenCLKernelBuffers(void* commandQueue, int width, int height SPLIT_PARAMS(KS_ARG), const float* input,
                           float* output) {
  KS_OPENCL_RUN("Split", "KestraneSplitKernelBuffers", KernelSourceBuffers, SPLIT_PARAMS,
                commandQueue, width, height, input, output);
}
