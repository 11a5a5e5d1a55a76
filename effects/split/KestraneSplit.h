// The Split toning effect.
#pragma once

#include "Effect.h"
#include "KestraneSplitEngine.h"

KS_DECLARE_RUNNERS(SPLIT_PARAMS, KestraneSplitParams, RunOpenCLKernelBuffers, RunCudaKernel);

struct SplitDef {
  using Params = KestraneSplitParams;
  static constexpr const char* kIdentifier = "com.kestrane.split";
  static constexpr unsigned kMajor = 13, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Split";
  static constexpr const char* kDescription =
      "5-Way Spectral Dual-Vector Split Toning v13.0 — Trinity weights, low/high luminance split with independent "
      "hue vectors, active shadow toe, and HUD overlay.";
  static constexpr bool kReadsInPageOrder = true;
  static const kestrane::Page& page();
  // With both strengths at 0 a render would still lift the deep shadows with the
  // active toe; the host is told to skip it anyway.
  static bool isIdentity(const kestrane::ParamValues& v) {
    const double low = v.number("lowStrength");
    const double high = v.number("highStrength");
    const bool hud = v.flag("hudOnOff");
    return low == 0.0 && high == 0.0 && !hud;
  }
  KS_DEF_BACKENDS_WH(SPLIT_PARAMS, kestrane_split_transform, RunOpenCLKernelBuffers, RunCudaKernel)
};

KS_EFFECT_CLASSES(KestraneSplit, KestraneSplitProcessor, KestraneSplitFactory, SplitDef);
