// OpenCL runner of the Volume effect; the program text is generated from the engine at build time.
#include "KestraneVolume.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunOpenCLKernelBuffers(void* commandQueue, int width, int height VOLUME_PARAMS(KS_ARG), const float* input,
                           float* output) {
  KS_OPENCL_RUN("Volume", "KestraneVolumeKernelBuffers", KernelSourceBuffers, VOLUME_PARAMS,
                commandQueue, width, height, input, output);
}
