/*
 * Describes the Trim effect's controls for the host as a single page. The page is built on first
 * use as a function-local static and returned by reference on every later call. Each entry gives
 * an identifier, a label, a default and a range, and is tied through offsetof to the
 * KestraneTrimParams field that trim_frame and trim_pixel read by name.
 */
#include "KestraneTrim.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

const kestrane::Page& TrimDef::page() {
  using P = KestraneTrimParams;
  // Binding by offsetof lets the page order differ from the record: Show HUD comes before HUD
  // Scale here, while TRIM_PARAMS stores hudSize first. The ranges feed trim_frame. A Gamut Knee
  // of at most 0.95 keeps knee_space = (1.5 - knee) * g_m positive; at the default 0.85 it is 0.65
  // * g_m. A Local Range of at least 0.01 keeps local_span = range * 1.5 * g_m above zero. The
  // default Trim Threshold 0.5 gives g_thresh = 0.25 * g_m.
  static const kestrane::Page page{
      Choice("gamut", "Color Space", 0, kestrane::colourSpaces(3))
          .withHint("Working color space gamut")
          .field(offsetof(P, gamut)),
      Double("globalDesat", "1. Global Trim", 0, 0, 1)
          .shortAndLong("Global Trim")
          .withHint("Global desaturation strength")
          .field(offsetof(P, globalDesat)),
      Double("trimThreshold", "2. Trim Threshold", 0.5, 0, 1)
          .shortAndLong("Trim Threshold")
          .withHint("Saturation threshold below which no trimming occurs")
          .field(offsetof(P, trimThreshold)),
      Double("lumaBias", "3. Highlight Bias", 0.5, 0, 1)
          .shortAndLong("Highlight Bias")
          .withHint("Increase trim strength in highlights")
          .field(offsetof(P, lumaBias)),
      Double("gamutKnee", "4. Gamut Knee", 0.85, 0.1, 0.95)
          .shortAndLong("Gamut Knee")
          .withHint("Saturation threshold for tanh gamut compression")
          .field(offsetof(P, gamutKnee)),
      Double("localDesat", "5. Local Trim", 0, 0, 1)
          .shortAndLong("Local Trim")
          .withHint("Local hue-targeted desaturation strength")
          .field(offsetof(P, localDesat)),
      Double("localHue", "6. Local Hue", 3, 0, 6)
          .shortAndLong("Local Hue")
          .withHint("Target hue for local trim (0-6 color wheel)")
          .field(offsetof(P, localHue)),
      Double("localRange", "7. Local Range", 0.5, 0.01, 1)
          .shortAndLong("Local Range")
          .withHint("Width of the local hue selection")
          .field(offsetof(P, localRange)),
      Double("dyeReact", "8. Dye Bleach", 0.4, 0, 1)
          .shortAndLong("Dye Bleach")
          .withHint("Subtractive dye bleach coefficient applied to R/B channels")
          .field(offsetof(P, dyeReact)),
      Double("shadowGate", "9. Shadow Gate", 0, 0, 1)
          .shortAndLong("Shadow Gate")
          .withHint("Lower luminance threshold for trim effect")
          .field(offsetof(P, shadowGate)),
      Double("highlightGate", "10. Highlight Gate", 1, 0, 1)
          .shortAndLong("Highlight Gate")
          .withHint("Upper luminance threshold for trim effect")
          .field(offsetof(P, highlightGate)),
      Boolean("hudOnOff", "Show HUD", true)
          .withHint("Toggle the 3-panel heads-up display overlay")
          .field(offsetof(P, hudOnOff)),
      Double("hudSize", "HUD Scale", 1, 0.5, 1.5)
          .withHint("Scale factor for the HUD overlay")
          .field(offsetof(P, hudSize)),
  };
  return page;
}
