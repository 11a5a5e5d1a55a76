// The Negative film-emulsion effect.
#pragma once

#include "Effect.h"
#include "KestraneNegativeEngine.h"

int RunNegativeOpenCLKernel(void* commandQueue, int width, int height NEGATIVE_PARAMS(KS_ARG), const float* input,
                            float* output);
int RunNegativeCudaKernel(void* stream, int width, int height, const KestraneNegativeParams* params,
                          const float* input, float* output);

struct NegativeDef {
  using Params = KestraneNegativeParams;
  static constexpr const char* kIdentifier = "com.kestrane.negative";
  static constexpr unsigned kMajor = 5, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Negative";
  static constexpr const char* kDescription =
      "Pure Emulsion Physics v5.0 — Kodak/Fuji spectral chemistry, DMax architecture, inter-image linkage, "
      "shadow protection.";
  static const kestrane::Page& page();
  // At density 0 the invariance and drift stages would still move non-grey pixels;
  // the host is told to skip them all the same.
  static bool isIdentity(const kestrane::ParamValues& v) {
    const double density = v.number("density");
    const bool hud = v.flag("hudOnOff");
    return density == 0.0 && !hud;
  }
  static void cpu(int, int, int x, int y, float r, float g, float b, float a, const Params* p, float* oR,
                  float* oG, float* oB, float* oA) {
    kestrane_negative_transform(x, y, r, g, b, a, p, oR, oG, oB, oA);
  }
  static int runOpenCL(void* queue, int w, int h, const Params& p, const float* in, float* out) {
    return RunNegativeOpenCLKernel(queue, w, h NEGATIVE_PARAMS(KS_FROM_RECORD), in, out);
  }
  static int runCuda(void* stream, int w, int h, const Params& p, const float* in, float* out) {
    return RunNegativeCudaKernel(stream, w, h, &p, in, out);
  }
};

class KestraneNegativeProcessor final : public kestrane::Processor<NegativeDef> {
 public:
  using Processor::Processor;
};

class KestraneNegative final : public kestrane::Effect<NegativeDef, KestraneNegativeProcessor> {
 public:
  using Effect::Effect;
};

class KestraneNegativeFactory final
    : public kestrane::Factory<KestraneNegativeFactory, NegativeDef, KestraneNegative> {};
