/*
 * Describes the Volume effect's controls as a single page, built on first use as a function-local
 * static and returned by reference on every call. Each entry gives an identifier, a label, a
 * default and a range, and writes through offsetof into the KestraneVolumeParams field that
 * volume_frame and volume_pixel read by name. Because of that binding, the page may list Show HUD
 * before HUD Size even though VOLUME_PARAMS stores hudSize first.
 */
#include "KestraneVolume.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

// Gain example: Chromaticity 2 at gamut index 0 (scale 1) gives gain_k = 2 * 0.5 * 1 = 1. The same
// setting at index 2 gives 2.8, and at index 4 gives 3.2. The default Spindle Shift 1 leaves
// keep_spindle at 0, so the gain stays uniform rather than growing into the shadows.
const kestrane::Page& VolumeDef::page() {
  using P = KestraneVolumeParams;
  // The engine labels follow VOL_ENG_RADIAL, VOL_ENG_VOLUME and VOL_ENG_AETHER (0, 1, 2), so the
  // default 2 selects AETHER Subtractive. The hue controls work as follows. The default Color
  // Target 3 becomes t_h = 3 - 3 = 0, which is red on the hexcone circle. The default Color Range
  // 6 with Range Soft 0.5 gives half_w = 3 and soft_w = 3.5. A softness of at least 0.01 keeps
  // soft_w above half_w.
  static const kestrane::Page page{
      Choice("engine", "Color Engine", 2, {"Radial Chroma", "Volumetric Expansion", "AETHER Subtractive"})
          .withHint("Select the saturation engine")
          .field(offsetof(P, engine)),
      Choice("gamut", "Color Space", 0, kestrane::colourSpaces())
          .withHint("Working color space gamut")
          .field(offsetof(P, gamut)),
      Double("chromGain", "1. Chromaticity", 0, 0, 2)
          .shortAndLong("Chromaticity")
          .withHint("Overall chromaticity gain")
          .field(offsetof(P, chromGain)),
      Double("edgeKnee", "2. Comp. Pivot", 0.7, 0.1, 0.95)
          .shortAndLong("Comp. Pivot")
          .withHint("Saturation compression pivot (tanh knee)")
          .field(offsetof(P, edgeKnee)),
      Double("hueWidth", "3. Color Range", 6, 0, 6)
          .shortAndLong("Color Range")
          .withHint("Width of the hue selection range (0 = narrow, 6 = full spectrum)")
          .field(offsetof(P, hueWidth)),
      Double("hueTarget", "4. Color Target", 3, 0, 6)
          .shortAndLong("Color Target")
          .withHint("Target hue on the color wheel (0-6)")
          .field(offsetof(P, hueTarget)),
      Double("hueSoft", "5. Range Soft", 0.5, 0.01, 1)
          .shortAndLong("Range Soft")
          .withHint("Softness of the hue range boundary")
          .field(offsetof(P, hueSoft)),
      Double("spindle", "6. Spindle Shift", 1, 0, 1)
          .shortAndLong("Spindle Shift")
          .withHint("Balance between uniform gain and shadow-reactive inertia")
          .field(offsetof(P, spindle)),
      Double("hiVol", "7. V-High Sat Volume", 0, -1, 1)
          .shortAndLong("V-High Sat Volume")
          .withHint("Push/pull saturation volume in highlights")
          .field(offsetof(P, hiVol)),
      Double("loDens", "8. V-Low Sat Density", 0, 0, 1.5)
          .shortAndLong("V-Low Sat Density")
          .withHint("Subtractive density in low-saturation shadows")
          .field(offsetof(P, loDens)),
      Double("slope", "9. Sat-Density Slope", 1, 0.5, 2.5)
          .shortAndLong("Sat-Density Slope")
          .withHint("Power curve for saturation-to-density mapping")
          .field(offsetof(P, slope)),
      Double("volPivot", "10. Volume Pivot", 0.5, 0, 1)
          .shortAndLong("Volume Pivot")
          .withHint("Luminance center for Gaussian ring (Volumetric engine)")
          .field(offsetof(P, volPivot)),
      Double("shadowGate", "11. Shadow Gate", 0, 0, 1)
          .shortAndLong("Shadow Gate")
          .withHint("Lower luminance threshold for effect")
          .field(offsetof(P, shadowGate)),
      Double("highlightGate", "12. Highlight Gate", 1, 0, 1)
          .shortAndLong("Highlight Gate")
          .withHint("Upper luminance threshold for effect")
          .field(offsetof(P, highlightGate)),
      Double("gateSmoothness", "13. Gate Softness", 0.5, 0.1, 1)
          .shortAndLong("Gate Softness")
          .withHint("Smoothness of the shadow/highlight gate transitions")
          .field(offsetof(P, gateSmoothness)),
      Double("mix", "14. Master Mix", 1, 0, 1)
          .shortAndLong("Master Mix")
          .withHint("Blend between original and processed image")
          .field(offsetof(P, mix)),
      Boolean("hudOnOff", "Show HUD", true)
          .withHint("Toggle the heads-up display overlay")
          .field(offsetof(P, hudOnOff)),
      Double("hudSize", "HUD Size", 1, 1, 1.5)
          .withHint("Scale factor for the HUD overlay")
          .field(offsetof(P, hudSize)),
  };
  return page;
}
