// The Volume saturation effect.
#pragma once

#include "Effect.h"
#include "KestraneVolumeEngine.h"

int RunOpenCLKernelBuffers(void* commandQueue, int width, int height VOLUME_PARAMS(KS_ARG), const float* input,
                           float* output);
int RunCudaKernel(void* stream, int width, int height, const KestraneVolumeParams* params, const float* input,
                  float* output);

struct VolumeDef {
  using Params = KestraneVolumeParams;
  static constexpr const char* kIdentifier = "com.kestrane.volume";
  static constexpr unsigned kMajor = 13, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Volume";
  static constexpr const char* kDescription =
      "Volumetric Saturation Engine v13.0 — radial chroma, volumetric expansion & AETHER subtractive with "
      "Trinity weights, PHI-anchored density, and HUD overlay.";
  static constexpr bool kReadsInPageOrder = true;
  static const kestrane::Page& page();
  // With the three gains at 0 a render would still apply the saturation knee, the
  // density's 1e-6, the 3% knee and the clamp; the host is told to skip it anyway.
  static bool isIdentity(const kestrane::ParamValues& v) {
    const double chromGain = v.number("chromGain");
    const double hiVol = v.number("hiVol");
    const double loDens = v.number("loDens");
    const bool hud = v.flag("hudOnOff");
    return chromGain == 0.0 && hiVol == 0.0 && loDens == 0.0 && !hud;
  }
  static void cpu(int W, int H, int x, int y, float r, float g, float b, float a, const Params* p, float* oR,
                  float* oG, float* oB, float* oA) {
    kestrane_volume_transform(W, H, x, y, r, g, b, a, p, oR, oG, oB, oA);
  }
  static int runOpenCL(void* queue, int w, int h, const Params& p, const float* in, float* out) {
    return RunOpenCLKernelBuffers(queue, w, h VOLUME_PARAMS(KS_FROM_RECORD), in, out);
  }
  static int runCuda(void* stream, int w, int h, const Params& p, const float* in, float* out) {
    return RunCudaKernel(stream, w, h, &p, in, out);
  }
};

class KestraneVolumeProcessor final : public kestrane::Processor<VolumeDef> {
 public:
  using Processor::Processor;
};

class KestraneVolume final : public kestrane::Effect<VolumeDef, KestraneVolumeProcessor> {
 public:
  using Effect::Effect;
};

class KestraneVolumeFactory final : public kestrane::Factory<KestraneVolumeFactory, VolumeDef, KestraneVolume> {};
