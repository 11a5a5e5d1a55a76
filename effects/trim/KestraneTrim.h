// The Trim chrominance effect, on the skeleton with a separate setup step.
#pragma once

#include "Effect.h"
#include "KestraneTrimEngine.h"

KS_DECLARE_RUNNERS(TRIM_PARAMS, KestraneTrimParams, RunOpenCLKernelBuffers, RunCudaKernel);

struct TrimDef {
  using Params = KestraneTrimParams;
  static constexpr const char* kIdentifier = "com.kestrane.trim";
  static constexpr unsigned kMajor = 13, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Trim";
  static constexpr const char* kDescription =
      "Durallix Trim v13.0 — polar chrominance collapse (zero drift), Trinity luma model, gamut-scaled knee, "
      "3-panel HUD.";
  static constexpr bool kReadsInPageOrder = true;
  static const kestrane::Page& page();
  // With both trims at 0 a render would still compress chroma above the gamut knee
  // and floor the channels at 0; the host is told to skip it anyway.
  static bool isIdentity(const kestrane::ParamValues& v) {
    const double globalDesat = v.number("globalDesat");
    const double localDesat = v.number("localDesat");
    const bool hud = v.flag("hudOnOff");
    return globalDesat == 0.0 && localDesat == 0.0 && !hud;
  }
  KS_DEF_BACKENDS_WH(TRIM_PARAMS, kestrane_trim_transform, RunOpenCLKernelBuffers, RunCudaKernel)
};

KS_EFFECT_CLASSES(KestraneTrim, KestraneTrimProcessor, KestraneTrimFactory, TrimDef);
