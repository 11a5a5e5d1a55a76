// The Bond nucleus-tint effect.
#pragma once

#include "Effect.h"
#include "KestraneBondEngine.h"

KS_DECLARE_RUNNERS(BOND_PARAMS, KestraneBondParams, RunBondOpenCLKernel, RunBondCudaKernel);

struct BondDef {
  using Params = KestraneBondParams;
  static constexpr const char* kIdentifier = "com.kestrane.bond";
  static constexpr unsigned kMajor = 1, kMinor = 1;
  static constexpr const char* kLabel = "Kestrane Bond";
  static constexpr const char* kDescription =
      "Durallix Bond v1.1.6 — Saturation Compression with Trinity Nucleus, 5% RGB-Width Gamut Squeeze, and 3% "
      "Log-Shadow Toe.";
  static const kestrane::Page& page();
  // At strength 0 the width squeeze, toe and knee would still touch pixels; the host
  // is told to skip them.
  static bool isIdentity(const kestrane::ParamValues& v) {
    return (v.number("bondStrength") == 0.0 || v.number("masterMix") == 0.0) && !v.flag("hudOnOff");
  }
  KS_DEF_BACKENDS(BOND_PARAMS, kestrane_bond_transform, RunBondOpenCLKernel, RunBondCudaKernel)
};

KS_EFFECT_CLASSES(KestraneBond, KestraneBondProcessor, KestraneBondFactory, BondDef);
