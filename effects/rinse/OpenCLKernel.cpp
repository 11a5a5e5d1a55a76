// OpenCL runner of the Rinse effect; the program text is generated from the engine at build time.
#include "KestraneRinse.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunRinseOpenCLKernel(void* commandQueue, int width, int height RINSE_PARAMS(KS_ARG), const float* input,
                         float* output) {
  KS_OPENCL_RUN("Rinse", "KestraneRinseKernelBuffers", KernelSourceBuffers, RINSE_PARAMS,
                commandQueue, width, height, input, output);
}
