// The Ink dye-absorption effect.
#pragma once

#include "Effect.h"
#include "KestraneInkEngine.h"

KS_DECLARE_RUNNERS(INK_PARAMS, KestraneInkParams, RunInkOpenCLKernel, RunInkCudaKernel);

struct InkDef {
  using Params = KestraneInkParams;
  static constexpr const char* kIdentifier = "com.kestrane.ink";
  static constexpr unsigned kMajor = 22, kMinor = 7;
  static constexpr const char* kLabel = "Kestrane Ink";
  static constexpr const char* kDescription =
      "Durallix Ink v22.7 — RGB-Dye Subtraction engine with Neutral Stability, Luma Invariance, Skin Protection, "
      "and triple-stack monochrome HUD.";
  static const kestrane::Page& page();
  // With no density the host is told to skip the render, although the hue tint, the
  // D-max floor, the luma-invariant path and the toe would still touch pixels.
  static bool isIdentity(const kestrane::ParamValues& v) {
    return v.number("redDensity") == 0.0 && v.number("greenDensity") == 0.0 && v.number("blueDensity") == 0.0 &&
           v.number("masterMix") == 1.0 && !v.flag("showHud");
  }
  KS_DEF_BACKENDS(INK_PARAMS, kestrane_ink_transform, RunInkOpenCLKernel, RunInkCudaKernel)
};

KS_EFFECT_CLASSES(KestraneInk, KestraneInkProcessor, KestraneInkFactory, InkDef);
