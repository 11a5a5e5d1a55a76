/*
 * Describes the Rinse effect's controls: page() builds them once, each tied by offsetof to a p_
 * field of KestraneRinseParams, so page names such as extractStrength differ from record names
 * such as p_Push.
 */
#include "KestraneRinse.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

const kestrane::Page& RinseDef::page() {
  using P = KestraneRinseParams;
  // In rinse_frame, engine 0 picks Organic Pigment and any other value Subtractive Dye; colour
  // space 4 is LogC4, the only one with its own curve. The default target 3 puts the HUD dot at
  // angle -2.0944, since the angle adds (p_H - 3) / 6 of a turn.
  static const kestrane::Page page{
      Choice("engine", "Processing Engine", 1, {"Engine 1 Organic Pigment", "Engine 2 Subtractive Dye"})
          .field(offsetof(P, p_Engine)),
      Choice("gamut", "Color Space", 0,
             {"Rec.709/sRGB", "Rec.2020", "DaVinci Wide Gamut", "ARRI LogC3", "ARRI LogC4"})
          .field(offsetof(P, p_Gamut)),
      Double("targetHue", "1. Extraction Target", 3, 0, 6).shortAndLong("Extraction Target").field(offsetof(P, p_H)),
      Double("extractStrength", "2. Extraction Strength", 0, 0, 2)
          .shortAndLong("Extraction Strength")
          .field(offsetof(P, p_Push)),
      Double("inertia", "3. Dye Inertia", 0.4, 0, 1).shortAndLong("Dye Inertia").field(offsetof(P, p_Inertia)),
      Double("densityComp", "4. Density Compensation", 0.5, 0, 1)
          .shortAndLong("Density Compensation")
          .field(offsetof(P, p_LumaComp)),
      Double("shadowGate", "5. Shadow Gate", 0, 0, 1).shortAndLong("Shadow Gate").field(offsetof(P, p_ST)),
      Double("highlightGate", "6. Highlight Gate", 1, 0, 1).shortAndLong("Highlight Gate").field(offsetof(P, p_HT)),
      Double("gateSmoothness", "7. Gate Softness", 0.5, 0.1, 1).shortAndLong("Gate Softness").field(offsetof(P, p_SM)),
      Boolean("hudOnOff", "Show HUD", true).field(offsetof(P, p_VizHUD)),
      Double("hudSize", "HUD Size", 1, 1, 1.5).field(offsetof(P, p_HUDSz)),
  };
  // The same static object is returned on every call.
  return page;
}
