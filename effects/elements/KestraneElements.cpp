/*
 * Builds the Elements parameter page, a static table made on the first call that binds each
 * control to its KestraneElementsParams field by offset. Identifiers differ from field names
 * (compPivot fills p_EdgeKnee, lumaIndep fills p_Shine). ElementsDef::isIdentity looks controls up
 * by identifier ("mix", "showHUD").
 */
#include "KestraneElements.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

const kestrane::Page& ElementsDef::page() {
  using P = KestraneElementsParams;
  // The engine choice defaults to index 1, which elements_frame tests against ELEM_ENG_AETHER, so
  // the list order must match ELEM_ENG_LINEAR 0 and ELEM_ENG_AETHER 1. Likewise the colour-space
  // list must follow ELEM_SPACE_709 through ELEM_SPACE_C4. The defaults, contrast 1 and density
  // link 0, give link_k = (1 - 1 + 0) * 1.5 = 0, which selects the path without the density link.
  static const kestrane::Page page{
      Choice("engine", "Balance Engine", 1, {"Linear Offset Legacy", "AETHER Dye Planckian"})
          .field(offsetof(P, p_Engine)),
      Choice("gamut", "Color Space", 0, kestrane::colourSpaces()).field(offsetof(P, p_Gamut)),
      Boolean("hiComp", "Highlight Compression", true).field(offsetof(P, p_HiComp)),
      Double("temperature", "1. Temperature", 0, -1, 1).shortAndLong("Temperature").field(offsetof(P, p_Temp)),
      Double("tint", "2. Tint", 0, -1, 1).shortAndLong("Tint").field(offsetof(P, p_Tint)),
      Double("shadowBias", "3. Shadow Bias", 0.5, 0, 1).shortAndLong("Shadow Bias").field(offsetof(P, p_ShadowBias)),
      Double("dyeThickness", "4. Dye Thickness", 0.5, 0, 1)
          .shortAndLong("Dye Thickness")
          .field(offsetof(P, p_DyeThickness)),
      Double("inertia", "5. Balance Inertia", 0.382, 0, 1)
          .shortAndLong("Balance Inertia")
          .field(offsetof(P, p_Inertia)),
      Double("exposureEV", "6. Exposure Index EV", 0, -2, 2)
          .shortAndLong("Exposure Index EV")
          .field(offsetof(P, p_Exp)),
      Double("contrast", "7. Organic Contrast", 1, 1, 2).shortAndLong("Organic Contrast").field(offsetof(P, p_Contrast)),
      Double("contrastPivot", "8. Contrast Pivot", 0.4, 0, 1)
          .shortAndLong("Contrast Pivot")
          .field(offsetof(P, p_Pivot)),
      Double("spectralVolume", "9. Spectral Volume", 0, 0, 2)
          .shortAndLong("Spectral Volume")
          .field(offsetof(P, p_SVC)),
      Double("compPivot", "10. Compression Pivot", 0, 0, 1)
          .shortAndLong("Compression Pivot")
          .field(offsetof(P, p_EdgeKnee)),
      Double("densityLink", "11. Density Link", 0, 0, 1).shortAndLong("Density Link").field(offsetof(P, p_DensLink)),
      Double("lumaIndep", "12. Luma Independence", 1, 0, 1)
          .shortAndLong("Luma Independence")
          .field(offsetof(P, p_Shine)),
      Double("mix", "Master Mix", 1, 0, 1).field(offsetof(P, p_Mix)),
      Boolean("showHUD", "Show HUD", true).field(offsetof(P, p_VizHUD)),
  };
  // Returns a reference to the static, which lives until program exit.
  return page;
}
