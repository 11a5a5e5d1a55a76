// A pass-through bundle on the same skeleton: the benchmark's reference.
#pragma once

#include "Effect.h"
#include "KestraneBenchCopyEngine.h"

int RunBenchCopyOpenCLKernel(void* commandQueue, int width, int height BENCH_COPY_PARAMS(KS_ARG),
                             const float* input, float* output);
int RunBenchCopyCudaKernel(void* stream, int width, int height, const KestraneBenchCopyParams* params,
                           const float* input, float* output);

struct BenchCopyDef {
  using Params = KestraneBenchCopyParams;
  static constexpr const char* kIdentifier = "com.kestrane.benchcopy";
  static constexpr unsigned kMajor = 1, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Bench Copy";
  static constexpr const char* kDescription = "Pass-through reference for the benchmark.";
  static const kestrane::Page& page();
  static bool isIdentity(const kestrane::ParamValues&) { return false; }
  static void cpu(int, int, int x, int y, float r, float g, float b, float a, const Params* p, float* oR,
                  float* oG, float* oB, float* oA) {
    kestrane_bench_copy_transform(x, y, r, g, b, a, p, oR, oG, oB, oA);
  }
  static int runOpenCL(void* queue, int w, int h, const Params& p, const float* in, float* out) {
    return RunBenchCopyOpenCLKernel(queue, w, h BENCH_COPY_PARAMS(KS_FROM_RECORD), in, out);
  }
  static int runCuda(void* stream, int w, int h, const Params& p, const float* in, float* out) {
    return RunBenchCopyCudaKernel(stream, w, h, &p, in, out);
  }
};

class KestraneBenchCopyProcessor final : public kestrane::Processor<BenchCopyDef> {
 public:
  using Processor::Processor;
};
class KestraneBenchCopy final : public kestrane::Effect<BenchCopyDef, KestraneBenchCopyProcessor> {
 public:
  using Effect::Effect;
};
class KestraneBenchCopyFactory final
    : public kestrane::Factory<KestraneBenchCopyFactory, BenchCopyDef, KestraneBenchCopy> {};
