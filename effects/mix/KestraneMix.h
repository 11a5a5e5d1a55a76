// The Mix five-way colour mixer.
#pragma once

#include "Effect.h"
#include "KestraneMixEngine.h"

KS_DECLARE_RUNNERS(MIX_PARAMS, KestraneMixParams, RunMixOpenCLKernel, RunMixCudaKernel);

struct MixDef {
  using Params = KestraneMixParams;
  static constexpr const char* kIdentifier = "com.kestrane.mix";
  static constexpr unsigned kMajor = 13, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Mix";
  static constexpr const char* kDescription =
      "5-Way Color Mixer v13.0 — Trinity weights, spectral engine with density-linked processing, circular HUD, "
      "and gate visualization.";
  static const kestrane::Page& page();
  // At strength 0 the highlight compression, Liquid Delta's luma floor and the clamp
  // would still touch pixels; the host is told to skip them.
  static bool isIdentity(const kestrane::ParamValues& v) {
    return v.number("mixStrength") == 0.0 && !v.flag("hudOnOff");
  }
  KS_DEF_BACKENDS(MIX_PARAMS, kestrane_mix_transform, RunMixOpenCLKernel, RunMixCudaKernel)
};

KS_EFFECT_CLASSES(KestraneMix, KestraneMixProcessor, KestraneMixFactory, MixDef);
