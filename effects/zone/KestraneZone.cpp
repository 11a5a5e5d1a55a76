/*
 * Builds the Zone effect's parameter page once and returns that same page on every call. Each
 * entry ties a parameter name, label and values to a field of KestraneZoneParams through offsetof,
 * so the page order need not follow the record order. For example, the page lists the HUD switch
 * before the HUD size, while the record stores them the other way round.
 */
#include "KestraneZone.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

// The engine labels follow ENG_VEC to ENG_EXP (indices 0 to 3), and zone_frame runs any other
// index as Exponential Satin, so reordering the labels changes which engine a stored index
// selects.
const kestrane::Page& ZoneDef::page() {
  using P = KestraneZoneParams;
  // A function-local static is initialised once, even when the first calls are concurrent, so
  // later calls skip construction.
  static const kestrane::Page page{
      Choice("engine", "Dye Engine", 0,
             {"Subtractive Vector", "Pure Density Pull", "Trinity Luma Invariant", "Exponential Satin"})
          .field(offsetof(P, engine)),
      Choice("gamut", "Color Space", 0, kestrane::colourSpaces(3)).field(offsetof(P, gamut)),
      Double("targetHue", "1. Target Hue", 3, 0, 6).shortAndLong("Target Hue").field(offsetof(P, targetHue)),
      Double("targetSat", "2. Target Saturation", 0.5, 0, 1)
          .shortAndLong("Target Saturation")
          .field(offsetof(P, targetSat)),
      Double("zoneRange", "3. Zone Range", 0.2, 0, 1).shortAndLong("Zone Range").field(offsetof(P, zoneRange)),
      Double("zoneSoftness", "4. Zone Softness", 0.5, 0.01, 1)
          .shortAndLong("Zone Softness")
          .field(offsetof(P, zoneSoftness)),
      Double("dyeDensity", "5. Dye Density Weight", 0.4, 0, 1)
          .shortAndLong("Dye Density Weight")
          .field(offsetof(P, dyeDensity)),
      Double("shadowGate", "6. Shadow Gate", 0, 0, 1).shortAndLong("Shadow Gate").field(offsetof(P, shadowGate)),
      Double("highlightGate", "7. Highlight Gate", 1, 0, 1)
          .shortAndLong("Highlight Gate")
          .field(offsetof(P, highlightGate)),
      Double("gateSmoothness", "8. Gate Softness", 0.5, 0.1, 1)
          .shortAndLong("Gate Softness")
          .field(offsetof(P, gateSmoothness)),
      Double("masterStrength", "Master Strength", 1, 0, 1).field(offsetof(P, masterStrength)),
      Boolean("hudOnOff", "Show HUD", true).field(offsetof(P, hudOnOff)),
      Double("hudSize", "HUD Scale", 1, 0.5, 1.5).field(offsetof(P, hudSize)),
  };
  // The reference stays valid after return because the page is static rather than a stack local.
  return page;
}
