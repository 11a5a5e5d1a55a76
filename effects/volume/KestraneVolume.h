// The Volume saturation effect.
#pragma once

#include "Effect.h"
#include "KestraneVolumeEngine.h"

KS_DECLARE_RUNNERS(VOLUME_PARAMS, KestraneVolumeParams, RunOpenCLKernelBuffers, RunCudaKernel);

struct VolumeDef {
  using Params = KestraneVolumeParams;
  static constexpr const char* kIdentifier = "com.kestrane.volume";
  static constexpr unsigned kMajor = 13, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Volume";
  static constexpr const char* kDescription =
      "Volumetric Saturation Engine v13.0 — radial chroma, volumetric expansion & AETHER subtractive with "
      "Trinity weights, PHI-anchored density, and HUD overlay.";
  static constexpr bool kReadsInPageOrder = true;
  static const kestrane::Page& page();
  // With the three gains at 0 a render would still apply the saturation knee, the
  // density's 1e-6, the 3% knee and the clamp; the host is told to skip it anyway.
  static bool isIdentity(const kestrane::ParamValues& v) {
    const double chromGain = v.number("chromGain");
    const double hiVol = v.number("hiVol");
    const double loDens = v.number("loDens");
    const bool hud = v.flag("hudOnOff");
    return chromGain == 0.0 && hiVol == 0.0 && loDens == 0.0 && !hud;
  }
  KS_DEF_BACKENDS_WH(VOLUME_PARAMS, kestrane_volume_transform, RunOpenCLKernelBuffers, RunCudaKernel)
};

KS_EFFECT_CLASSES(KestraneVolume, KestraneVolumeProcessor, KestraneVolumeFactory, VolumeDef);
