// OpenCL runner of the Neutrals effect; the program text is generated from the engine at build time.
#include "KestraneNeutrals.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunNeutralsOpenCLKernel(void* commandQueue, int width, int height NEUTRALS_PARAMS(KS_ARG), const float* input,
                            float* output) {
  KS_OPENCL_RUN("Neutrals", "KestraneNeutralsKernelBuffers", KernelSourceBuffers, NEUTRALS_PARAMS,
                commandQueue, width, height, input, output);
}
