/*
 * Builds the Duo effect's parameter page. It is one table, made on the first call to DuoDef::page,
 * that gives each control its identifier, label, default, range and hint, plus the offset of the
 * KestraneDuoParams field it fills. The offsets, not the table order, bind controls to fields.
 * That is why the page can list the HUD switch before the HUD scale while the record stores them
 * the other way round.
 */
#include "KestraneDuo.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

// DuoDef::isIdentity looks controls up by these identifiers ("mix", "hudOnOff"), so renaming one
// here without changing it there breaks that check.
const kestrane::Page& DuoDef::page() {
  using P = KestraneDuoParams;
  // This is a function-local static, so it is built once and reused on every call. The gamut
  // choices must stay in the order of DUO_SPACE_709, DUO_SPACE_2020 and DUO_SPACE_DWG (0, 1, 2).
  // The smooth floor of 0.01 keeps the crossover window, pivot minus smooth to pivot plus smooth,
  // from shrinking to a point. The defaults give 0.35 ± 0.5, a window from -0.15 to 0.85.
  static const kestrane::Page page{
      Choice("gamut", "Color Space", 0, {"Rec.709/sRGB", "Rec.2020", "DaVinci Wide Gamut"})
          .withHint("Working color space gamut")
          .field(offsetof(P, gamut)),
      Double("hueA", "1. Z1 Target Hue", 3.8, 0, 6)
          .shortAndLong("Z1 Target Hue")
          .withHint("Hue direction for Zone 1 (shadows)")
          .field(offsetof(P, hueA)),
      Double("satA", "2. Z1 Saturation", 0.4, 0, 1)
          .shortAndLong("Z1 Saturation")
          .withHint("Saturation for Zone 1 target")
          .field(offsetof(P, satA)),
      Double("rangeA", "3. Z1 Range", 0.3, 0, 1)
          .shortAndLong("Z1 Range")
          .withHint("Chromaticity funnel range for Zone 1")
          .field(offsetof(P, rangeA)),
      Double("dyeA", "4. Z1 Dye Density", 0.4, 0, 1)
          .shortAndLong("Z1 Dye Density")
          .withHint("Reciprocal dye density for Zone 1")
          .field(offsetof(P, dyeA)),
      Double("pivot", "5. Split Pivot", 0.35, 0, 1)
          .shortAndLong("Split Pivot")
          .withHint("Luminance pivot for the shadow/highlight split")
          .field(offsetof(P, pivot)),
      Double("smooth", "6. Split Smooth", 0.5, 0.01, 1)
          .shortAndLong("Split Smooth")
          .withHint("Smoothness of the crossover blend between zones")
          .field(offsetof(P, smooth)),
      Double("hueB", "7. Z2 Target Hue", 1.0, 0, 6)
          .shortAndLong("Z2 Target Hue")
          .withHint("Hue direction for Zone 2 (highlights)")
          .field(offsetof(P, hueB)),
      Double("satB", "8. Z2 Saturation", 0.3, 0, 1)
          .shortAndLong("Z2 Saturation")
          .withHint("Saturation for Zone 2 target")
          .field(offsetof(P, satB)),
      Double("rangeB", "9. Z2 Range", 0.5, 0, 1)
          .shortAndLong("Z2 Range")
          .withHint("Chromaticity funnel range for Zone 2")
          .field(offsetof(P, rangeB)),
      Double("dyeB", "10. Z2 Dye Density", 0.2, 0, 1)
          .shortAndLong("Z2 Dye Density")
          .withHint("Reciprocal dye density for Zone 2")
          .field(offsetof(P, dyeB)),
      Double("mix", "Master Mix", 1.0, 0, 1)
          .withHint("Blend between original and processed image")
          .field(offsetof(P, mix)),
      Boolean("hudOnOff", "Show HUD", true)
          .withHint("Toggle the dual-target HUD overlay")
          .field(offsetof(P, hudOnOff)),
      Double("hudSize", "HUD Scale", 1.0, 0.5, 1.5)
          .withHint("Scale factor for the HUD overlay")
          .field(offsetof(P, hudSize)),
  };
  // Returns a reference to the static, which lives until program exit.
  return page;
}
