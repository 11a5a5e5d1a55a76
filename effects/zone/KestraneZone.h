// The Zone chromatic pull effect.
#pragma once

#include "Effect.h"
#include "KestraneZoneEngine.h"

KS_DECLARE_RUNNERS(ZONE_PARAMS, KestraneZoneParams, RunZoneOpenCLKernel, RunZoneCudaKernel);

struct ZoneDef {
  using Params = KestraneZoneParams;
  static constexpr const char* kIdentifier = "com.kestrane.zone";
  static constexpr unsigned kMajor = 13, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Zone";
  static constexpr const char* kDescription =
      "Durallix Zone v13.0 — 4-Engine Chromatic Pull with Gamut-Aware Scaling, Trinity Luma Weights, and "
      "Clinical Knee.";
  static const kestrane::Page& page();
  // A zone range of 0 still pulls colours near the target (the soft band reaches
  // them), so the source passes through only when the master strength is 0 too.
  // The knee above 0.92 and the floor at 0 would still touch pixels; the host is
  // told to skip them.
  static bool isIdentity(const kestrane::ParamValues& v) {
    const double range = v.number("zoneRange");
    const double strength = v.number("masterStrength");
    const bool hud = v.flag("hudOnOff");
    return range == 0.0 && strength == 0.0 && !hud;
  }
  KS_DEF_BACKENDS(ZONE_PARAMS, kestrane_zone_transform, RunZoneOpenCLKernel, RunZoneCudaKernel)
};

KS_EFFECT_CLASSES(KestraneZone, KestraneZoneProcessor, KestraneZoneFactory, ZoneDef);
