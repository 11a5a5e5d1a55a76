// The Silver black-and-white effect.
#pragma once

#include "Effect.h"
#include "KestraneSilverEngine.h"

KS_DECLARE_RUNNERS(SILVER_PARAMS, KestraneSilverParams, RunSilverOpenCLKernel, RunSilverCudaKernel);

struct SilverDef {
  using Params = KestraneSilverParams;
  static constexpr const char* kIdentifier = "com.kestrane.silver";
  static constexpr unsigned kMajor = 1, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Silver";
  static constexpr const char* kDescription =
      "Silver v1.0 — AETHER subtractive density, volumetric punch, spectral layer summation with spectral HUD "
      "overlay.";
  static const kestrane::Page& page();
  // With the conversion and the HUD off a render would still clamp to [0, 1]; the
  // host is told to skip it.
  static bool isIdentity(const kestrane::ParamValues& v) {
    return !v.flag("silverMode") && !v.flag("showHud");
  }
  KS_DEF_BACKENDS(SILVER_PARAMS, kestrane_silver_transform, RunSilverOpenCLKernel, RunSilverCudaKernel)
};

KS_EFFECT_CLASSES(KestraneSilver, KestraneSilverProcessor, KestraneSilverFactory, SilverDef);
