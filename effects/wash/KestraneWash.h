// The Wash shadow-wash effect.
#pragma once

#include "Effect.h"
#include "KestraneWashEngine.h"

KS_DECLARE_RUNNERS(WASH_PARAMS, KestraneWashParams, RunWashOpenCLKernel, RunWashCudaKernel);

struct WashDef {
  using Params = KestraneWashParams;
  static constexpr const char* kIdentifier = "com.kestrane.wash";
  static constexpr unsigned kMajor = 4, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Wash";
  static constexpr const char* kDescription =
      "5-Way Wash Engine v4.0 — unified hue-continuous toning with Gaussian shadow weighting, Trinity weights, "
      "and mono triple HUD.";
  static const kestrane::Page& page();
  // At strength 0 the toe (and Ratio Lock's luma floor) would still touch dark pixels;
  // the host is told to skip them.
  static bool isIdentity(const kestrane::ParamValues& v) {
    return v.number("strength") == 0.0 && !v.flag("hudOnOff");
  }
  KS_DEF_BACKENDS(WASH_PARAMS, kestrane_wash_transform, RunWashOpenCLKernel, RunWashCudaKernel)
};

KS_EFFECT_CLASSES(KestraneWash, KestraneWashProcessor, KestraneWashFactory, WashDef);
