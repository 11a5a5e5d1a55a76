/*
 * Builds the Beam control page of eleven controls. Each control is bound by offsetof to its field
 * in KestraneBeamParams. The nine numbered controls also get an unnumbered text through
 * shortAndLong.
 */
#include "KestraneBeam.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Double;

const kestrane::Page& BeamDef::page() {
  using P = KestraneBeamParams;
  // Here the HUD switch comes before the HUD size, the reverse of BEAM_PARAMS; binding by offset
  // places each value all the same. The beam gate spans threshold ± softness, so the defaults 0.5
  // ± 0.5 cover luma 0 to 1. With intensity at its default 0 and the HUD off, isIdentity is true
  // and the default instance is reported as an identity.
  static const kestrane::Page page{
      Double("beamIntensity", "1. Beam Intensity", 0, 0, 1)
          .shortAndLong("Beam Intensity")
          .field(offsetof(P, beamIntensity)),
      Double("expansionRatio", "2. Expansion Ratio", 0.5, 0.1, 1)
          .shortAndLong("Expansion Ratio")
          .field(offsetof(P, expansionRatio)),
      Double("pressure", "3. Luminous Pressure", 0, 0, 0.5).shortAndLong("Luminous Pressure").field(offsetof(P, pressure)),
      Double("beamThreshold", "4. Beam Threshold", 0.5, 0, 1)
          .shortAndLong("Beam Threshold")
          .field(offsetof(P, beamThreshold)),
      Double("thresholdSoft", "5. Threshold Softness", 0.5, 0.25, 1)
          .shortAndLong("Threshold Softness")
          .field(offsetof(P, thresholdSoft)),
      Double("spectralBloom", "6. Spectral Bloom", 0.3, 0, 1)
          .shortAndLong("Spectral Bloom")
          .field(offsetof(P, spectralBloom)),
      Double("bloomTemp", "7. Bloom Temp", 0, -1, 1).shortAndLong("Bloom Temp").field(offsetof(P, bloomTemp)),
      Double("bloomThreshold", "8. Bloom Threshold", 0.9, 0.5, 1)
          .shortAndLong("Bloom Threshold")
          .field(offsetof(P, bloomThreshold)),
      Double("mix", "9. Master Mix", 1, 0, 1).shortAndLong("Master Mix").field(offsetof(P, mix)),
      Boolean("hudOnOff", "Show HUD", false).field(offsetof(P, hudOnOff)),
      Double("hudSize", "HUD Scale", 1, 0.5, 1.5).field(offsetof(P, hudSize)),
  };
  return page;
}
