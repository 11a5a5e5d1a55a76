// The Negative film-emulsion effect.
#pragma once

#include "Effect.h"
#include "KestraneNegativeEngine.h"

KS_DECLARE_RUNNERS(NEGATIVE_PARAMS, KestraneNegativeParams, RunNegativeOpenCLKernel, RunNegativeCudaKernel);

struct NegativeDef {
  using Params = KestraneNegativeParams;
  static constexpr const char* kIdentifier = "com.kestrane.negative";
  static constexpr unsigned kMajor = 5, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Negative";
  static constexpr const char* kDescription =
      "Pure Emulsion Physics v5.0 — Kodak/Fuji spectral chemistry, DMax architecture, inter-image linkage, "
      "shadow protection.";
  static const kestrane::Page& page();
  // At density 0 the invariance and drift stages would still move non-grey pixels;
  // the host is told to skip them all the same.
  static bool isIdentity(const kestrane::ParamValues& v) {
    const double density = v.number("density");
    const bool hud = v.flag("hudOnOff");
    return density == 0.0 && !hud;
  }
  KS_DEF_BACKENDS(NEGATIVE_PARAMS, kestrane_negative_transform, RunNegativeOpenCLKernel, RunNegativeCudaKernel)
};

KS_EFFECT_CLASSES(KestraneNegative, KestraneNegativeProcessor, KestraneNegativeFactory, NegativeDef);
