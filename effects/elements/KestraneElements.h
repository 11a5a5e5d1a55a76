// The Elements colour-balance effect.
#pragma once

#include "Effect.h"
#include "KestraneElementsEngine.h"

KS_DECLARE_RUNNERS(ELEMENTS_PARAMS, KestraneElementsParams, RunElementsOpenCLKernel, RunElementsCudaKernel);

struct ElementsDef {
  using Params = KestraneElementsParams;
  static constexpr const char* kIdentifier = "com.kestrane.elements";
  static constexpr unsigned kMajor = 13, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Elements";
  static constexpr const char* kDescription =
      "Elements v13.0 — Unified Balance + Prime. Dual engine (Linear Offset Legacy / AETHER Dye Planckian) with "
      "subtractive exposure, organic contrast, spectral volume, density link, and 3-part HUD.";
  static const kestrane::Page& page();
  // At mix 0 the output clamp would still touch out-of-range pixels; the host is told to skip the render.
  static bool isIdentity(const kestrane::ParamValues& v) {
    const bool hud = v.flag("showHUD");
    return v.number("mix") == 0.0 && !hud;
  }
  KS_DEF_BACKENDS(ELEMENTS_PARAMS, kestrane_elements_transform, RunElementsOpenCLKernel, RunElementsCudaKernel)
};

KS_EFFECT_CLASSES(KestraneElements, KestraneElementsProcessor, KestraneElementsFactory, ElementsDef);
