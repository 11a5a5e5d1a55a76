// OpenCL runner of the Tone effect; the program text is generated from the engine at build time.
#include "KestraneTone.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunOpenCLKernelBuffers(void* commandQueue, int width, int height TONE_PARAMS(KS_ARG), const float* input,
                           float* output) {
  KS_OPENCL_RUN("Tone", "KestraneToneKernelBuffers", KernelSourceBuffers, TONE_PARAMS,
                commandQueue, width, height, input, output);
}
