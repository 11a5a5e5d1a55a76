// The Density effect: Master Subtractive and RGB Pigment density grading.
#pragma once

#include "Effect.h"
#include "KestraneDensityEngine.h"

int RunDensityGlobalOpenCLKernel(void* commandQueue, int width, int height DENSITY_PARAMS(KS_ARG),
                                 const float* input, float* output);
int RunDensityGlobalCudaKernel(void* stream, int width, int height, const KestraneDensityGlobalParams* params,
                               const float* input, float* output);

struct DensityDef {
  using Params = KestraneDensityGlobalParams;
  static constexpr const char* kIdentifier = "com.kestrane.density";
  static constexpr unsigned kMajor = 13, kMinor = 3;
  static constexpr const char* kLabel = "Kestrane Density";
  static constexpr const char* kDescription =
      "Dual-Engine Density v13.3.4 — Master Subtractive + RGB Pigment with Beer-Lambert dye physics, chemical "
      "linkage, neutral protection, gating, and HUD.";
  static const kestrane::Page& page();
  // Only the active engine's strengths count. Highlight compression and the master
  // strength would still touch pixels, but the host is told to skip them.
  static bool isIdentity(const kestrane::ParamValues& v) {
    if (v.flag("showHud")) return false;
    switch (v.choice("engine")) {
      case DEN_ENG_MASTER:
        return v.number("density") == 0.0;
      case DEN_ENG_PIGMENT:
        return v.number("redPigment") == 0.0 && v.number("greenPigment") == 0.0 && v.number("bluePigment") == 0.0;
      default:
        return false;
    }
  }
  static void cpu(int, int, int x, int y, float r, float g, float b, float a, const Params* p, float* oR,
                  float* oG, float* oB, float* oA) {
    kestrane_density_global_transform(x, y, r, g, b, a, p, oR, oG, oB, oA);
  }
  static int runOpenCL(void* queue, int w, int h, const Params& p, const float* in, float* out) {
    return RunDensityGlobalOpenCLKernel(queue, w, h DENSITY_PARAMS(KS_FROM_RECORD), in, out);
  }
  static int runCuda(void* stream, int w, int h, const Params& p, const float* in, float* out) {
    return RunDensityGlobalCudaKernel(stream, w, h, &p, in, out);
  }
};

class KestraneDensityProcessor final : public kestrane::Processor<DensityDef> {
 public:
  using Processor::Processor;
};

class KestraneDensityEffect final : public kestrane::Effect<DensityDef, KestraneDensityProcessor> {
 public:
  using Effect::Effect;
};

class KestraneDensityFactory final
    : public kestrane::Factory<KestraneDensityFactory, DensityDef, KestraneDensityEffect> {};
