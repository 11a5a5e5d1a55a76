// OpenCL runner of the Punch effect; the program text is generated from the engine at build time.
#include "KestranePunch.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunPunchOpenCLKernel(void* commandQueue, int width, int height PUNCH_PARAMS(KS_ARG), const float* input,
                         float* output) {
  KS_OPENCL_RUN("Punch", "KestranePunchKernelBuffers", KernelSourceBuffers, PUNCH_PARAMS,
                commandQueue, width, height, input, output);
}
