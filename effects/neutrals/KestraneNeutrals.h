// The Neutrals toning effect.
#pragma once

#include "Effect.h"
#include "KestraneNeutralsEngine.h"

int RunNeutralsOpenCLKernel(void* commandQueue, int width, int height NEUTRALS_PARAMS(KS_ARG), const float* input,
                            float* output);
int RunNeutralsCudaKernel(void* stream, int width, int height, const KestraneNeutralsParams* params,
                          const float* input, float* output);

struct NeutralsDef {
  using Params = KestraneNeutralsParams;
  static constexpr const char* kIdentifier = "com.kestrane.neutrals";
  static constexpr unsigned kMajor = 11, kMinor = 2;
  static constexpr const char* kLabel = "Kestrane Neutrals";
  static constexpr const char* kDescription =
      "Neutral Toning v11.2 — dual engine (Linear + AETHER) with Trinity weights, PHI-anchored inertia, and HUD "
      "overlay.";
  static const kestrane::Page& page();
  // At strength 0 the knee and clamp would still touch highlights; the host is told to skip them.
  static bool isIdentity(const kestrane::ParamValues& v) {
    return v.number("toningStrength") == 0.0 && !v.flag("hudOnOff");
  }
  static void cpu(int, int, int x, int y, float r, float g, float b, float a, const Params* p, float* oR,
                  float* oG, float* oB, float* oA) {
    kestrane_neutrals_transform(x, y, r, g, b, a, p, oR, oG, oB, oA);
  }
  static int runOpenCL(void* queue, int w, int h, const Params& p, const float* in, float* out) {
    return RunNeutralsOpenCLKernel(queue, w, h NEUTRALS_PARAMS(KS_FROM_RECORD), in, out);
  }
  static int runCuda(void* stream, int w, int h, const Params& p, const float* in, float* out) {
    return RunNeutralsCudaKernel(stream, w, h, &p, in, out);
  }
};

class KestraneNeutralsProcessor final : public kestrane::Processor<NeutralsDef> {
 public:
  using Processor::Processor;
};

class KestraneNeutrals final : public kestrane::Effect<NeutralsDef, KestraneNeutralsProcessor> {
 public:
  using Effect::Effect;
};

class KestraneNeutralsFactory final
    : public kestrane::Factory<KestraneNeutralsFactory, NeutralsDef, KestraneNeutrals> {};
