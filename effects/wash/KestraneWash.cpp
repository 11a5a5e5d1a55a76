/*
 * Describes the Wash effect's controls and reports its factory to the OFX host. The page is a
 * function-local static whose entries bind through offsetof into KestraneWashParams, listed in
 * WASH_PARAMS order. getPluginIDs hands over the single file-scope factory object.
 */
#include "KestraneWash.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

const kestrane::Page& WashDef::page() {
  using P = KestraneWashParams;
  // The engine labels follow WASH_ENG_SUB to WASH_ENG_DUR (0 to 4). The default Highlight Gate 1
  // with Gate Softness 0.2 gives gate edges hg_lo = 0.8 and hg_hi = 1.2.
  static const kestrane::Page page{
      Choice("engine", "Wash Engine", 0,
             {"Subtractive Offset", "Ratio Lock", "Power Curve", "Linear Bottom", "DURALLIX Master"})
          .field(offsetof(P, engine)),
      Double("strength", "1. Wash Strength", 0, 0, 2).shortAndLong("Wash Strength").field(offsetof(P, strength)),
      Double("hue", "2. Wash Hue", 3, 0, 6).shortAndLong("Wash Hue").field(offsetof(P, hue)),
      Double("reach", "3. Shadow Reach", 0.6, 0.1, 1).shortAndLong("Shadow Reach").field(offsetof(P, reach)),
      Double("stability", "4. Neutral Stability", 0, 0, 1)
          .shortAndLong("Neutral Stability")
          .field(offsetof(P, stability)),
      Double("shine", "5. Engine 5 Shine", 0, 0, 1).shortAndLong("Engine 5 Shine").field(offsetof(P, shine)),
      Boolean("skinProt", "Skin Safe", true).field(offsetof(P, skinProt)),
      Double("highlightGate", "Highlight Gate", 1, 0.5, 1).step(0.001).field(offsetof(P, highlightGate)),
      Double("gateSoft", "Gate Softness", 0.2, 0.01, 1).field(offsetof(P, gateSoft)),
      Double("hudSize", "HUD Scale", 1, 0.5, 1.5).field(offsetof(P, hudSize)),
      Boolean("hudOnOff", "Show HUD", true).field(offsetof(P, hudOnOff)),
      Double("mix", "Master Mix", 1, 0, 1).field(offsetof(P, mix)),
  };
  return page;
}

// The factory is built with the library's statics, not on the host's first request.
static KestraneWashFactory g_Factory;

// Reports exactly one factory, g_Factory, by its address.
void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) { ids.push_back(&g_Factory); }
