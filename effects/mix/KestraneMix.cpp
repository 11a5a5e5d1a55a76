/*
 * Describes the Mix controls as one page whose entries bind to KestraneMixParams fields by
 * offsetof. Their order can therefore differ from MIX_PARAMS, which puts hudSize ahead of
 * hudOnOff.
 */
#include "KestraneMix.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

// Kept in a function-local static, built once on the first call and shared by every later call.
const kestrane::Page& MixDef::page() {
  using P = KestraneMixParams;
  // Engine default 2 is Spectral Absorption (MIX_ENG_EXP), and mix_engine renders engines outside
  // 0 to 3 as Full Dye Stain. Color Space indexes kestrane::colourSpaces(), and mix_frame gives a
  // pivot only for the three log encodings.
  static const kestrane::Page page{
      Choice("engine", "Mix Engine", 2,
             {"1. Subtractive (Linear)", "2. Liquid Delta", "3. Spectral Absorption", "4. Soft Mask (Volume)",
              "5. Full Dye Stain"})
          .field(offsetof(P, engine)),
      Choice("gamut", "Color Space", 0, kestrane::colourSpaces()).field(offsetof(P, gamut)),
      Boolean("hiComp", "Highlight Compression", true).field(offsetof(P, hiComp)),
      Double("targetHue", "1. Target Hue", 3, 0, 6).shortAndLong("Target Hue").field(offsetof(P, targetHue)),
      Double("targetSat", "2. Target Saturation", 0.5, 0, 1)
          .shortAndLong("Target Saturation")
          .field(offsetof(P, targetSat)),
      Double("targetDensity", "3. Target Density", 0.25, 0, 1)
          .shortAndLong("Target Density")
          .field(offsetof(P, targetDensity)),
      Double("mixStrength", "4. Mix Strength", 0.5, 0, 1).shortAndLong("Mix Strength").field(offsetof(P, mixStrength)),
      Double("inertia", "5. Shadow Inertia", 0.3, 0, 1).shortAndLong("Shadow Inertia").field(offsetof(P, inertia)),
      Double("shadowGate", "6. Shadow Gate", 0, 0, 1).shortAndLong("Shadow Gate").field(offsetof(P, shadowGate)),
      Double("highlightGate", "7. Highlight Gate", 1, 0, 1)
          .shortAndLong("Highlight Gate")
          .field(offsetof(P, highlightGate)),
      Double("gateSmoothness", "8. Gate Softness", 0.75, 0.1, 1)
          .shortAndLong("Gate Softness")
          .field(offsetof(P, gateSmoothness)),
      Boolean("hudOnOff", "Show HUD", true).field(offsetof(P, hudOnOff)),
      Double("hudSize", "HUD Scale", 1, 0.5, 1.5).field(offsetof(P, hudSize)),
  };
  return page;
}
