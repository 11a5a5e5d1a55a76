/*
 * Describes the Punch effect's controls for the host: page() builds one list of choices, numbers
 * and switches, each tied by offsetof to the KestranePunchParams field that punch_frame and
 * punch_pixel read.
 */
#include "KestranePunch.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

const kestrane::Page& PunchDef::page() {
  using P = KestranePunchParams;
  // The option lists follow the engine's numbering: engine 0, 1, 2 match PUNCH_ENG_LINEAR, VOLUME
  // and AETHER, so the default 2 is AETHER Subtractive, and mode 1 is PUNCH_MOD_RGB. Volume Width
  // starts at 0.1, where punch_frame's vol_den is 0.1 * 0.2 = 0.02, above its 0.01 floor.
  static const kestrane::Page page{
      Choice("engine", "Contrast Engine", 2, {"Linear Power", "Volumetric Gaussian", "AETHER Subtractive"})
          .field(offsetof(P, engine)),
      Choice("mode", "Processing Mode", 1, {"Luma Only", "RGB Master"}).field(offsetof(P, mode)),
      Choice("gamut", "Color Space", 0, kestrane::colourSpaces()).field(offsetof(P, gamut)),
      Double("punch", "1. Punch Amount", 0, 0, 2).shortAndLong("Punch Amount").field(offsetof(P, punch)),
      Double("pivot", "2. Contrast Pivot", 0.382, 0, 1).shortAndLong("Contrast Pivot").field(offsetof(P, pivot)),
      Double("volWidth", "3. Volume Width", 0.382, 0.1, 1).shortAndLong("Volume Width").field(offsetof(P, volWidth)),
      Double("shoulder", "4. Highlight Shoulder", 0.5, 0, 1)
          .shortAndLong("Highlight Shoulder")
          .field(offsetof(P, shoulder)),
      Double("subDens", "5. Subtractive Weight", 0.618, 0, 1)
          .shortAndLong("Subtractive Weight")
          .field(offsetof(P, subDens)),
      Double("satWash", "6. Saturation Wash", 0, 0, 1).shortAndLong("Saturation Wash").field(offsetof(P, satWash)),
      Boolean("bandEnable", "Band Filter: Enable", false).shortAndLong("Band Filter").field(offsetof(P, bandEnable)),
      Double("bandHue", "Band: Hue", 0, 0, 1).shortAndLong("Band Hue").field(offsetof(P, bandHue)),
      Double("bandWidth", "Band: Width", 0.2, 0, 1).shortAndLong("Band Width").field(offsetof(P, bandWidth)),
      Double("bandSoft", "Band: Soft", 0.2, 0, 1).shortAndLong("Band Soft").field(offsetof(P, bandSoft)),
      Double("shadowGate", "Shadow Gate", 0, 0, 1).field(offsetof(P, shadowGate)),
      Double("highlightGate", "Highlight Gate", 1, 0, 1).field(offsetof(P, highlightGate)),
      Double("gateSmoothness", "Gate Softness", 0.2, 0, 1).field(offsetof(P, gateSmoothness)),
      Double("masterStrength", "Master Strength", 1, 0, 1).field(offsetof(P, masterStrength)),
      Boolean("hudOnOff", "Show HUD", true).field(offsetof(P, hudOnOff)),
  };
  // A function-local static, built on the first call; every later call returns the same object by
  // reference.
  return page;
}
