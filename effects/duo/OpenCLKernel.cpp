// OpenCL runner of the Duo effect; the program text is generated from the engine at build time.
#include "KestraneDuo.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunOpenCLKernelBuffers(void* commandQueue, int width, int height DUO_PARAMS(KS_ARG), const float* input,
                           float* output) {
  KS_OPENCL_RUN("Duo", "KestraneDuoKernelBuffers", KernelSourceBuffers, DUO_PARAMS,
                commandQueue, width, height, input, output);
}
