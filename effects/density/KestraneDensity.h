// The Density effect: Master Subtractive and RGB Pigment density grading.
#pragma once

#include "Effect.h"
#include "KestraneDensityEngine.h"

KS_DECLARE_RUNNERS(DENSITY_PARAMS, KestraneDensityGlobalParams, RunDensityGlobalOpenCLKernel,
                   RunDensityGlobalCudaKernel);

struct DensityDef {
  using Params = KestraneDensityGlobalParams;
  static constexpr const char* kIdentifier = "com.kestrane.density";
  static constexpr unsigned kMajor = 13, kMinor = 3;
  static constexpr const char* kLabel = "Kestrane Density";
  static constexpr const char* kDescription =
      "Dual-Engine Density v13.3.4 — Master Subtractive + RGB Pigment with Beer-Lambert dye physics, chemical "
      "linkage, neutral protection, gating, and HUD.";
  static const kestrane::Page& page();
  // Only the active engine's strengths count. Highlight compression and the master
  // strength would still touch pixels, but the host is told to skip them.
  static bool isIdentity(const kestrane::ParamValues& v) {
    if (v.flag("showHud")) return false;
    switch (v.choice("engine")) {
      case DEN_ENG_MASTER:
        return v.number("density") == 0.0;
      case DEN_ENG_PIGMENT:
        return v.number("redPigment") == 0.0 && v.number("greenPigment") == 0.0 && v.number("bluePigment") == 0.0;
      default:
        return false;
    }
  }
  KS_DEF_BACKENDS(DENSITY_PARAMS, kestrane_density_global_transform, RunDensityGlobalOpenCLKernel,
                  RunDensityGlobalCudaKernel)
};

KS_EFFECT_CLASSES(KestraneDensityEffect, KestraneDensityProcessor, KestraneDensityFactory, DensityDef);
