/*
 * Describes the Tone effect's controls as one page of parameter entries, each tied by offsetof to
 * its field in KestraneToneParams. Because of this, the page order need not match the record,
 * where HUD size comes before the HUD switch. Booleans are stored in int fields, and tone_frame
 * turns any positive value into 1.
 */
#include "KestraneTone.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

// Color Space sets the strength scale in tone_frame: index 1 scales by 1.5, 2 or more by 2.5, and
// anything else by 1.0. Gamut Soft Knee is the tanh threshold, and 1 minus it is the knee's range,
// so the default 0.85 leaves a range of 0.15 and a value of 1 leaves no knee at all.
const kestrane::Page& ToneDef::page() {
  using P = KestraneToneParams;
  // A static built on the first call. With the defaults, Toning Strength is 0 and the HUD is on,
  // so isIdentity stays false until the HUD is switched off. Subtractive Linear, index 0, is the
  // default engine.
  static const kestrane::Page page{
      Choice("engine", "Dye Engine", 0,
             {"Subtractive Linear", "Liquid Delta", "Exponential Ratio", "Soft Mask Volume", "Full Dye Stain"})
          .withHint("Select the toning algorithm")
          .field(offsetof(P, engine)),
      Choice("gamut", "Color Space", 0, kestrane::colourSpaces(3))
          .withHint("Working color space gamut")
          .field(offsetof(P, gamut)),
      Boolean("skinSafe", "Skin Safe", true).withHint("Reduce toning effect on skin tones").field(offsetof(P, skinSafe)),
      Boolean("hiComp", "Highlight Compression", true)
          .withHint("Soft-knee compression for highlights above 0.92")
          .field(offsetof(P, hiComp)),
      Double("toningStrength", "1. Toning Strength", 0, 0, 2)
          .shortAndLong("Toning Strength")
          .withHint("Intensity of the toning effect")
          .field(offsetof(P, toningStrength)),
      Double("colorDirection", "2. Color Direction", 3, 0, 6)
          .shortAndLong("Color Direction")
          .withHint("Hue direction on the color wheel (0-6)")
          .field(offsetof(P, colorDirection)),
      Double("edgeKnee", "3. Gamut Soft Knee", 0.85, 0.5, 1)
          .shortAndLong("Gamut Soft Knee")
          .withHint("Saturation threshold for tanh compression")
          .field(offsetof(P, edgeKnee)),
      Double("axisProtection", "4. Axis Protection", 0, 0, 1)
          .shortAndLong("Axis Protection")
          .withHint("Reduce toning on desaturated pixels (neutral axis)")
          .field(offsetof(P, axisProtection)),
      Double("inertia", "5. Dye Inertia", 0.3, 0, 1)
          .shortAndLong("Dye Inertia")
          .withHint("Shadow-reactive inertia — stronger effect in darker regions")
          .field(offsetof(P, inertia)),
      Double("densityLink", "6. Density Link", 0.3, 0, 1)
          .shortAndLong("Density Link")
          .withHint("Subtractive density compensation linked to dye weight")
          .field(offsetof(P, densityLink)),
      Double("shadowGate", "7. Shadow Gate", 0, 0, 1)
          .shortAndLong("Shadow Gate")
          .withHint("Lower luminance threshold for toning effect")
          .field(offsetof(P, shadowGate)),
      Double("highlightGate", "8. Highlight Gate", 1, 0, 1)
          .shortAndLong("Highlight Gate")
          .withHint("Upper luminance threshold for toning effect")
          .field(offsetof(P, highlightGate)),
      Double("gateSmoothness", "9. Gate Smoothness", 0.5, 0.1, 1)
          .shortAndLong("Gate Smoothness")
          .withHint("Smoothness of the shadow/highlight gate transitions")
          .field(offsetof(P, gateSmoothness)),
      Double("mix", "10. Master Mix", 1, 0, 1)
          .shortAndLong("Master Mix")
          .withHint("Blend between original and processed image")
          .field(offsetof(P, mix)),
      Boolean("hudOnOff", "Show HUD", true).withHint("Toggle the heads-up display overlay").field(offsetof(P, hudOnOff)),
      Double("hudSize", "HUD Scale", 1, 0.5, 1.5)
          .withHint("Scale factor for the HUD overlay")
          .field(offsetof(P, hudSize)),
  };
  // Returns the one static page, valid for the program's life.
  return page;
}
