// OpenCL runner of the Tone effect; the program text is generated from the engine at build time.
#include "KestraneTone.h"
#include "OpenCLRunner.h"

extern const char* const KernelSourceBuffers;

int RunOpenCLKernelBuffers(void* commandQueue, int width, int height TONE_PARAMS(KS_ARG), const float* input,
                           float* output) {
  static kestrane::OpenCLProgram program("Tone", "KestraneToneKernelBuffers", KernelSourceBuffers);
  const kestrane::KernelScalar scalars[] = {TONE_PARAMS(KS_SCALAR)};
  return program.run(commandQueue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output);
}
