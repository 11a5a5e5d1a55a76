// OpenCL runner of the Zone effect; the program text is generated from the engine at build time.
#include "KestraneZone.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunZoneOpenCLKernel(void* commandQueue, int width, int height ZONE_PARAMS(KS_ARG), const float* input,
                        float* output) {
  KS_OPENCL_RUN("Zone", "KestraneZoneKernelBuffers", KernelSourceBuffers, ZONE_PARAMS,
                commandQueue, width, height, input, output);
}
