// The Locals secondary-correction effect.
#pragma once

#include "Effect.h"
#include "KestraneLocalsEngine.h"

KS_DECLARE_RUNNERS(LOCALS_PARAMS, KestraneLocalsParams, RunLocalsOpenCLKernel, RunLocalsCudaKernel);

struct LocalsDef {
  using Params = KestraneLocalsParams;
  static constexpr const char* kIdentifier = "com.kestrane.locals";
  static constexpr unsigned kMajor = 17, kMinor = 6;
  static constexpr const char* kLabel = "Kestrane Locals";
  static constexpr const char* kDescription =
      "Zadozazadu Revizi v17.6 — triple-core dye engine (Vector / Stain / Subtractive) with volumetric color "
      "selection, local exposure, shadow/highlight gating, and dynamic HUD.";
  static const kestrane::Page& page();
  // At mix 0 the final clamp would still touch pixels outside 0 to 1; the host is told to skip it.
  static bool isIdentity(const kestrane::ParamValues& v) {
    return v.number("mix") == 0.0 && !v.flag("showHUD") && !v.flag("showMask");
  }
  KS_DEF_BACKENDS(LOCALS_PARAMS, kestrane_locals_transform, RunLocalsOpenCLKernel, RunLocalsCudaKernel)
};

KS_EFFECT_CLASSES(KestraneLocals, KestraneLocalsProcessor, KestraneLocalsFactory, LocalsDef);
