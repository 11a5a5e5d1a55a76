/*
 * Builds the Ink parameter page, a static table made once on the first call. It gives each control
 * its identifier, label, default, range and hint, adds a step for two of them, and binds each by
 * offset to a KestraneInkParams field. The page ends with the HUD switch, HUD scale and master
 * mix, while the record stores scale, switch, then mix. The offsets still make each control fill
 * its own field.
 */
#include "KestraneInk.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Double;

// InkDef::isIdentity reads redDensity, greenDensity, blueDensity, masterMix and showHud by these
// identifiers, so they must stay in step with it.
const kestrane::Page& InkDef::page() {
  using P = KestraneInkParams;
  // The ranges feed ink_frame directly. densityInertia from 0 to 1.5 gives in_pow = 2.5 * inertia,
  // from 0 to 3.75, and the default 0.45 gives 1.125. highlightGate 1 with gateSoftness 0.2 puts
  // the gate edges at 0.8 and 1.2. dyeHueTint adds to red and subtracts from blue, each floored at
  // 0, so red 0 with tint -0.3 stays 0 while blue gains 0.3. gamutSoftKnee 1 makes knee_div fall
  // to its 0.01 floor.
  static const kestrane::Page page{
      Double("redDensity", "1. Red Density", 0, 0, 1)
          .shortAndLong("Red Density")
          .withHint("Red channel dye density (Beer-Lambert absorption)")
          .field(offsetof(P, p_R_Dark)),
      Double("greenDensity", "2. Green Density", 0, 0, 1)
          .shortAndLong("Green Density")
          .withHint("Green channel dye density")
          .field(offsetof(P, p_G_Dark)),
      Double("blueDensity", "3. Blue Density", 0, 0, 1)
          .shortAndLong("Blue Density")
          .withHint("Blue channel dye density")
          .field(offsetof(P, p_B_Dark)),
      Double("dMaxFloor", "4. D-Max Floor", 0.02, 0, 0.2)
          .shortAndLong("D-Max Floor")
          .withHint("Minimum density floor — prevents crushing to pure black")
          .step(0.001)
          .field(offsetof(P, p_DMax)),
      Double("densityInertia", "5. Density Inertia", 0.45, 0, 1.5)
          .shortAndLong("Density Inertia")
          .withHint("Shadow-bias curve power — higher values concentrate dye in darker tones")
          .field(offsetof(P, p_Inertia)),
      Double("lumaIndependence", "6. Luma Independence", 0, 0, 1)
          .shortAndLong("Luma Independence")
          .withHint("Blend between density-subtracted and luma-invariant paths")
          .field(offsetof(P, p_Shine)),
      Double("neutralStability", "7. Neutral Stability", 1, 0, 1)
          .shortAndLong("Neutral Stability")
          .withHint("Reduce dye effect on neutral/desaturated tones")
          .field(offsetof(P, p_Stab)),
      Double("neutralDyeBias", "8. Neutral Dye Bias", 0, 0, 1)
          .shortAndLong("Neutral Dye Bias")
          .withHint("Blend between neutral chromaticity and dye chromaticity in luma-invariant path")
          .field(offsetof(P, p_NBias)),
      Double("dyeHueTint", "9. Dye Hue Tint", 0, -0.5, 0.5)
          .shortAndLong("Dye Hue Tint")
          .withHint("Shifts red density up and blue density down (positive) or vice versa")
          .field(offsetof(P, p_HueTint)),
      Double("baseTint", "10. Base Tint", 0, 0, 0.5)
          .shortAndLong("Base Tint")
          .withHint("Shadow-weighted dye absorption tint applied to the base image")
          .field(offsetof(P, p_BaseTint)),
      Boolean("skinSafe", "Skin Safe", true)
          .withHint("Protect warm skin tones from excessive dye absorption")
          .field(offsetof(P, p_SkinProt)),
      Double("highlightGate", "Highlight Gate", 1, 0.5, 1)
          .withHint("Luma threshold above which the effect rolls off to protect highlights")
          .step(0.001)
          .field(offsetof(P, p_H_Gate)),
      Double("gateSoftness", "Gate Softness", 0.2, 0.01, 1)
          .withHint("Width of the highlight gate transition zone")
          .field(offsetof(P, p_Gate_Soft)),
      Double("gamutSoftKnee", "Gamut Soft Knee", 0.88, 0.5, 1)
          .withHint("Saturation threshold for tanh gamut compression in luma-invariant path")
          .field(offsetof(P, p_EdgeKnee)),
      Boolean("showHud", "Show HUD", true)
          .withHint("Display gate/inertia graph and symbolic compass overlay")
          .field(offsetof(P, p_VizHUD)),
      Double("hudScale", "HUD Scale", 1, 0.5, 1.5)
          .withHint("Scale factor for HUD overlay elements")
          .field(offsetof(P, p_HUDSize)),
      Double("masterMix", "Master Mix", 1, 0, 1)
          .withHint("Overall dry/wet blend of the Ink effect")
          .field(offsetof(P, p_Mix)),
  };
  // Returns a reference to the static page, which lives until program exit.
  return page;
}
