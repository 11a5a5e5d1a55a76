/*
 * Declares the Pass effect's control page. Small helpers derive each band's key, label and hint
 * from its number. The three bands are followed by the inverse switch, luminance gates, dye
 * density, strength and HUD switch, and each is bound by offsetof to a KestranePassParams field.
 */
#include "KestranePass.h"

#include <cstddef>
#include <string>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

namespace {
// Each helper turns band number n into a key such as band2Enable, while the caller passes the
// offset of the field of the same name.
kestrane::ParamSpec bandEnable(int n, std::size_t offset, bool on) {
  const std::string i = std::to_string(n);
  // For n = 3 and on = false this gives key band3Enable, label Band 3 Enable, and off by default.
  return Boolean("band" + i + "Enable", "Band " + i + " Enable", on).withHint("Enable hue band " + i).field(offset);
}
// The default hue def lies on the 0-6 wheel that pass_pixel uses, where a grey pixel has hue 3.
kestrane::ParamSpec bandHue(int n, std::size_t offset, double def) {
  const std::string i = std::to_string(n);
  return Double("band" + i + "Hue", "Band " + i + " Hue", def, 0, 6)
      .withHint("Center hue for band " + i + " (0-6 on color wheel)")
      .field(offset);
}
// Width runs from 0 to 2 on the 0-6 scale. pass_band_frame halves it, so the default 0.5 covers
// 0.25 on each side of the centre.
kestrane::ParamSpec bandWidth(int n, std::size_t offset) {
  const std::string i = std::to_string(n);
  return Double("band" + i + "Width", "Band " + i + " Width", 0.5, 0, 2)
      .withHint("Width of hue band " + i)
      .field(offset);
}
// Softness starts at 0.01 here, and pass_band_frame still floors it at 0.001.
kestrane::ParamSpec bandSoft(int n, std::size_t offset) {
  const std::string i = std::to_string(n);
  return Double("band" + i + "Soft", "Band " + i + " Soft", 0.5, 0.01, 1)
      .withHint("Softness of hue band " + i + " edge")
      .field(offset);
}
}  // namespace

const kestrane::Page& PassDef::page() {
  using P = KestranePassParams;
  // The default band hues 0, 2 and 4 lie a third of the wheel apart, and every band starts
  // disabled. isIdentity reads masterStrength, dyeDensity and hudOnOff by these keys.
  static const kestrane::Page page{
      // On the page for hosts to store; no step reads it, so it has no record field.
      Choice("gamut", "Color Space", 0, kestrane::colourSpaces()).withHint("Working color space gamut"),
      bandEnable(1, offsetof(P, band1Enable), false),
      bandHue(1, offsetof(P, band1Hue), 0),
      bandWidth(1, offsetof(P, band1Width)),
      bandSoft(1, offsetof(P, band1Soft)),
      bandEnable(2, offsetof(P, band2Enable), false),
      bandHue(2, offsetof(P, band2Hue), 2),
      bandWidth(2, offsetof(P, band2Width)),
      bandSoft(2, offsetof(P, band2Soft)),
      bandEnable(3, offsetof(P, band3Enable), false),
      bandHue(3, offsetof(P, band3Hue), 4),
      bandWidth(3, offsetof(P, band3Width)),
      bandSoft(3, offsetof(P, band3Soft)),
      Boolean("inverse", "Inverse Pass Logic", false)
          .withHint("Invert the combined band mask")
          .field(offsetof(P, inverse)),
      Double("shadowGate", "Shadow Gate", 0, 0, 1)
          .withHint("Lower luminance threshold for the effect")
          .field(offsetof(P, shadowGate)),
      Double("highlightGate", "Highlight Gate", 1, 0, 1)
          .withHint("Upper luminance threshold for the effect")
          .field(offsetof(P, highlightGate)),
      Double("gateSmoothness", "Gate Softness", 0.1, 0, 1)
          .withHint("Smoothness of the shadow/highlight gate transitions")
          .field(offsetof(P, gateSmoothness)),
      Double("dyeDensity", "Dye Density", 0, 0, 2)
          .withHint("Reciprocal dye density applied to passed colors")
          .field(offsetof(P, dyeDensity)),
      Double("masterStrength", "Master Strength", 1, 0, 1)
          .withHint("Overall effect strength (0 = full color, 1 = full mono on rejected hues)")
          .field(offsetof(P, masterStrength)),
      Boolean("hudOnOff", "Show HUD", false)
          .withHint("Toggle the heads-up display overlay")
          .field(offsetof(P, hudOnOff)),
  };
  return page;
}
