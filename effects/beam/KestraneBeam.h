// The Beam spectral bloom effect.
#pragma once

#include "Effect.h"
#include "KestraneBeamEngine.h"

KS_DECLARE_RUNNERS(BEAM_PARAMS, KestraneBeamParams, RunBeamOpenCLKernel, RunBeamCudaKernel);

struct BeamDef {
  using Params = KestraneBeamParams;
  static constexpr const char* kIdentifier = "com.kestrane.beam";
  static constexpr unsigned kMajor = 13, kMinor = 1;
  static constexpr const char* kLabel = "Kestrane Beam";
  static constexpr const char* kDescription =
      "Durallix Beam v13.1.5 — Physical Spectral Blossom with Trinity Luma Sync, Radiance Pressure, and "
      "exponential bloom decay.";
  static const kestrane::Page& page();
  // At intensity 0 the channel floor and the spectral bloom would still touch pixels;
  // the host is told to skip them.
  static bool isIdentity(const kestrane::ParamValues& v) {
    return v.number("beamIntensity") == 0.0 && !v.flag("hudOnOff");
  }
  KS_DEF_BACKENDS(BEAM_PARAMS, kestrane_beam_transform, RunBeamOpenCLKernel, RunBeamCudaKernel)
};

KS_EFFECT_CLASSES(KestraneBeam, KestraneBeamProcessor, KestraneBeamFactory, BeamDef);
