/*
 * Describes the Silver effect's controls: page() builds them once, each tied by offsetof to a
 * KestraneSilverParams field, in the same order as SILVER_PARAMS.
 */
#include "KestraneSilver.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

const kestrane::Page& SilverDef::page() {
  using P = KestraneSilverParams;
  // Density Bias spans -0.5 to 0.5, so silver_frame's exponent 1 + 1.618 * bias runs from about
  // 0.19 to 1.81; the default 0 gives exactly 1, which selects path 1 and skips the power. HUD
  // Scale resizes the box but not its margin.
  static const kestrane::Page page{
      Choice("gamut", "Color Space", 0, kestrane::colourSpaces()).field(offsetof(P, gamut)),
      Double("redWeight", "1. Red Layer Weight", 0.236, 0, 1)
          .shortAndLong("Red Layer Weight")
          .field(offsetof(P, redWeight)),
      Double("greenWeight", "2. Green Layer Weight", 0.618, 0, 1)
          .shortAndLong("Green Layer Weight")
          .field(offsetof(P, greenWeight)),
      Double("blueWeight", "3. Blue Layer Weight", 0.3, 0, 1)
          .shortAndLong("Blue Layer Weight")
          .field(offsetof(P, blueWeight)),
      Double("crosstalk", "4. Dye Crosstalk", 0.15, 0, 1).shortAndLong("Dye Crosstalk").field(offsetof(P, crosstalk)),
      Double("punch", "5. Silver Punch", 0.1, 0, 1).shortAndLong("Silver Punch").field(offsetof(P, punch)),
      Double("pivot", "6. Silver Pivot", 0.382, 0, 1).shortAndLong("Silver Pivot").field(offsetof(P, pivot)),
      Double("bias", "7. Density Bias", 0, -0.5, 0.5).shortAndLong("Density Bias").field(offsetof(P, bias)),
      Boolean("silverMode", "Enable Silver Mode", true).field(offsetof(P, silverMode)),
      Boolean("showHud", "Show Spectral HUD", true).field(offsetof(P, showHud)),
      Double("hudSize", "HUD Scale", 1, 0.5, 2).field(offsetof(P, hudSize)),
  };
  // The same static object is returned on every call.
  return page;
}
