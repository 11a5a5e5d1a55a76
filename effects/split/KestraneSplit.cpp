/*
 * Describes the Split effect's controls as one page of entries, each giving a key, label, default,
 * bounds and hint, and each tied by offsetof to its field in KestraneSplitParams. Because values
 * bind by offset rather than position, the page can list the HUD switch before its size even
 * though the record stores them the other way round.
 */
#include "KestraneSplit.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

// Engine and Color Space are choice indices stored in int fields. Engine 0 to 4 follows the
// SPLIT_ENG order and defaults to index 2, Spectral Absorption. The gamut index goes to
// ks_log_pivot in split_frame. Both hue controls get globalHuePivot added before the dye lookup
// wraps them, so High Hue 1 with a pivot of -3 gives -2, which wraps to -2 - 6 floor(-2/6) = 4.
const kestrane::Page& SplitDef::page() {
  using P = KestraneSplitParams;
  // Built once, on the first call, as a function-local static, and C++ makes that first
  // initialisation thread-safe. Both strengths default to 0 while the HUD defaults on, so
  // isIdentity reports false for a fresh instance. Crossover Smooth has a floor of 0.1, which
  // keeps the mask edges (pivot minus and plus smooth) at least 0.2 apart; at the defaults they
  // are -0.25 and 1.25.
  static const kestrane::Page page{
      Choice("engine", "1. Colour Engine", 2,
             {"1. Subtractive (Linear)", "2. Liquid Delta", "3. Spectral Absorption (v10.0.5)",
              "4. Soft Mask (Volume)", "5. Full Dye Stain"})
          .shortAndLong("Colour Engine")
          .withHint("Select the toning algorithm")
          .field(offsetof(P, engine)),
      Choice("gamut", "Color Space", 0, kestrane::colourSpaces())
          .withHint("Working color space gamut")
          .field(offsetof(P, gamut)),
      Double("lowHue", "2. Low Hue", 4, 0, 6)
          .shortAndLong("Low Hue")
          .withHint("Hue direction for shadow toning (0-6)")
          .field(offsetof(P, lowHue)),
      Double("lowStrength", "3. Low Strength", 0, 0, 2)
          .shortAndLong("Low Strength")
          .withHint("Intensity of shadow toning")
          .field(offsetof(P, lowStrength)),
      Double("highHue", "4. High Hue", 1, 0, 6)
          .shortAndLong("High Hue")
          .withHint("Hue direction for highlight toning (0-6)")
          .field(offsetof(P, highHue)),
      Double("highStrength", "5. High Strength", 0, 0, 2)
          .shortAndLong("High Strength")
          .withHint("Intensity of highlight toning")
          .field(offsetof(P, highStrength)),
      Double("targetDensity", "6. Target Density", 0.25, 0, 1)
          .shortAndLong("Target Density")
          .withHint("Density multiplier for the dye effect")
          .field(offsetof(P, targetDensity)),
      Double("dyeInertia", "7. Dye Inertia", 0.3, 0, 1)
          .shortAndLong("Dye Inertia")
          .withHint("Shadow-reactive inertia -- stronger effect in darker regions")
          .field(offsetof(P, dyeInertia)),
      Double("splitPivot", "8. Split Pivot", 0.5, 0, 1)
          .shortAndLong("Split Pivot")
          .withHint("Luminance threshold dividing low and high regions")
          .field(offsetof(P, splitPivot)),
      Double("crossoverSmooth", "9. Crossover Smooth", 0.75, 0.1, 1)
          .shortAndLong("Crossover Smooth")
          .withHint("Smoothness of the low/high split transition")
          .field(offsetof(P, crossoverSmooth)),
      Double("shadowGate", "10. Shadow Gate", 0, 0, 1)
          .shortAndLong("Shadow Gate")
          .withHint("Lower luminance threshold for toning effect")
          .field(offsetof(P, shadowGate)),
      Double("highlightGate", "11. Highlight Gate", 1, 0, 1)
          .shortAndLong("Highlight Gate")
          .withHint("Upper luminance threshold for toning effect")
          .field(offsetof(P, highlightGate)),
      Double("gateSoftness", "12. Gate Softness", 0.2, 0.01, 1)
          .shortAndLong("Gate Softness")
          .withHint("Smoothness of the shadow/highlight gate transitions")
          .field(offsetof(P, gateSoftness)),
      Double("globalHuePivot", "13. Global Hue Pivot", 0, -3, 3)
          .shortAndLong("Global Hue Pivot")
          .withHint("Offset applied to both low and high hue directions")
          .field(offsetof(P, globalHuePivot)),
      Double("mix", "14. Master Mix", 1, 0, 1)
          .shortAndLong("Master Mix")
          .withHint("Blend between original and processed image")
          .field(offsetof(P, mix)),
      Boolean("hudOnOff", "Show HUD", true)
          .withHint("Toggle the heads-up display overlay")
          .field(offsetof(P, hudOnOff)),
      Double("hudSize", "HUD Scale", 1, 1, 1.5)
          .withHint("Scale factor for the HUD overlay")
          .field(offsetof(P, hudSize)),
  };
  // The reference stays valid for the whole program because it names the static.
  return page;
}
