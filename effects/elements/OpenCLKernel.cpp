// OpenCL runner of the Elements effect; the program text is generated from the engine at build time.
#include "KestraneElements.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunElementsOpenCLKernel(void* commandQueue, int width, int height ELEMENTS_PARAMS(KS_ARG), const float* input,
                            float* output) {
  KS_OPENCL_RUN("Elements", "KestraneElementsKernelBuffers", KernelSourceBuffers, ELEMENTS_PARAMS,
                commandQueue, width, height, input, output);
}
