// The Duo dual-anchor toning effect.
#pragma once

#include "Effect.h"
#include "KestraneDuoEngine.h"

KS_DECLARE_RUNNERS(DUO_PARAMS, KestraneDuoParams, RunOpenCLKernelBuffers, RunCudaKernel);

struct DuoDef {
  using Params = KestraneDuoParams;
  static constexpr const char* kIdentifier = "com.kestrane.duo";
  static constexpr unsigned kMajor = 13, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Duo";
  static constexpr const char* kDescription =
      "Dual-Anchor Trinity Pull with Luma-Crossover Blend v13.0 — dual-zone split toning with Trinity luma "
      "invariant reconstruction, clinical knee, and HUD overlay.";
  static constexpr bool kReadsInPageOrder = true;
  static const kestrane::Page& page();
  // At mix 0 a render would still apply the Clinical Knee and the floor at 0; the
  // host is told to skip it anyway.
  static bool isIdentity(const kestrane::ParamValues& v) {
    const double mix = v.number("mix");
    const bool hud = v.flag("hudOnOff");
    return mix == 0.0 && !hud;
  }
  KS_DEF_BACKENDS_WH(DUO_PARAMS, kestrane_duo_transform, RunOpenCLKernelBuffers, RunCudaKernel)
};

KS_EFFECT_CLASSES(KestraneDuo, KestraneDuoProcessor, KestraneDuoFactory, DuoDef);
