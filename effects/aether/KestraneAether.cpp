/*
 * Builds the Aether control page of seventeen controls. Each control is bound by offsetof to its
 * field of KestraneAetherParams, so a value set on the control lands in the record the engine
 * reads. The controls are listed in the same order as AETHER_PARAMS.
 */
#include "KestraneAether.h"

#include <cstddef>

using kestrane::Boolean;
using kestrane::Choice;
using kestrane::Double;

// No label carries a number; every control uses one text for all three labels.
const kestrane::Page& AetherDef::page() {
  using P = KestraneAetherParams;
  // The page is built once, on the first call, and the same page is returned afterwards. Response
  // index 0 to 2 selects A, B or C, and the engine renders any other value as A. Each tilt scales
  // its dye by 1 + (luma − 0.18) · tilt: for example luma 0.68 with tilt 0.5 gives 1 + 0.5 · 0.5 =
  // 1.25.
  static const kestrane::Page page{
      Choice("gamut", "Color Space", 0, kestrane::colourSpaces()).field(offsetof(P, p_Gamut)),
      Choice("resp", "Density Response", 0, {"Response A Linear", "Response B Log", "Response C Spectral"})
          .field(offsetof(P, p_Resp)),
      Double("dyeVol", "Master Dye Volume", 1, 0, 2).field(offsetof(P, p_DyeVol)),
      Double("cyan", "Cyan Density", 1, 0.5, 2).field(offsetof(P, p_Cyan)),
      Double("mag", "Magenta Density", 1, 0.5, 2).field(offsetof(P, p_Mag)),
      Double("yel", "Yellow Density", 1, 0.5, 2).field(offsetof(P, p_Yel)),
      Double("cTilt", "Cyan Tilt", 0, -0.5, 0.5).field(offsetof(P, p_CTilt)),
      Double("mTilt", "Mag Tilt", 0, -0.5, 0.5).field(offsetof(P, p_MTilt)),
      Double("yTilt", "Yel Tilt", 0, -0.5, 0.5).field(offsetof(P, p_YTilt)),
      Double("floorWeight", "Floor Density", 0, 0, 1).field(offsetof(P, p_FloorWeight)),
      Double("ceilWeight", "Ceiling Density", 0, 0, 1).field(offsetof(P, p_CeilWeight)),
      Double("axisGuard", "Axis Guard", 0, 0, 1).field(offsetof(P, p_AxisGuard)),
      Double("volComp", "Volume Compression", 0, 0, 1).field(offsetof(P, p_VolComp)),
      Boolean("lumaLock", "Protect Luminance", true).field(offsetof(P, p_LumaLock)),
      Boolean("vizHUD", "Show HUD", true).field(offsetof(P, p_VizHUD)),
      Double("hudSize", "HUD Size", 1, 0.5, 3).step(0.1).field(offsetof(P, p_HUD_Size)),
      Double("mix", "Master Mix", 1, 0, 1).field(offsetof(P, p_Mix)),
  };
  return page;
}
