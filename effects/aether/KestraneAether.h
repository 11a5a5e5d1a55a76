// The Aether CMY density-balancing effect.
#pragma once

#include "Effect.h"
#include "KestraneAetherEngine.h"

int RunAetherOpenCLKernel(void* commandQueue, int width, int height AETHER_PARAMS(KS_ARG), const float* input,
                          float* output);
int RunAetherCudaKernel(void* stream, int width, int height, const KestraneAetherParams* params, const float* input,
                        float* output);

struct AetherDef {
  using Params = KestraneAetherParams;
  static constexpr const char* kIdentifier = "com.kestrane.aether";
  static constexpr unsigned kMajor = 1, kMinor = 7;
  static constexpr const char* kLabel = "Kestrane Aether";
  static constexpr const char* kDescription =
      "AETHER v1.7 — CMY Density Balancing with Subtractive Volume Mapping, PHI-based spectral response, and "
      "cubic volume smoothing.";
  static const kestrane::Page& page();
  // Both are read on every request. At mix 0 the engine would still floor negatives
  // at 0; the host is told to skip the render all the same.
  static bool isIdentity(const kestrane::ParamValues& v) {
    const double mix = v.number("mix");
    const bool hud = v.flag("vizHUD");
    return mix == 0.0 && !hud;
  }
  static void cpu(int, int, int x, int y, float r, float g, float b, float a, const Params* p, float* oR,
                  float* oG, float* oB, float* oA) {
    kestrane_aether_transform(x, y, r, g, b, a, p, oR, oG, oB, oA);
  }
  static int runOpenCL(void* queue, int w, int h, const Params& p, const float* in, float* out) {
    return RunAetherOpenCLKernel(queue, w, h AETHER_PARAMS(KS_FROM_RECORD), in, out);
  }
  static int runCuda(void* stream, int w, int h, const Params& p, const float* in, float* out) {
    return RunAetherCudaKernel(stream, w, h, &p, in, out);
  }
};

class KestraneAetherProcessor final : public kestrane::Processor<AetherDef> {
 public:
  using Processor::Processor;
};

class KestraneAether final : public kestrane::Effect<AetherDef, KestraneAetherProcessor> {
 public:
  using Effect::Effect;
};

class KestraneAetherFactory final : public kestrane::Factory<KestraneAetherFactory, AetherDef, KestraneAether> {};
