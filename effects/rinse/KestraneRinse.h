// The Rinse dye-extraction effect.
#pragma once

#include "Effect.h"
#include "KestraneRinseEngine.h"

KS_DECLARE_RUNNERS(RINSE_PARAMS, KestraneRinseParams, RunRinseOpenCLKernel, RunRinseCudaKernel);

struct RinseDef {
  using Params = KestraneRinseParams;
  static constexpr const char* kIdentifier = "com.kestrane.rinse";
  static constexpr unsigned kMajor = 13, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Rinse";
  static constexpr const char* kDescription =
      "Durallix Rinse v13.0 — dual-engine dye extraction (Organic Pigment / Subtractive Dye) with Beer-Lambert ink "
      "model, Trinity luma, and dynamic wash HUD.";
  static const kestrane::Page& page();
  // At strength 0 the cushion and the floor would still touch pixels; the host is told to skip them.
  static bool isIdentity(const kestrane::ParamValues& v) {
    return v.number("extractStrength") == 0.0 && !v.flag("hudOnOff");
  }
  KS_DEF_BACKENDS(RINSE_PARAMS, kestrane_rinse_transform, RunRinseOpenCLKernel, RunRinseCudaKernel)
};

KS_EFFECT_CLASSES(KestraneRinse, KestraneRinseProcessor, KestraneRinseFactory, RinseDef);
