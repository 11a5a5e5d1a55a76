// The Punch contrast effect.
#pragma once

#include "Effect.h"
#include "KestranePunchEngine.h"

KS_DECLARE_RUNNERS(PUNCH_PARAMS, KestranePunchParams, RunPunchOpenCLKernel, RunPunchCudaKernel);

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
  KS_DEF_BACKENDS(PUNCH_PARAMS, kestrane_punch_transform, RunPunchOpenCLKernel, RunPunchCudaKernel)
};

KS_EFFECT_CLASSES(KestranePunch, KestranePunchProcessor, KestranePunchFactory, PunchDef);
