/*
 * Describes the Locals controls as one page. Each entry carries a script name, a label and a
 * default, plus a lower and an upper bound for numbers, and binds to a KestraneLocalsParams field
 * by offsetof. Because binding goes by offset rather than position, the page order need not follow
 * LOCALS_PARAMS, which puts hudSize ahead of showHUD.
 */
#include "KestraneLocals.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

// The page lives in a function-local static, built once on the first call, and C++ makes that
// initialization thread-safe; every later call returns the same object.
const kestrane::Page& LocalsDef::page() {
  using P = KestraneLocalsParams;
  // Engine default 1 is Durallix Stain, matching LOC_ENG_STAIN. Zone Softness has a 0.01 minimum,
  // and locals_frame applies the same floor again with ks_max. Gate Softness also has a 0.01
  // minimum.
  static const kestrane::Page page{
      Choice("engine", "0. Dye Engine", 1, {"Vector Additive", "Durallix Stain", "Subtractive Linear"})
          .shortAndLong("Dye Engine")
          .field(offsetof(P, engine)),
      Double("sourceHue", "1. Source Hue", 0, 0, 6).shortAndLong("Source Hue").field(offsetof(P, sourceHue)),
      Double("sourceSat", "2. Source Sat", 0.5, 0, 1).shortAndLong("Source Sat").field(offsetof(P, sourceSat)),
      Double("sourceBright", "3. Source Brightness", 0.5, 0, 1)
          .shortAndLong("Source Brightness")
          .field(offsetof(P, sourceBright)),
      Double("zoneRange", "4. Zone Range", 0.3, 0, 1).shortAndLong("Zone Range").field(offsetof(P, zoneRange)),
      Double("zoneSoft", "5. Zone Softness", 0.5, 0.01, 1).shortAndLong("Zone Softness").field(offsetof(P, zoneSoft)),
      Double("pushHue", "6. Push Hue Offset", 0, -3, 3).shortAndLong("Push Hue Offset").field(offsetof(P, pushHue)),
      Double("pushSat", "7. Push Sat Scale", 1, 0, 2).shortAndLong("Push Sat Scale").field(offsetof(P, pushSat)),
      Double("density", "8. Push Density", 0, -1, 1).shortAndLong("Push Density").field(offsetof(P, density)),
      Double("exposure", "9. Local Exposure EV", 0, -2, 2)
          .shortAndLong("Local Exposure EV")
          .field(offsetof(P, exposure)),
      Boolean("lumaComp", "10. Luma Compensation", true)
          .shortAndLong("Luma Compensation")
          .field(offsetof(P, lumaComp)),
      Boolean("sync", "11. Sync Source and Push", false)
          .shortAndLong("Sync Source and Push")
          .field(offsetof(P, sync)),
      Boolean("invert", "12. Invert Selection", false).shortAndLong("Invert Selection").field(offsetof(P, invert)),
      Boolean("showMask", "13. Show Source Mask", false)
          .shortAndLong("Show Source Mask")
          .field(offsetof(P, showMask)),
      Double("shadowGate", "14. Shadow Gate", 0, 0, 1).shortAndLong("Shadow Gate").field(offsetof(P, shadowGate)),
      Double("highlightGate", "15. Highlight Gate", 1, 0, 1)
          .shortAndLong("Highlight Gate")
          .field(offsetof(P, highlightGate)),
      Double("gateSoft", "16. Gate Softness", 0.2, 0.01, 0.5).shortAndLong("Gate Softness").field(offsetof(P, gateSoft)),
      Boolean("showHUD", "Show HUD", true).field(offsetof(P, showHUD)),
      Double("hudSize", "HUD Scale", 1, 0.5, 1.5).field(offsetof(P, hudSize)),
      Double("mix", "Master Mix", 1, 0, 1).field(offsetof(P, mix)),
  };
  // The returned reference stays valid for the whole program, since the page is static.
  return page;
}
