// The Tone spectral toning effect, on the skeleton with a separate setup step.
#pragma once

#include "Effect.h"
#include "KestraneToneEngine.h"

KS_DECLARE_RUNNERS(TONE_PARAMS, KestraneToneParams, RunOpenCLKernelBuffers, RunCudaKernel);

struct ToneDef {
  using Params = KestraneToneParams;
  static constexpr const char* kIdentifier = "com.kestrane.tone";
  static constexpr unsigned kMajor = 13, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Tone";
  static constexpr const char* kDescription =
      "5-Way Spectral Toning Engine v13.0 — subtractive volume mapping with Trinity weights, axis protection, "
      "gamut knee, density link, and HUD overlay.";
  static constexpr bool kReadsInPageOrder = true;
  static const kestrane::Page& page();
  // At strength 0 the knee, cushion, near-grey pull and floor would still touch
  // pixels; the host is told to skip them. Both values are read, strength first.
  static bool isIdentity(const kestrane::ParamValues& v) {
    const double strength = v.number("toningStrength");
    const bool hud = v.flag("hudOnOff");
    return strength == 0.0 && !hud;
  }
  KS_DEF_BACKENDS(TONE_PARAMS, kestrane_tone_transform, RunOpenCLKernelBuffers, RunCudaKernel)
};

KS_EFFECT_CLASSES(KestraneTone, KestraneToneProcessor, KestraneToneFactory, ToneDef);
