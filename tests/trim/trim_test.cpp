// Trim end to end through the stand-in host: description, record, identity, engine
// values, HUD geometry and colours, render rules and the three back-ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Fixture.h"
#include "KestraneTrimEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: one text, one order of operations,
// no contraction; only the math libraries' last bits (sqrt, tanh, cos, sin) differ.
const double kParityTol = 1e-5;

KTEST_HARNESS("Trim")

// The record the bundle would fill from these settings over the page defaults.
KestraneTrimParams record(const Settings& s) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(TRIM_PARAMS, KestraneTrimParams);
  return ktest::recordFrom<KestraneTrimParams>(fields, s, [](KestraneTrimParams& p) {
    p.gamut = 0; p.globalDesat = 0; p.trimThreshold = 0.5f; p.lumaBias = 0.5f; p.gamutKnee = 0.85f;
    p.localDesat = 0; p.localHue = 3; p.localRange = 0.5f; p.dyeReact = 0.4f; p.shadowGate = 0;
    p.highlightGate = 1; p.hudSize = 1; p.hudOnOff = 1;
  });
}

std::vector<float> enginePixel(const KestraneTrimParams& p, int W, int H, int x, int y, float r, float g, float b,
                               float a = 1.0f) {
  return ktest::transformPixelWH<std::vector<float>>(kestrane_trim_transform, p, W, H, x, y, r, g, b, a);
}

// ---- Description -------------------------------------------------------------------

TEST(TrimDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"gamut", C, "Color Space", "", "", 0, 0, 0, {"Rec.709", "Rec.2020", "DWG"}, "Working color space gamut"},
      ktest::doubleParam("globalDesat", "1. Global Trim", "Global Trim", 0, 0, 1, "Global desaturation strength"),
      ktest::doubleParam("trimThreshold", "2. Trim Threshold", "Trim Threshold", 0.5, 0, 1,
                         "Saturation threshold below which no trimming occurs"),
      ktest::doubleParam("lumaBias", "3. Highlight Bias", "Highlight Bias", 0.5, 0, 1,
                         "Increase trim strength in highlights"),
      ktest::doubleParam("gamutKnee", "4. Gamut Knee", "Gamut Knee", 0.85, 0.1, 0.95,
                         "Saturation threshold for tanh gamut compression"),
      ktest::doubleParam("localDesat", "5. Local Trim", "Local Trim", 0, 0, 1,
                         "Local hue-targeted desaturation strength"),
      ktest::doubleParam("localHue", "6. Local Hue", "Local Hue", 3, 0, 6,
                         "Target hue for local trim (0-6 color wheel)"),
      ktest::doubleParam("localRange", "7. Local Range", "Local Range", 0.5, 0.01, 1,
                         "Width of the local hue selection"),
      ktest::doubleParam("dyeReact", "8. Dye Bleach", "Dye Bleach", 0.4, 0, 1,
                         "Subtractive dye bleach coefficient applied to R/B channels"),
      ktest::doubleParam("shadowGate", "9. Shadow Gate", "Shadow Gate", 0, 0, 1,
                         "Lower luminance threshold for trim effect"),
      ktest::doubleParam("highlightGate", "10. Highlight Gate", "Highlight Gate", 1, 0, 1,
                         "Upper luminance threshold for trim effect"),
      {"hudOnOff", B, "Show HUD", "", "", 1, 0, 0, {}, "Toggle the 3-panel heads-up display overlay"},
      {"hudSize", D, "HUD Scale", "", "", 1, 0.5, 1.5, {}, "Scale factor for the HUD overlay"},
  };
  ktest::expectDescription(
      harness(),
      {".trim", 13, 0, "Kestrane Trim",
       "Durallix Trim v13.0 — polar chrominance collapse (zero drift), Trinity luma model, gamut-scaled knee, "
       "3-panel HUD."},
      page);
}

TEST(TrimDescription, RecordAndKernelArgumentOrder) {
  // Record order: the HUD size ahead of the HUD switch, unlike the page. Both kernels
  // take p_Width, p_Height, these thirteen, p_Input, p_Output.
  ktest::expectRecordFields(KTEST_FIELDS(TRIM_PARAMS, KestraneTrimParams),
                            {"int gamut", "float globalDesat", "float trimThreshold", "float lumaBias",
                             "float gamutKnee", "float localDesat", "float localHue", "float localRange",
                             "float dyeReact", "float shadowGate", "float highlightGate", "float hudSize",
                             "int hudOnOff"});
  // No trailing width and height: the engine takes them as arguments.
  EXPECT_EQ(sizeof(KestraneTrimParams), 52u);
}

TEST(TrimDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(), {
                     {{{"hudOnOff", 0}}, true},
                     // Knee, threshold, bleach, gates and colour space are not consulted.
                     {{{"hudOnOff", 0}, {"gamutKnee", 0.1}, {"gamut", 2}, {"dyeReact", 1}, {"trimThreshold", 0},
                       {"shadowGate", 0.9}},
                      true},
                     {{}, false},  // the HUD is on by default
                     {{{"hudOnOff", 0}, {"globalDesat", 0.01}}, false},
                     {{{"hudOnOff", 0}, {"localDesat", 0.01}}, false},
                     {{{"hudOnOff", 0}, {"globalDesat", 1e-9}}, false},
                     {{{"hudOnOff", 1}, {"hudSize", 0.5}}, false},
                 });
}

// The identity answer skips pixels that a render at the same settings would change:
// the gamut knee and the floor (and the green rebuilt from the floored luma).
const ktest::PixelCase kSkippedByIdentity[] = {
    {"the gamut knee", {2, 0, 0}, {}, {1.8229449f, 0.0452928f, 0.0944796f}},
    {"the knee at 0.1 in DWG", {1.5f, 0, -0.3f}, {{"gamut", 2}, {"gamutKnee", 0.1}}, {1.4747582f, 0.0048965f, 0.0f}},
    {"the floor", {-0.2f, 0.6f, 0.3f}, {}, {0.0f, 0.6f, 0.3f}},
    {"a negative neutral turns green", {-0.5f, -0.5f, -0.5f}, {}, {0.0f, 0.3090777f, 0.0f}},
};

TEST(TrimDescription, IdentitySettingsStillChangePixelsWhenRendered) {
  ktest::expectIdentitySkipsChanges(harness(), kSkippedByIdentity, 1e-6, {{"hudOnOff", 0}});
}

// ---- Engine values, worked out from the formulas in double precision --------------

const ktest::PixelCase kPixelCases[] = {
#include "trim_cases.inc"
};

TEST(TrimEngine, PixelTableOnEveryBackend) {
  ktest::expectPixelTableOnEveryBackend(harness(), kPixelCases, kPixelTol, {{"hudOnOff", 0}},
                                        [](const Settings& s) { return record(s); });
}

// Below the threshold nothing is trimmed; above it the chroma shrinks about the luma:
// the angle of (u, v) stays, and with no bleach the Trinity luma stays.
TEST(TrimEngine, TrimKeepsTheChromaAngleAndTheLuma) {
  const KestraneTrimParams p = record({{"globalDesat", 1}, {"trimThreshold", 0.2}, {"dyeReact", 0}, {"hudOnOff", 0}});
  const float px[][3] = {{0.9f, 0.3f, 0.1f}, {0.2f, 0.5f, 0.9f}, {0.7f, 0.2f, 0.8f}, {0.3f, 0.6f, 0.2f}};
  for (const auto& c : px) {
    const std::vector<float> o = enginePixel(p, 1, 1, 0, 0, c[0], c[1], c[2]);
    const float L = 0.236f * c[0] + 0.618f * c[1] + 0.146f * c[2];
    const float Lo = 0.236f * o[0] + 0.618f * o[1] + 0.146f * o[2];
    EXPECT_NEAR(Lo, L, 1e-6f);
    const float u = c[0] - L, v = c[2] - L, uo = o[0] - L, vo = o[2] - L;
    EXPECT_NEAR(std::atan2(vo, uo), std::atan2(v, u), 1e-5f);
    EXPECT_LT(std::hypot(uo, vo), std::hypot(u, v) - 0.01f);
  }
}

// DWG with a threshold of 0.8 or more: g_thresh reaches 1, the divisor is its floor
// 1e-5, and the global trim turns from nothing into a full collapse within a hair of
// chroma 1.
TEST(TrimEngine, DwgThresholdFromPointEightIsACliff) {
  auto chroma = [](const KestraneTrimParams& p, float r) {
    const std::vector<float> o = enginePixel(p, 1, 1, 0, 0, r, 0.1f, 0.0f);
    const float L = 0.236f * o[0] + 0.618f * o[1] + 0.146f * o[2];
    return std::hypot(o[0] - L, o[2] - L);
  };
  // Red raised along (r, 0.1, 0): the chroma passes 1 between red 1.297 and 1.298.
  // Without bleach the collapsed pixel is grey.
  const KestraneTrimParams dwg =
      record({{"gamut", 2}, {"trimThreshold", 0.8}, {"globalDesat", 0.1}, {"dyeReact", 0}, {"hudOnOff", 0}});
  EXPECT_NEAR(chroma(dwg, 1.29f), 0.99371f, 1e-4f);  // untouched
  EXPECT_NEAR(chroma(dwg, 1.297f), 0.99929f, 1e-4f);
  EXPECT_LT(chroma(dwg, 1.3f), 1e-3f);  // collapsed
  EXPECT_LT(chroma(dwg, 1.31f), 1e-3f);
  EXPECT_LT(chroma(dwg, 1.5f), 1e-3f);
  // Rec.709 at the same settings trims smoothly: g_thresh 0.4, divisor 0.6.
  const KestraneTrimParams rec = record({{"trimThreshold", 0.8}, {"globalDesat", 0.1}, {"dyeReact", 0}, {"hudOnOff", 0}});
  EXPECT_NEAR(chroma(rec, 1.29f), 0.92647f, 1e-4f);
  EXPECT_NEAR(chroma(rec, 1.31f), 0.93833f, 1e-4f);
  EXPECT_NEAR(chroma(rec, 1.4f), 0.98944f, 1e-4f);
}

// Green comes from the Trinity constraint on the floored luma: a neutral below the
// floor turns green, about 16 times its value at 1e-6.
TEST(TrimEngine, NeutralsBelowTheLumaFloorTurnGreen) {
  const KestraneTrimParams p = record({{"hudOnOff", 0}});
  const std::vector<float> tiny = enginePixel(p, 1, 1, 0, 0, 1e-6f, 1e-6f, 1e-6f);
  EXPECT_FLOAT_EQ(tiny[0], 1e-6f);
  EXPECT_FLOAT_EQ(tiny[2], 1e-6f);
  EXPECT_NEAR(tiny[1], (1e-5f - 0.382f * 1e-6f) / 0.618f, 1e-11f);
  const std::vector<float> zero = enginePixel(p, 1, 1, 0, 0, 0, 0, 0);
  EXPECT_NEAR(zero[1], 1e-5f / 0.618f, 1e-11f);
  EXPECT_EQ(zero[0], 0.0f);
  // A brighter neutral keeps its value.
  const std::vector<float> grey = enginePixel(p, 1, 1, 0, 0, 0.3f, 0.3f, 0.3f);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(grey[c], 0.3f, 1e-6f);
}

// ---- Faults mended -----------------------------------------------------------------

// Channels from about 1e19 up square past the float range inside the chroma length;
// the length is then taken from the scaled vector, and a finite pixel renders finite
// and as the formulas give it (worked out in double precision).
const ktest::PixelCase kHugeChannels[] = {
    {"1e19: squares still fit", {1e19f, 0, 0}, {}, {3.4794679e18f, 1.6680312e18f, 3.4794679e18f}},
    {"4e19: squares overflow", {4e19f, 0, 0}, {}, {1.3917872e19f, 6.6721247e18f, 1.3917872e19f}},
    {"1e30", {1e30f, 0, 0}, {}, {3.4794679e29f, 1.6680312e29f, 3.4794679e29f}},
    {"1e30 with both trims", {1e30f, 0, 0}, {{"globalDesat", 1}, {"localDesat", 1}},
     {3.4794679e29f, 1.6680312e29f, 3.4794679e29f}},
};

TEST(TrimFaults, HugeChannelsKeepAFiniteChroma) {
  const Settings hudOff{{"hudOnOff", 0}};
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    SCOPED_TRACE(b == Backend::CPU ? "CPU" : "OpenCL");
    ktest::expectPixelTable(harness(), kHugeChannels, 1e-5, hudOff, b, true);
  }
  for (const ktest::PixelCase& c : kHugeChannels) {
    SCOPED_TRACE(std::string("CUDA ") + c.name);
    Settings s = c.settings;
    s.insert(s.end(), hudOff.begin(), hudOff.end());
    const KestraneTrimParams p = record(s);
    ktest::expectPixel(ktest::runEmulatedCuda(ktest::pixel(c.in[0], c.in[1], c.in[2], 0.625f), &p), c, 1e-5, true);
  }
  // Channel mixes up to 1e30 (the largest a source pixel is taken to hold) stay
  // finite, in every colour space, trimmed or not.
  for (int gamut = 0; gamut < 3; ++gamut)
    for (double trim : {0.0, 1.0}) {
      const KestraneTrimParams p = record({{"gamut", gamut}, {"globalDesat", trim}, {"localDesat", trim},
                                           {"trimThreshold", 1}, {"hudOnOff", 0}});
      for (float a : {1e30f, -1e30f, 1e20f, -3e19f, 0.5f, 0.0f})
        for (float b : {1e30f, -1e30f, 1e25f, -1e25f, 0.0f}) {
          const std::vector<float> o = enginePixel(p, 1, 1, 0, 0, a, b, -a);
          for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(o[c])) << a << " " << b << " gamut " << gamut;
        }
    }
}

// ---- HUD ----------------------------------------------------------------------------

struct HudLayout {
  int W, H;
  float hudSize;
  int bh, bys, gx, sx, cx, cy;  // worked out by hand from the geometry table

  // The pixels the panels cover, from the layout alone.
  ktest::HudPanels panels() const {
    return {H, {{gx, bys, gx + bh, bys + bh}, {sx, bys, sx + bh, bys + bh}},
            {{static_cast<float>(cx), static_cast<float>(cy), bh / 2.0f}}};
  }
};

TEST(TrimHud, GeometryAtTheThresholdWidthsAndSizes) {
  const HudLayout layouts[] = {
      // 1001 wide, size 1: panels 72, margin 31, gaps 15.
      {1001, 300, 1.0f, 72, 197, 898, 811, 760, 233},
      // 1920, size 1: panels 140, margin 60, gaps 30; gate box from 1720, knee from
      // 1550, disc centred on column 1450, radius 70.
      {1920, 1080, 1.0f, 140, 880, 1720, 1550, 1450, 950},
      // Size 1.5: panels 210, gaps 45; the margin stays 60.
      {1920, 1080, 1.5f, 210, 810, 1650, 1395, 1245, 915},
      // Size 0.5: panels 70, gaps 15.
      {1920, 1080, 0.5f, 70, 950, 1790, 1705, 1655, 985},
      // Size 0.75: an odd side of 105, gaps 22, radius 52.5 about a whole-pixel centre.
      {1920, 1080, 0.75f, 105, 915, 1755, 1628, 1554, 967},
  };
  // Bounding boxes against a HUD-off render (rows upward): from the disc's first
  // column to the gate box's last, over the panels' rows.
  const ktest::Box boxes[] = {
      {725, 30, 970, 102}, {1381, 59, 1860, 199}, {1141, 59, 1860, 269}, {1621, 59, 1860, 129}, {1502, 59, 1860, 164}};
  ktest::expectHudLayouts(harness(), "hudOnOff", "hudSize", layouts, boxes, {}, ktest::HudOff::CPU);
}

TEST(TrimHud, NoHudAtWidth1000OrWithTheSwitchOff) {
  for (int W : {1000, 801}) {
    for (Backend b : {Backend::CPU, Backend::OpenCL}) {
      const ktest::HudRenders m = ktest::hudRenders(harness(), "hudOnOff", ktest::flatFrame({0, 0, W, 300}),
                                                    {{"hudSize", 1.5}}, b, Backend::CPU);
      EXPECT_TRUE(m.box().empty()) << W;
    }
  }
  // The switch off at 1920: the whole frame is the normal write.
  khost::Image wide(OfxRectI{0, 0, 1920, 400});
  wide.fill(0.6f, 0.4f, 0.2f, 0.75f);
  const ktest::RenderResult r = harness().render(wide, {{"hudOnOff", 0}});
  for (size_t i = 0; i < r.output.pixels.size(); i += 4) {
    ASSERT_EQ(r.output.pixels[i], 0.6f);
    ASSERT_EQ(r.output.pixels[i + 3], 0.75f);
  }
}

// The CPU engine takes the output's size: the panels sit in the output's corner
// whatever its origin, where the kernels put them.
TEST(TrimHud, FollowsTheOutputWhenBoundsDoNotStartAtZero) {
  const OfxRectI bounds{-300, 200, 1620, 1280};
  const HudLayout L{1920, 1080, 1.0f, 140, 880, 1720, 1550, 1450, 950};
  ktest::expectHudPanels(harness(), "hudOnOff", bounds, {}, L.panels(), ktest::HudOff::CPU);
}

// At 1920 x 1080, rows counted upward: the panels' bottom row is 59 (ny 0), their top
// row 199 (ny 1); gate box columns 1720-1860, knee square 1550-1690, disc centre
// (1450, 129), radius 70.
using Rgb = std::vector<float>;
Rgb rgbAt(const KestraneTrimParams& p, int x, int y, float r, float g, float b) {
  std::vector<float> o = enginePixel(p, 1920, 1080, x, y, r, g, b, 0.3f);
  EXPECT_EQ(o[3], 0.3f);
  return {o[0], o[1], o[2]};
}
void expectRgb(const Rgb& got, const Rgb& want, const char* what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1e-6f) << what << " channel " << c;
}
const Rgb kWhite{1, 1, 1}, kLine{0.8f, 0.8f, 0.8f}, kGrey{0.4f, 0.4f, 0.4f}, kDim{0.2f, 0.2f, 0.2f};

TEST(TrimHud, GateBoxCurveAndLumaMarker) {
  const KestraneTrimParams p = record({});
  // Default gates: 0.5 at the left edge (row 129), 1 in between (row 199).
  expectRgb(rgbAt(p, 1720, 129, 0.5f, 0.5f, 0.5f), kLine, "gate 0.5 at nx 0");
  expectRgb(rgbAt(p, 1860, 129, 0.5f, 0.5f, 0.5f), kLine, "gate 0.5 at nx 1");
  expectRgb(rgbAt(p, 1750, 199, 0.5f, 0.5f, 0.5f), kLine, "gate 1 at nx 0.21");
  expectRgb(rgbAt(p, 1750, 150, 0.5f, 0.5f, 0.5f), kDim, "below the curve");
  // Grey 0.5 has luma 0.5: its marker is column 1790 (nx 0.5) only.
  expectRgb(rgbAt(p, 1790, 100, 0.5f, 0.5f, 0.5f), kGrey, "marker");
  expectRgb(rgbAt(p, 1789, 100, 0.5f, 0.5f, 0.5f), kDim, "left of the marker");
  expectRgb(rgbAt(p, 1791, 100, 0.5f, 0.5f, 0.5f), kDim, "right of the marker");
  // The curve wins over the marker.
  expectRgb(rgbAt(p, 1790, 199, 0.5f, 0.5f, 0.5f), kLine, "curve over marker");
  // Shadow gate 0.5: the curve is 0.5 at nx 0.5 (column 1790, row 129), 0 at nx 0.2.
  const KestraneTrimParams s = record({{"shadowGate", 0.5}});
  expectRgb(rgbAt(s, 1790, 129, 0.2f, 0.2f, 0.2f), kLine, "shadow gate half");
  expectRgb(rgbAt(s, 1748, 59, 0.2f, 0.2f, 0.2f), kLine, "shadow gate closed");
  // Any other box pixel: the engine's result dimmed, 0.4 x (0.6, 0.4, 0.2).
  expectRgb(rgbAt(p, 1750, 150, 0.6f, 0.4f, 0.2f), {0.24f, 0.16f, 0.08f}, "dimmed colour");
}

TEST(TrimHud, KneeCurveIgnoresTheColourSpace) {
  // Knee 0.85: the diagonal up to nx 0.85, then 0.85 + 0.15 tanh((nx - 0.85) / 0.15):
  // 0.9642 at nx 1 (column 1690), row 59 + 135.
  for (int gamut = 0; gamut < 3; ++gamut) {
    SCOPED_TRACE("gamut " + std::to_string(gamut));
    const KestraneTrimParams p = record({{"gamut", gamut}});
    expectRgb(rgbAt(p, 1620, 129, 0.5f, 0.5f, 0.5f), kWhite, "diagonal at nx 0.5");
    expectRgb(rgbAt(p, 1620, 140, 0.5f, 0.5f, 0.5f), kDim, "off the diagonal");
    expectRgb(rgbAt(p, 1690, 194, 0.5f, 0.5f, 0.5f), kWhite, "bent at nx 1");
    // The engine's scaled knee (0.85 g_m, at least 0.85) would keep the diagonal to the corner.
    expectRgb(rgbAt(p, 1690, 199, 0.5f, 0.5f, 0.5f), kDim, "no diagonal at nx 1");
  }
  // Knee 0.5: 0.5 + 0.5 tanh(1) = 0.8808 at nx 1: rows 181 to 184 are the line.
  const KestraneTrimParams q = record({{"gamutKnee", 0.5}});
  for (int y = 175; y <= 190; ++y) {
    const bool line = y >= 181 && y <= 184;
    expectRgb(rgbAt(q, 1690, y, 0.5f, 0.5f, 0.5f), line ? kWhite : kDim, std::to_string(y).c_str());
  }
}

TEST(TrimHud, HueDiscDotsTargetAndRing) {
  const int cx = 1450, cy = 129;
  const KestraneTrimParams p = record({});
  // Dot i marks hue i at 300 - 60 i degrees, 63 pixels (0.9 r) from the centre.
  for (int i = 0; i < 6; ++i) {
    const double a = (300.0 - 60.0 * i) * M_PI / 180.0;
    const int x = cx + static_cast<int>(std::lround(63.0 * std::cos(a)));
    const int y = cy + static_cast<int>(std::lround(63.0 * std::sin(a)));
    expectRgb(rgbAt(p, x, y, 0.5f, 0.5f, 0.5f), kGrey, ("dot " + std::to_string(i)).c_str());
  }
  // Cyan's dot sits lower right (dy negative), red's upper left.
  expectRgb(rgbAt(p, 1481, 74, 0.5f, 0.5f, 0.5f), kGrey, "cyan dot");
  expectRgb(rgbAt(p, 1418, 184, 0.5f, 0.5f, 0.5f), kGrey, "red dot");
  // The target of local hue 3 (red) at 120 degrees and 49 pixels: (-24.5, 42.4).
  expectRgb(rgbAt(p, 1426, 171, 0.5f, 0.5f, 0.5f), kWhite, "target");
  expectRgb(rgbAt(p, 1423, 173, 0.5f, 0.5f, 0.5f), kWhite, "target, 2.95 pixels off");
  expectRgb(rgbAt(p, 1421, 176, 0.5f, 0.5f, 0.5f), kDim, "beyond the target");
  // Local hue 0 (cyan) moves the target to 300 degrees, inside cyan's dot direction.
  const KestraneTrimParams c = record({{"localHue", 0}});
  expectRgb(rgbAt(c, 1474, 87, 0.5f, 0.5f, 0.5f), kWhite, "cyan target");
  expectRgb(rgbAt(c, 1426, 171, 0.5f, 0.5f, 0.5f), kDim, "old target");
  expectRgb(rgbAt(c, 1481, 74, 0.5f, 0.5f, 0.5f), kGrey, "cyan dot stays");
  // The ring: within 1.5 of the radius, inside the disc.
  expectRgb(rgbAt(p, cx + 69, cy, 0.5f, 0.5f, 0.5f), kGrey, "ring");
  expectRgb(rgbAt(p, cx, cy - 69, 0.5f, 0.5f, 0.5f), kGrey, "ring below");
  expectRgb(rgbAt(p, cx + 67, cy + 10, 0.5f, 0.5f, 0.5f), kDim, "inside the ring");
  expectRgb(rgbAt(p, cx, cy, 0.6f, 0.4f, 0.2f), {0.24f, 0.16f, 0.08f}, "centre: the dimmed pixel");
  // Column cx + 70 lies outside the disc and the panels: the normal write.
  expectRgb(rgbAt(p, cx + 70, cy, 0.6f, 0.4f, 0.2f), {0.6f, 0.4f, 0.2f}, "outside");
}

// ---- The skeleton with a setup step -------------------------------------------------

TEST(TrimSkeleton, TheSetupStepCarriesEveryValueIntoItsField) {
  // Every parameter away from its default: the bundle's record must carry each value
  // into its own field, the HUD size included.
  const Settings s{{"gamut", 1},       {"globalDesat", 0.7},  {"trimThreshold", 0.3}, {"lumaBias", 0.8},
                   {"gamutKnee", 0.4}, {"localDesat", 0.6},   {"localHue", 1.7},      {"localRange", 0.35},
                   {"dyeReact", 0.9},  {"shadowGate", 0.15},  {"highlightGate", 0.85}, {"hudOnOff", 1},
                   {"hudSize", 1.3}};
  const khost::Image chart = khost::makeChart(1100, 300);
  const KestraneTrimParams p = record(s);
  // The vector row loop may differ from the scalar engine in the last bits of its math.
  auto engine = [&](int x, int y, const float* in, float* out) {
    kestrane_trim_transform(1100, 300, x, y, in[0], in[1], in[2], in[3], &p, &out[0], &out[1], &out[2], &out[3]);
  };
  const khost::Image cpu = ktest::expectRenderMatchesEngine(harness(), chart, s, engine, kParityTol);
  EXPECT_GT(ktest::changedBox(cpu, harness().render(chart, {{"hudOnOff", 0}}).output).x2, 0);
}

// An output that is not float RGBA is refused before anything is fetched; source and
// output of differing depth are refused in the setup step, with both images released.
TEST(TrimRender, RefusesUnsupportedAndMismatchedImages) {
  ktest::expectBadImagesRefused(harness());
}

// ---- Back-ends ----------------------------------------------------------------------

TEST(TrimBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1280, 720);
  const Settings variants[] = {
      {},
      {{"globalDesat", 1}, {"trimThreshold", 0.2}, {"lumaBias", 1}, {"dyeReact", 1}},
      {{"gamut", 1}, {"localDesat", 1}, {"localHue", 1.2}, {"localRange", 0.2}, {"gamutKnee", 0.3}},
      {{"gamut", 2}, {"globalDesat", 0.8}, {"trimThreshold", 0.3}, {"lumaBias", 1}, {"gamutKnee", 0.5},
       {"localDesat", 0.9}, {"localHue", 1.5}, {"localRange", 0.3}, {"dyeReact", 1}, {"shadowGate", 0.1},
       {"highlightGate", 0.9}, {"hudSize", 1.5}},
      {{"gamut", 2}, {"globalDesat", 0.5}, {"trimThreshold", 0.9}, {"gamutKnee", 0.1}, {"hudSize", 0.5},
       {"localHue", 6}},
  };
  // HUD line edges are threshold tests on computed curve heights and distances: a
  // last-bit difference may flip a pixel between line and background there.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, variants, "hudOnOff",
                                       [&](const Settings& s) { return record(s); }, kParityTol, 12);
}

// A width of 17 takes two blocks across, 16 one; the threads past the image write nothing.
TEST(TrimBackends, CudaLaunchCoversTheImageInBlocksOf16) {
  const KestraneTrimParams p = record({{"globalDesat", 1}});
  ktest::expectCudaLaunchCoversTheImage(&p);
}

TEST(TrimBackends, ABrokenProgramIsReportedWithTheTrimMessages) {
  ktest::expectBrokenProgramReported("Trim", "Trim");
}

TEST(TrimBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestraneTrimKernelBuffers", "KestraneTrimKernel");
}

}  // namespace
