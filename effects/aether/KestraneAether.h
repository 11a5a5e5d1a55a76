// The Aether CMY density-balancing effect.
#pragma once

#include "Effect.h"
#include "KestraneAetherEngine.h"

KS_DECLARE_RUNNERS(AETHER_PARAMS, KestraneAetherParams, RunAetherOpenCLKernel, RunAetherCudaKernel);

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
  KS_DEF_BACKENDS(AETHER_PARAMS, kestrane_aether_transform, RunAetherOpenCLKernel, RunAetherCudaKernel)
};

KS_EFFECT_CLASSES(KestraneAether, KestraneAetherProcessor, KestraneAetherFactory, AetherDef);
