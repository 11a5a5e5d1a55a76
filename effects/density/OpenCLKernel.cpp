// OpenCL runner of the Density effect; the program text is generated from the engine at build time.
#include "KestraneDensity.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunDensityGlobalOpenCLKernel(void* commandQueue, int width, int height DENSITY_PARAMS(KS_ARG),
                                 const float* input, float* output) {
  KS_OPENCL_RUN("DensityGlobal", "KestraneDensityGlobalKernelBuffers", KernelSourceBuffers, DENSITY_PARAMS,
                commandQueue, width, height, input, output);
}
