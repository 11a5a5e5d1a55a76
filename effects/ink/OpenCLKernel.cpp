// OpenCL runner of the Ink effect; the program text is generated from the engine at build time.
#include "KestraneInk.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunInkOpenCLKernel(void* commandQueue, int width, int height INK_PARAMS(KS_ARG), const float* input,
                       float* output) {
  KS_OPENCL_RUN("Ink", "KestraneInkKernelBuffers", KernelSourceBuffers, INK_PARAMS,
                commandQueue, width, height, input, output);
}
