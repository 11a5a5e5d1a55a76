// The Punch contrast effect.
#pragma once

#include "Effect.h"
#include "KestranePunchEngine.h"

int RunPunchOpenCLKernel(void* commandQueue, int width, int height PUNCH_PARAMS(KS_ARG), const float* input,
                         float* output);
int RunPunchCudaKernel(void* stream, int width, int height, const KestranePunchParams* params, const float* input,
                       float* output);

struct PunchDef {
  using Params = KestranePunchParams;
  static constexpr const char* kIdentifier = "com.kestrane.punch";
  static constexpr unsigned kMajor = 13, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Punch";
  static constexpr const char* kDescription =
      "Contrast Engine v13.0 — linear, volumetric & AETHER subtractive with Trinity weights, PHI-anchored "
      "density, and HUD.";
  static const kestrane::Page& page();
  // At punch 0 the wash, knee and clamp would still touch pixels; the host is told to skip them.
  static bool isIdentity(const kestrane::ParamValues& v) {
    return v.number("punch") == 0.0 && !v.flag("hudOnOff");
  }
  static void cpu(int, int, int x, int y, float r, float g, float b, float a, const Params* p, float* oR,
                  float* oG, float* oB, float* oA) {
    kestrane_punch_transform(x, y, r, g, b, a, p, oR, oG, oB, oA);
  }
  static int runOpenCL(void* queue, int w, int h, const Params& p, const float* in, float* out) {
    return RunPunchOpenCLKernel(queue, w, h PUNCH_PARAMS(KS_FROM_RECORD), in, out);
  }
  static int runCuda(void* stream, int w, int h, const Params& p, const float* in, float* out) {
    return RunPunchCudaKernel(stream, w, h, &p, in, out);
  }
};

class KestranePunchProcessor final : public kestrane::Processor<PunchDef> {
 public:
  using Processor::Processor;
};

class KestranePunch final : public kestrane::Effect<PunchDef, KestranePunchProcessor> {
 public:
  using Effect::Effect;
};

class KestranePunchFactory final : public kestrane::Factory<KestranePunchFactory, PunchDef, KestranePunch> {};
