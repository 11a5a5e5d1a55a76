/*
 * Builds the Bond effect's control page. Each control carries an identifier, a label and its
 * values, and through offsetof the place in KestraneBondParams where the host's value lands for
 * bond_frame and bond_pixel to read. The page is built once and shared by every caller.
 */
#include "KestraneBond.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

// BondDef::isIdentity reads bondStrength, masterMix and hudOnOff by these identifier strings, so
// renaming one here must be matched there.
const kestrane::Page& BondDef::page() {
  using P = KestraneBondParams;
  // A function-local static, so it is built on the first call and only once. The page lists
  // hudOnOff before hudSize while BOND_PARAMS stores hudSize first; offsetof binds each control to
  // its own field, so page order need not follow record order. bondMode's entries follow
  // BOND_MODE_IONIC 0, COVALENT 1 and METALLIC 2.
  static const kestrane::Page page{
      Double("bondHue", "1. Bond Hue", 0, 0, 1)
          .shortAndLong("Bond Hue")
          .withHint("Nucleus hue (0-1)")
          .field(offsetof(P, bondHue)),
      Double("bondSaturation", "2. Bond Saturation", 0, 0, 1)
          .shortAndLong("Bond Saturation")
          .withHint("Nucleus saturation (0-1)")
          .field(offsetof(P, bondSaturation)),
      Double("bondLuminance", "3. Bond Luminance", 0.5, 0, 1)
          .shortAndLong("Bond Luminance")
          .withHint("Nucleus luminance (0-1)")
          .field(offsetof(P, bondLuminance)),
      Choice("bondMode", "Bond Mode", 1, {"Ionic (Density)", "Covalent (Harmonic)", "Metallic (Radiance)"})
          .field(offsetof(P, bondMode)),
      Double("bondStrength", "4. Bond Strength", 0.5, 0, 1)
          .shortAndLong("Bond Strength")
          .withHint("Blend intensity")
          .field(offsetof(P, bondStrength)),
      Double("bondRange", "5. Bond Range", 0.5, 0.1, 1)
          .shortAndLong("Bond Range")
          .withHint("Z-mask spread")
          .field(offsetof(P, bondRange)),
      Double("zAxisBias", "6. Z-Axis Bias", 0, -1, 1)
          .shortAndLong("Z-Axis Bias")
          .withHint("Shift z-mask exponent")
          .field(offsetof(P, zAxisBias)),
      Double("shadowRolloff", "7. Shadow Rolloff", 0.1, 0, 1)
          .shortAndLong("Shadow Rolloff")
          .withHint("Shadow protection threshold")
          .field(offsetof(P, shadowRolloff)),
      Double("masterMix", "8. Master Mix", 1, 0, 1).shortAndLong("Master Mix").field(offsetof(P, masterMix)),
      Boolean("hudOnOff", "Show HUD", true).field(offsetof(P, hudOnOff)),
      Double("hudSize", "HUD Size", 1, 0.5, 1.5).field(offsetof(P, hudSize)),
  };
  return page;
}
