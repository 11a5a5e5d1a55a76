// The Pass selective hue effect, on the skeleton with a separate setup step.
#pragma once

#include "Effect.h"
#include "KestranePassEngine.h"

KS_DECLARE_RUNNERS(PASS_PARAMS, KestranePassParams, RunPassOpenCLKernel, RunPassCudaKernel);

struct PassDef {
  using Params = KestranePassParams;
  static constexpr const char* kIdentifier = "com.kestrane.pass";
  static constexpr unsigned kMajor = 13, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Pass";
  static constexpr const char* kDescription =
      "Triple-Band Spectral Restriction + Reciprocal Density v13.0 — Trinity weights, 0-6 hue scale, selective "
      "hue pass with gate control, dye density, and HUD overlay.";
  static constexpr bool kReadsInPageOrder = true;
  static const kestrane::Page& page();
  // At master strength 0 every pixel still takes the dye density, so the source
  // passes through only when that density is 0 too. The knee above 0.92 and the
  // floor at 0 would still touch pixels; the host is told to skip them.
  static bool isIdentity(const kestrane::ParamValues& v) {
    const double strength = v.number("masterStrength");
    const double density = v.number("dyeDensity");
    const bool hud = v.flag("hudOnOff");
    return strength == 0.0 && density == 0.0 && !hud;
  }
  KS_DEF_BACKENDS(PASS_PARAMS, kestrane_pass_transform, RunPassOpenCLKernel, RunPassCudaKernel)
};

KS_EFFECT_CLASSES(KestranePass, KestranePassProcessor, KestranePassFactory, PassDef);
