// OpenCL runner of the Aether effect; the program text is generated from the engine at build time.
#include "KestraneAether.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceAetherBuffers;

int RunAetherOpenCLKernel(void* commandQueue, int width, int height AETHER_PARAMS(KS_ARG), const float* input,
                          float* output) {
  KS_OPENCL_RUN("Aether", "KestraneAetherKernelBuffers", KernelSourceAetherBuffers, AETHER_PARAMS,
                commandQueue, width, height, input, output);
}
