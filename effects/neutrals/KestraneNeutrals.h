// The Neutrals toning effect.
#pragma once

#include "Effect.h"
#include "KestraneNeutralsEngine.h"

KS_DECLARE_RUNNERS(NEUTRALS_PARAMS, KestraneNeutralsParams, RunNeutralsOpenCLKernel, RunNeutralsCudaKernel);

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
  KS_DEF_BACKENDS(NEUTRALS_PARAMS, kestrane_neutrals_transform, RunNeutralsOpenCLKernel, RunNeutralsCudaKernel)
};

KS_EFFECT_CLASSES(KestraneNeutrals, KestraneNeutralsProcessor, KestraneNeutralsFactory, NeutralsDef);
