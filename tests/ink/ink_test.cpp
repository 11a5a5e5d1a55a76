// Ink end to end through the stand-in host: description, record, identity, engine
// values, HUD geometry and colours, and the three back-ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Fixture.h"
#include "KestraneInkEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: the same text, the same order of
// operations, no contraction; only the math libraries' last bits may differ.
const double kParityTol = 2e-5;

KTEST_HARNESS("Ink")

// The record the bundle fills from these settings (page defaults for the rest).
KestraneInkParams record(const Settings& s, int width, int height) {
  // Page identifier -> record field.
  static const ktest::FieldOf fieldOf = ktest::renamed({
      {"redDensity", "p_R_Dark"},         {"greenDensity", "p_G_Dark"},   {"blueDensity", "p_B_Dark"},
      {"dMaxFloor", "p_DMax"},            {"densityInertia", "p_Inertia"}, {"lumaIndependence", "p_Shine"},
      {"neutralStability", "p_Stab"},     {"neutralDyeBias", "p_NBias"},  {"dyeHueTint", "p_HueTint"},
      {"baseTint", "p_BaseTint"},         {"skinSafe", "p_SkinProt"},     {"highlightGate", "p_H_Gate"},
      {"gateSoftness", "p_Gate_Soft"},    {"gamutSoftKnee", "p_EdgeKnee"}, {"hudScale", "p_HUDSize"},
      {"showHud", "p_VizHUD"},            {"masterMix", "p_Mix"},
  });
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(INK_PARAMS, KestraneInkParams);
  return ktest::recordFrom<KestraneInkParams>(fields, s, width, height, [](KestraneInkParams& p) {
    p.p_DMax = 0.02f; p.p_Inertia = 0.45f; p.p_Stab = 1; p.p_SkinProt = 1; p.p_H_Gate = 1; p.p_Gate_Soft = 0.2f;
    p.p_EdgeKnee = 0.88f; p.p_HUDSize = 1; p.p_VizHUD = 1; p.p_Mix = 1;
  }, fieldOf);
}

std::vector<float> engineAt(const KestraneInkParams& p, int x, int y, float r, float g, float b, float a = 1.0f) {
  return ktest::transformPixel<std::vector<float>>(kestrane_ink_transform, p, x, y, r, g, b, a);
}

// ---- Description ---------------------------------------------------------------

TEST(InkDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"redDensity", D, "1. Red Density", "Red Density", "Red Density", 0, 0, 1, {},
       "Red channel dye density (Beer-Lambert absorption)"},
      {"greenDensity", D, "2. Green Density", "Green Density", "Green Density", 0, 0, 1, {},
       "Green channel dye density"},
      {"blueDensity", D, "3. Blue Density", "Blue Density", "Blue Density", 0, 0, 1, {}, "Blue channel dye density"},
      {"dMaxFloor", D, "4. D-Max Floor", "D-Max Floor", "D-Max Floor", 0.02, 0, 0.2, {},
       "Minimum density floor — prevents crushing to pure black", 0.001},
      {"densityInertia", D, "5. Density Inertia", "Density Inertia", "Density Inertia", 0.45, 0, 1.5, {},
       "Shadow-bias curve power — higher values concentrate dye in darker tones"},
      {"lumaIndependence", D, "6. Luma Independence", "Luma Independence", "Luma Independence", 0, 0, 1, {},
       "Blend between density-subtracted and luma-invariant paths"},
      {"neutralStability", D, "7. Neutral Stability", "Neutral Stability", "Neutral Stability", 1, 0, 1, {},
       "Reduce dye effect on neutral/desaturated tones"},
      {"neutralDyeBias", D, "8. Neutral Dye Bias", "Neutral Dye Bias", "Neutral Dye Bias", 0, 0, 1, {},
       "Blend between neutral chromaticity and dye chromaticity in luma-invariant path"},
      {"dyeHueTint", D, "9. Dye Hue Tint", "Dye Hue Tint", "Dye Hue Tint", 0, -0.5, 0.5, {},
       "Shifts red density up and blue density down (positive) or vice versa"},
      {"baseTint", D, "10. Base Tint", "Base Tint", "Base Tint", 0, 0, 0.5, {},
       "Shadow-weighted dye absorption tint applied to the base image"},
      {"skinSafe", B, "Skin Safe", "", "", 1, 0, 0, {}, "Protect warm skin tones from excessive dye absorption"},
      {"highlightGate", D, "Highlight Gate", "", "", 1, 0.5, 1, {},
       "Luma threshold above which the effect rolls off to protect highlights", 0.001},
      {"gateSoftness", D, "Gate Softness", "", "", 0.2, 0.01, 1, {}, "Width of the highlight gate transition zone"},
      {"gamutSoftKnee", D, "Gamut Soft Knee", "", "", 0.88, 0.5, 1, {},
       "Saturation threshold for tanh gamut compression in luma-invariant path"},
      {"showHud", B, "Show HUD", "", "", 1, 0, 0, {}, "Display gate/inertia graph and symbolic compass overlay"},
      {"hudScale", D, "HUD Scale", "", "", 1, 0.5, 1.5, {}, "Scale factor for HUD overlay elements"},
      {"masterMix", D, "Master Mix", "", "", 1, 0, 1, {}, "Overall dry/wet blend of the Ink effect"},
  };
  ktest::expectDescription(harness(),
                           {".ink", 22, 7, "Kestrane Ink",
                            "Durallix Ink v22.7 — RGB-Dye Subtraction engine with Neutral Stability, Luma "
                            "Invariance, Skin Protection, and triple-stack monochrome HUD."},
                           page);
}

TEST(InkDescription, RecordAndKernelArgumentsPutTheHudScaleBeforeTheSwitch) {
  ktest::expectRecordFields(KTEST_FIELDS(INK_PARAMS, KestraneInkParams),
                            {"float p_R_Dark", "float p_G_Dark", "float p_B_Dark", "float p_DMax", "float p_Inertia",
                             "float p_Shine", "float p_Stab", "float p_NBias", "float p_HueTint", "float p_BaseTint",
                             "int p_SkinProt", "float p_H_Gate", "float p_Gate_Soft", "float p_EdgeKnee",
                             "float p_HUDSize", "int p_VizHUD", "float p_Mix"});
  EXPECT_EQ(offsetof(KestraneInkParams, width), 68u);
  EXPECT_EQ(offsetof(KestraneInkParams, height), 72u);
  EXPECT_EQ(sizeof(KestraneInkParams), 76u);
}

TEST(InkDescription, IdentityTruthTable) {
  const Settings off{{"showHud", 0}};
  auto with = [&](Settings s) {
    s.insert(s.end(), off.begin(), off.end());
    return s;
  };
  ktest::expectIdentityTable(
      harness(), {
                     {{}, false},  // the defaults: no density, but the HUD is on
                     {with({}), true},
                     // The hue tint, floor, luma-invariant path and toe are ignored.
                     {with({{"dyeHueTint", 0.3}}), true},
                     {with({{"dyeHueTint", -0.5}, {"dMaxFloor", 0.2}, {"lumaIndependence", 1}, {"baseTint", 0.5},
                            {"densityInertia", 0}, {"hudScale", 1.5}}),
                      true},
                     {with({{"masterMix", 0.5}}), false},
                     {with({{"masterMix", 0}}), false},
                     {with({{"redDensity", 0.01}}), false},
                     {with({{"greenDensity", 0.01}}), false},
                     {with({{"blueDensity", 0.01}}), false},
                     {{{"redDensity", 1}, {"showHud", 1}}, false},
                 });
}

// ---- Engine values -----------------------------------------------------------------

// Worked out from the formulas in double precision (ink_expected.py).
const ktest::PixelCase kPixelCases[] = {
#include "ink_cases.inc"
};

// One-pixel frames are far below the HUD width; the default HUD switch only makes the
// host render. The same table runs on OpenCL and the emulated CUDA kernel, so inertia 0
// above luma 1 (0 to the power 0) is checked on every back-end.
TEST(InkEngine, PixelTableOnEveryBackend) {
  ktest::expectPixelTableOnEveryBackend(harness(), kPixelCases, kPixelTol, {},
                                        [](const Settings& s) { return record(s, 1, 1); });
}

// 0 to the power 0 is 1 in the vector maths of every CPU path too: a whole row of
// pixels above luma 1 at inertia 0 takes the full weight.
TEST(InkEngine, InertiaZeroAboveLumaOneOnEveryCpuPath) {
  const Settings s{{"redDensity", 1}, {"blueDensity", 0.5}, {"densityInertia", 0}, {"skinSafe", 0},
                   {"gateSoftness", 1}, {"showHud", 0}};
  khost::Image src(OfxRectI{0, 0, 67, 3});
  src.fill(2.0f, 1.0f, 0.5f, 1.0f);
  for (const std::string& path : ktest::runnableCpuPaths()) {
    SCOPED_TRACE(path);
    ktest::CpuPathScope scope(path);
    const ktest::RenderResult r = harness().render(src, s);
    ASSERT_EQ(r.status, kOfxStatOK);
    for (size_t i = 0; i < r.output.pixels.size(); i += 4) {
      ASSERT_NEAR(r.output.pixels[i], 1.4753054f, kPixelTol) << "pixel " << i / 4;
      ASSERT_NEAR(r.output.pixels[i + 2], 0.4125604f, kPixelTol) << "pixel " << i / 4;
    }
  }
}

// The base tint's weight is floored at 0: above luma 1 it no longer adds light.
TEST(InkEngine, BaseTintAddsNoLightAboveLumaOne) {
  const struct {
    float in[3];
    Settings s;
  } cases[] = {
      {{4, 4, 4}, {{"blueDensity", 1}, {"baseTint", 0.5}}},  // was (4, 4, 4.72)
      {{4, 4, 4}, {{"redDensity", 1}, {"greenDensity", 1}, {"blueDensity", 1}, {"baseTint", 0.5}}},
      {{1.5f, 1.2f, 0.9f}, {{"redDensity", 0.6}, {"blueDensity", 1}, {"baseTint", 0.5}, {"neutralStability", 0}}},
  };
  for (const auto& c : cases) {
    Settings s = c.s;
    s.push_back({"showHud", 0});
    const std::vector<float> o = engineAt(record(s, 1, 1), 0, 0, c.in[0], c.in[1], c.in[2]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(o[i], c.in[i]) << "channel " << i;
  }
}

// With no density and no hue tint the engine only lifts channels to the floor, runs
// the toe and mixes: at the defaults everything at or above 0.03 comes back as it was.
TEST(InkEngine, NoDensityPassesTheChartAboveTheToe) {
  const khost::Image chart = khost::makeChart(640, 360);
  ktest::RenderResult r = harness().render(chart, {{"showHud", 0}});
  ASSERT_EQ(r.status, kOfxStatOK);
  long checked = 0;
  for (size_t i = 0; i < chart.pixels.size(); i += 4) {
    const float* s = &chart.pixels[i];
    if (!(s[0] >= 0.03f && s[1] >= 0.03f && s[2] >= 0.03f)) continue;
    ++checked;
    for (int c = 0; c < 4; ++c) ASSERT_NEAR(r.output.pixels[i + c], s[c], 1e-5f * std::max(1.0f, s[c])) << i / 4;
  }
  EXPECT_GT(checked, 1000);
}

// Non-finite and extreme sources: the normal write is never negative, and finite
// sources stay finite.
TEST(InkEngine, HostileInputs) {
  const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 1e-42f, -0.0f, 3e38f};
  const Settings variants[] = {
      {{"redDensity", 1}, {"greenDensity", 1}, {"blueDensity", 1}, {"showHud", 0}},
      {{"redDensity", 1}, {"densityInertia", 0}, {"lumaIndependence", 1}, {"neutralDyeBias", 1},
       {"neutralStability", 0}, {"baseTint", 0.5}, {"showHud", 0}},
  };
  for (const Settings& s : variants)
    for (float v : bad) {
      const std::vector<float> o = engineAt(record(s, 1, 1), 0, 0, v, 0.5f, 0.25f);
      for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(o[i] < 0.0f) << "in " << v << " out " << o[i];
        if (std::isfinite(v)) {
          EXPECT_TRUE(std::isfinite(o[i])) << "in " << v << " out " << o[i];
        }
      }
    }
}

// ---- HUD -------------------------------------------------------------------------

TEST(InkHud, GeometryAtTheThresholdWidthsAndScales) {
  const std::vector<ktest::HudBoxCase> cases{
      // 800: no HUD.
      {{0, 0, 800, 300}, 1, Backend::CPU, {}},
      // 801: margin 25, box 91 x 62 from column 685, compass radius 31 about column 638.
      {{0, 0, 801, 200}, 1, Backend::CPU, {608, 24, 776, 86}},
      // 1920: box columns 1640..1860, rows 59..209; compass centre 1525, radius 75.
      {{0, 0, 1920, 1080}, 1, Backend::CPU, {1451, 59, 1860, 209}},
      {{0, 0, 1920, 1080}, 1, Backend::OpenCL, {1451, 59, 1860, 209}},
      // Scale 1.5: box 330 x 225 and gap 60, the margin stays 60.
      {{0, 0, 1920, 1080}, 1.5, Backend::CPU, {1246, 59, 1860, 284}},
      // Scale 0.5: box 110 x 75, gap 20, compass radius 37.5 about column 1692.5.
      {{0, 0, 1920, 1080}, 0.5, Backend::CPU, {1656, 59, 1860, 134}},
      // Bounds away from the origin: the same place relative to the output.
      {{-300, 200, 1620, 1280}, 1, Backend::CPU, {1451, 59, 1860, 209}},
      {{-300, 200, 1620, 1280}, 1, Backend::OpenCL, {1451, 59, 1860, 209}},
  };
  ktest::expectHudBoxes(harness(), "showHud", "hudScale", cases);
}

struct HudPixel {
  const char* what;
  int x, y;
  float rgb[3];
};

// 1920 x 1080 at scale 1: the box spans columns 1640..1860 and rows 59 (ny 0) to 209
// (ny 1); the compass centre is column 1525, row 134, radius 75.
void expectHudPixels(const Settings& s, float src, const std::vector<HudPixel>& pixels) {
  const KestraneInkParams p = record(s, 1920, 1080);
  for (const HudPixel& h : pixels) {
    const std::vector<float> o = engineAt(p, h.x, h.y, src, src, src, 0.375f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(o[i], h.rgb[i], 1e-6f) << h.what << " channel " << i;
    EXPECT_EQ(o[3], 0.375f) << h.what;
  }
}

TEST(InkHud, GraphBoxCurvesAndMarker) {
  const float dim = 0.35f * 0.5f;
  expectHudPixels({}, 0.5f,
                  {
                      // Gate 1, softness 0.2: the gate curve stays at ny 1 up to nx 0.8 (column 1816).
                      {"gate curve at the top", 1700, 209, {1, 1, 1}},
                      {"gate curve one row down", 1700, 208, {1, 1, 1}},
                      {"below the gate curve", 1700, 206, {dim, dim, dim}},
                      // Inertia 0.45: at nx 0.5 the curve is at 0.5^1.125 = 0.45850, row 127.78.
                      {"inertia curve", 1750, 128, {1, 1, 1}},
                      {"off the inertia curve, on the marker", 1750, 124, {0.35f, 0.35f, 0.35f}},
                      {"off the inertia curve", 1730, 124, {dim, dim, dim}},
                      // Grey 0.5 has luma 0.5: its marker is column 1750 (nx 0.5).
                      {"luma marker", 1750, 70, {0.35f, 0.35f, 0.35f}},
                      {"beside the marker", 1752, 70, {dim, dim, dim}},
                  });
  // Inertia 0: the curve is flat at 1 (0^0 = 1 at nx 1, column 1860) and meets the gate curve.
  expectHudPixels({{"densityInertia", 0}, {"highlightGate", 0.5}, {"gateSoftness", 0.1}}, 0.5f,
                  {
                      {"flat inertia curve at nx 1", 1860, 209, {1, 1, 1}},
                      {"flat inertia curve at nx 0.9", 1838, 209, {1, 1, 1}},
                      {"gate closed at nx 0.9", 1838, 59, {1, 1, 1}},
                      {"between", 1838, 130, {0.35f * 0.5f, 0.35f * 0.5f, 0.35f * 0.5f}},
                  });
  // The dimmed result is not floored: a negative source shows negative.
  expectHudPixels({{"masterMix", 0}}, -0.5f, {{"negative dimmed", 1700, 100, {-0.175f, -0.175f, -0.175f}}});
}

TEST(InkHud, CompassRingCrosshairDotsAndVector) {
  const float dim = 0.35f * 0.5f;
  expectHudPixels({{"redDensity", 1}}, 0.5f,
                  {
                      {"ring", 1599, 134, {0.4f, 0.4f, 0.4f}},
                      {"inside the ring", 1597, 134, {dim, dim, dim}},
                      {"crosshair, vertical arm", 1525, 139, {0.5f, 0.5f, 0.5f}},
                      {"crosshair, horizontal arm", 1530, 134, {0.5f, 0.5f, 0.5f}},
                      {"past the crosshair", 1531, 134, {dim, dim, dim}},
                      {"red dot", 1463, 169, {0.85f, 0.1f, 0.1f}},
                      {"green dot", 1525, 63, {0.1f, 0.85f, 0.1f}},
                      {"blue dot", 1587, 169, {0.1f, 0.1f, 0.85f}},
                      // V = (-0.866, 0.5) x 56.25: halfway along it lies (-24, 14).
                      {"density vector", 1501, 148, {1, 1, 1}},
                      {"beside the vector", 1501, 152, {dim, dim, dim}},
                      {"outside the compass", 1460, 200, {0.5f, 0.5f, 0.5f}},
                  });
  // Equal densities cancel: no vector.
  expectHudPixels({{"redDensity", 1}, {"greenDensity", 1}, {"blueDensity", 1}}, 0.5f,
                  {{"no vector", 1501, 148, {dim, dim, dim}}});
  // The hue tint turns red density into blue density: the vector points the other way.
  expectHudPixels({{"dyeHueTint", -0.5}}, 0.5f,
                  {{"tinted vector", 1525 + 12, 134 + 7, {1, 1, 1}}, {"red side empty", 1501, 148, {dim, dim, dim}}});
}

// ---- Back-ends ------------------------------------------------------------------------

TEST(InkBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1100, 620);
  const Settings variants[] = {
      {{"redDensity", 0.8}, {"greenDensity", 0.3}, {"blueDensity", 0.6}, {"dyeHueTint", 0.2},
       {"lumaIndependence", 0.6}, {"neutralStability", 0.5}, {"neutralDyeBias", 0.4}, {"baseTint", 0.3},
       {"gamutSoftKnee", 0.6}, {"highlightGate", 0.8}, {"gateSoftness", 0.3}, {"masterMix", 0.85},
       {"hudScale", 1.3}},
      // Inertia 0 reaches 0 to the power 0 on every chart pixel above luma 1.
      {{"redDensity", 1}, {"blueDensity", 0.4}, {"densityInertia", 0}, {"neutralStability", 0.2},
       {"skinSafe", 0}, {"dMaxFloor", 0.1}, {"lumaIndependence", 1}, {"gamutSoftKnee", 1}, {"hudScale", 0.5}},
  };
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, variants, "showHud",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol, 8);
}

TEST(InkBackends, ABrokenProgramIsReportedAndKeepsFailing) { ktest::expectBrokenProgramReported("Ink", "Ink"); }

TEST(InkBundle, ExportsOnlyTheEntryPointsAndCarriesTheKernels) {
  ktest::expectBundleContents(harness().bundle(), "KestraneInkKernelBuffers", "KestraneInkKernelFunc");
}

}  // namespace
