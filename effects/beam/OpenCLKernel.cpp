// OpenCL runner of the Beam effect; the program text is generated from the engine at build time.
#include "KestraneBeam.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunBeamOpenCLKernel(void* commandQueue, int width, int height BEAM_PARAMS(KS_ARG), const float* input,
                        float* output) {
  KS_OPENCL_RUN("Beam", "KestraneBeamKernelBuffers", KernelSourceBuffers, BEAM_PARAMS,
                commandQueue, width, height, input, output);
}
