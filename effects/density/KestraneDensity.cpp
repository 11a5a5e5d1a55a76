/*
 * Builds the Density effect's control page, binding each control by offsetof to a field of
 * KestraneDensityGlobalParams that den_frame and den_pixel read. Choice indices are the values the
 * engine compares. The gamut entries 0 to 4 follow DEN_SPACE_709 through DEN_SPACE_C4. The engine
 * entries follow DEN_ENG_MASTER 0 and DEN_ENG_PIGMENT 1. The page is built once and returned by
 * reference.
 */
#include "KestraneDensity.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

// DensityDef::isIdentity looks controls up by the identifier strings given here: showHud, engine,
// density and the three pigments. An identifier changed here must change there too, or the host's
// skip test reads the wrong control.
const kestrane::Page& DensityDef::page() {
  using P = KestraneDensityGlobalParams;
  // Some lower bounds here match floors in den_frame. inertia starts at 0.25, as inertia_den and
  // ramp_exp do, so that floor only acts on values sent outside the range. hudScale can reach 0.5,
  // which on a frame 1920 wide gives a 100-pixel panel (200 × 1 × 0.5); den_frame turns the HUD
  // off when a panel would be under one pixel high. The gamut's third argument, 2, is the index of
  // the DaVinci Wide Gamut entry, and engine's 0 is Master Subtractive.
  static const kestrane::Page page{
      Choice("gamut", "0. Color Space", 2,
             {"Rec.709 sRGB", "Rec.2020", "DaVinci Wide Gamut", "ARRI LogC3", "ARRI LogC4"})
          .shortAndLong("Color Space")
          .withHint("Working color space for luma normalization")
          .field(offsetof(P, gamut)),
      Choice("engine", "1. Engine Mode", 0, {"Master Subtractive", "RGB Pigment"})
          .shortAndLong("Engine Mode")
          .withHint("Master Subtractive (global density) or RGB Pigment (per-channel Beer-Lambert dye)")
          .field(offsetof(P, engine)),
      Boolean("hiComp", "2. Highlight Compression", false)
          .shortAndLong("Highlight Compression")
          .withHint("Soft-knee highlight compression at 0.90 (Master engine only)")
          .field(offsetof(P, hiComp)),
      Double("density", "3. Global Density", 0, 0, 2)
          .shortAndLong("Global Density")
          .withHint("Overall density absorption strength (Master engine)")
          .field(offsetof(P, density)),
      Double("redPigment", "4. Red Pigment", 0, 0, 2)
          .shortAndLong("Red Pigment")
          .withHint("Red dye pigment density (RGB Pigment engine)")
          .field(offsetof(P, redPigment)),
      Double("greenPigment", "5. Green Pigment", 0, 0, 2)
          .shortAndLong("Green Pigment")
          .withHint("Green dye pigment density (RGB Pigment engine)")
          .field(offsetof(P, greenPigment)),
      Double("bluePigment", "6. Blue Pigment", 0, 0, 2)
          .shortAndLong("Blue Pigment")
          .withHint("Blue dye pigment density (RGB Pigment engine)")
          .field(offsetof(P, bluePigment)),
      Double("chemicalLinkage", "7. Chemical Linkage", 0.15, 0, 0.5)
          .shortAndLong("Chemical Linkage")
          .withHint("Cross-channel dye coupling (RGB Pigment engine)")
          .field(offsetof(P, chemicalLinkage)),
      Double("inertia", "8. Density Inertia", 0.5, 0.25, 1.5)
          .shortAndLong("Density Inertia")
          .withHint("Gaussian inertia — controls shadow/highlight falloff")
          .field(offsetof(P, inertia)),
      Double("satWeight", "9. Saturation Link", 0.5, 0, 1)
          .shortAndLong("Saturation Link")
          .withHint("How much saturation influences density weight")
          .field(offsetof(P, satWeight)),
      Double("neutralProtection", "10. Neutral Protection", 1, 0, 1)
          .shortAndLong("Neutral Protection")
          .withHint("Protect neutral/monochrome areas from pigment effect (RGB Pigment engine)")
          .field(offsetof(P, neutralProtection)),
      Double("shadowGate", "11. Shadow Gate", 0, 0, 1)
          .shortAndLong("Shadow Gate")
          .withHint("Lower luma threshold for density gating")
          .field(offsetof(P, shadowGate)),
      Double("highlightGate", "12. Highlight Gate", 1, 0, 1)
          .shortAndLong("Highlight Gate")
          .withHint("Upper luma threshold for density gating")
          .field(offsetof(P, highlightGate)),
      Double("gateSmoothness", "13. Gate Smoothness", 0.5, 0.1, 1)
          .shortAndLong("Gate Smoothness")
          .withHint("Quintic smoothstep width for gate transitions")
          .field(offsetof(P, gateSmoothness)),
      Double("hudScale", "HUD Scale", 1, 0.5, 2)
          .withHint("Scale factor for HUD overlay elements")
          .field(offsetof(P, hudScale)),
      Double("mix", "Master Strength", 1, 0, 1)
          .withHint("Final mix between original and processed image")
          .field(offsetof(P, mix)),
      Boolean("showHud", "Show HUD", true)
          .withHint("Show gate curve and pigment triangle overlay")
          .field(offsetof(P, showHud)),
  };
  // The reference stays valid for the whole program because the page is a static, so callers may
  // keep it rather than call page() again.
  return page;
}
