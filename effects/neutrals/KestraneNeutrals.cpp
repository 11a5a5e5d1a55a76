/*
 * Declares the Neutrals toning control page, built once on the first call. Each control is bound
 * by offsetof to the KestraneNeutralsParams field that neutrals_frame and neutrals_pixel read.
 */
#include "KestraneNeutrals.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

const kestrane::Page& NeutralsDef::page() {
  using P = KestraneNeutralsParams;
  // The engine choice defaults to index 1, which is AETHER under NEU_ENG_AETHER, and the gamut
  // index feeds ks_tint_gamut_gain. The key mix binds to mixParam, and isIdentity reads
  // toningStrength and hudOnOff by these keys.
  static const kestrane::Page page{
      Choice("engine", "Toning Engine", 1, {"Linear Offset Legacy", "AETHER Dye Planckian"})
          .field(offsetof(P, engine)),
      Choice("gamut", "Color Space", 0, kestrane::colourSpaces()).field(offsetof(P, gamut)),
      Double("toningStrength", "1. Toning Strength", 0, 0, 2)
          .shortAndLong("Toning Strength")
          .field(offsetof(P, toningStrength)),
      Double("colorDirection", "2. Color Direction", 3, 0, 6)
          .shortAndLong("Color Direction")
          .withHint("Hue direction (0-6)")
          .field(offsetof(P, colorDirection)),
      Double("inertia", "3. Dye Inertia", 0.382, 0, 1).shortAndLong("Dye Inertia").field(offsetof(P, inertia)),
      Double("dyeThickness", "4. Dye Thickness", 0.5, 0, 1)
          .shortAndLong("Dye Thickness")
          .field(offsetof(P, dyeThickness)),
      Double("mix", "5. Master Mix", 1, 0, 1).shortAndLong("Master Mix").field(offsetof(P, mixParam)),
      Boolean("hudOnOff", "Show HUD", true).field(offsetof(P, hudOnOff)),
      Double("hudSize", "HUD Scale", 1, 0.5, 2).field(offsetof(P, hudSize)),
  };
  return page;
}
