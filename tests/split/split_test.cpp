// Split end to end through the stand-in host: description, record, identity,
// engine values, the hue wrap, HUD geometry and colours, render rules and the
// three back-ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Fixture.h"
#include "KestraneSplitEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

// Expected values come from the formulas in double precision; the engine runs in float.
const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: one text, one order of operations,
// no contraction; only the math libraries' last bits (pow, exp, cos, sin) differ.
const double kParityTol = 1e-5;

KTEST_HARNESS("Split")

// The record the bundle would fill from these settings over the page defaults.
KestraneSplitParams record(const Settings& s) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(SPLIT_PARAMS, KestraneSplitParams);
  return ktest::recordFrom<KestraneSplitParams>(fields, s, [](KestraneSplitParams& p) {
    p.engine = 2; p.gamut = 0; p.lowHue = 4; p.lowStrength = 0; p.highHue = 1; p.highStrength = 0;
    p.targetDensity = 0.25f; p.dyeInertia = 0.3f; p.splitPivot = 0.5f; p.crossoverSmooth = 0.75f;
    p.shadowGate = 0; p.highlightGate = 1; p.gateSoftness = 0.2f; p.globalHuePivot = 0; p.mix = 1;
    p.hudSize = 1; p.hudOnOff = 1;
  });
}

std::array<float, 4> enginePixel(const KestraneSplitParams& p, int W, int H, int x, int y, float r, float g, float b,
                                 float a = 1.0f) {
  return ktest::transformPixelWH<std::array<float, 4>>(kestrane_split_transform, p, W, H, x, y, r, g, b, a);
}

using ktest::trinity;

// ---- Description -------------------------------------------------------------------

TEST(SplitDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"engine", C, "1. Colour Engine", "Colour Engine", "Colour Engine", 2, 0, 0,
       {"1. Subtractive (Linear)", "2. Liquid Delta", "3. Spectral Absorption (v10.0.5)", "4. Soft Mask (Volume)",
        "5. Full Dye Stain"},
       "Select the toning algorithm"},
      {"gamut", C, "Color Space", "", "", 0, 0, 0, {"Rec.709", "Rec.2020", "DWG", "LogC3", "LogC4"},
       "Working color space gamut"},
      ktest::doubleParam("lowHue", "2. Low Hue", "Low Hue", 4, 0, 6, "Hue direction for shadow toning (0-6)"),
      ktest::doubleParam("lowStrength", "3. Low Strength", "Low Strength", 0, 0, 2, "Intensity of shadow toning"),
      ktest::doubleParam("highHue", "4. High Hue", "High Hue", 1, 0, 6, "Hue direction for highlight toning (0-6)"),
      ktest::doubleParam("highStrength", "5. High Strength", "High Strength", 0, 0, 2, "Intensity of highlight toning"),
      ktest::doubleParam("targetDensity", "6. Target Density", "Target Density", 0.25, 0, 1,
                         "Density multiplier for the dye effect"),
      ktest::doubleParam("dyeInertia", "7. Dye Inertia", "Dye Inertia", 0.3, 0, 1,
                         "Shadow-reactive inertia -- stronger effect in darker regions"),
      ktest::doubleParam("splitPivot", "8. Split Pivot", "Split Pivot", 0.5, 0, 1,
                         "Luminance threshold dividing low and high regions"),
      ktest::doubleParam("crossoverSmooth", "9. Crossover Smooth", "Crossover Smooth", 0.75, 0.1, 1,
                         "Smoothness of the low/high split transition"),
      ktest::doubleParam("shadowGate", "10. Shadow Gate", "Shadow Gate", 0, 0, 1,
                         "Lower luminance threshold for toning effect"),
      ktest::doubleParam("highlightGate", "11. Highlight Gate", "Highlight Gate", 1, 0, 1,
                         "Upper luminance threshold for toning effect"),
      ktest::doubleParam("gateSoftness", "12. Gate Softness", "Gate Softness", 0.2, 0.01, 1,
                         "Smoothness of the shadow/highlight gate transitions"),
      ktest::doubleParam("globalHuePivot", "13. Global Hue Pivot", "Global Hue Pivot", 0, -3, 3,
                         "Offset applied to both low and high hue directions"),
      ktest::doubleParam("mix", "14. Master Mix", "Master Mix", 1, 0, 1, "Blend between original and processed image"),
      {"hudOnOff", B, "Show HUD", "", "", 1, 0, 0, {}, "Toggle the heads-up display overlay"},
      {"hudSize", D, "HUD Scale", "", "", 1, 1, 1.5, {}, "Scale factor for the HUD overlay"},
  };
  ktest::expectDescription(
      harness(),
      {".split", 13, 0, "Kestrane Split",
       "5-Way Spectral Dual-Vector Split Toning v13.0 — Trinity weights, low/high luminance split with independent "
       "hue vectors, active shadow toe, and HUD overlay."},
      page);
}

TEST(SplitDescription, RecordAndKernelArgumentOrder) {
  // Record order: the HUD size ahead of the HUD switch, unlike the page. Both kernels
  // take p_Width, p_Height, these fields, p_Input, p_Output; the argument called
  // mixParam in the kernel list carries the field's name.
  ktest::expectRecordFields(KTEST_FIELDS(SPLIT_PARAMS, KestraneSplitParams),
                            {"int engine", "int gamut", "float lowHue", "float lowStrength", "float highHue",
                             "float highStrength", "float targetDensity", "float dyeInertia", "float splitPivot",
                             "float crossoverSmooth", "float shadowGate", "float highlightGate", "float gateSoftness",
                             "float globalHuePivot", "float mix", "float hudSize", "int hudOnOff"});
  // No trailing width and height: the engine takes them as arguments.
  EXPECT_EQ(sizeof(KestraneSplitParams), 68u);
}

TEST(SplitDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(), {
                     {{{"hudOnOff", 0}}, true},
                     // Mix, density, engine, gates and hues are not consulted.
                     {{{"hudOnOff", 0}, {"mix", 0}, {"targetDensity", 1}, {"engine", 0}, {"gamut", 4},
                       {"shadowGate", 0.9}, {"globalHuePivot", 3}},
                      true},
                     {{}, false},  // the HUD is on by default
                     {{{"hudOnOff", 1}, {"mix", 0}}, false},
                     {{{"hudOnOff", 0}, {"lowStrength", 0.01}}, false},
                     {{{"hudOnOff", 0}, {"highStrength", 1e-9}}, false},
                     {{{"hudOnOff", 0}, {"lowStrength", 2}, {"highStrength", 2}, {"mix", 0}}, false},
                 });
}

// The identity answer skips what a render at the same settings does: the active toe
// lifts every channel below 0.04 (0 renders as 0.005).
TEST(SplitDescription, IdentitySettingsStillLiftTheShadowsWhenRendered) {
  const Settings s{{"hudOnOff", 0}};
  ASSERT_TRUE(harness().isIdentity(s));
  const ktest::RenderResult r = harness().render(ktest::pixel(0.0f, 0.02f, -1.0f), s);
  ASSERT_EQ(r.status, kOfxStatOK);
  EXPECT_EQ(r.output.pixels[0], 0.005f);
  EXPECT_NEAR(r.output.pixels[1], 0.0202346f, 1e-6);
  EXPECT_EQ(r.output.pixels[2], 0.005f);
}

// ---- Engine values, worked out from the formulas in double precision --------------

const ktest::PixelCase kPixelCases[] = {
#include "split_cases.inc"
};

TEST(SplitEngine, PixelTableOnEveryBackend) {
  ktest::expectPixelTableOnEveryBackend(harness(), kPixelCases, kPixelTol, {{"hudOnOff", 0}},
                                        [](const Settings& s) { return record(s); });
}

// At the default pivot 0.5 and smoothness 0.75 the crossover never reaches 0 or 1
// inside [0, 1], so both dyes reach every pixel.
TEST(SplitEngine, CrossoverAtTheDefaults) {
  const KestraneSplitParams p = record({});
  const float lo = p.splitPivot - p.crossoverSmooth, hi = p.splitPivot + p.crossoverSmooth;
  EXPECT_NEAR(split_quintic_smooth(lo, hi, 0.0f), 0.0354938f, 1e-6);
  EXPECT_EQ(split_quintic_smooth(lo, hi, 0.5f), 0.5f);
  EXPECT_NEAR(split_quintic_smooth(lo, hi, 1.0f), 0.9645062f, 1e-6);
}

// Global hue pivot 3 turns the default directions 4 and 1 into 7 and 4, that is 1
// and 4: the two dyes exchange, bit for bit.
TEST(SplitEngine, GlobalHuePivotThreeExchangesTheDyes) {
  const khost::Image chart = khost::makeChart(640, 360);
  for (int engine = 0; engine < 5; ++engine) {
    const Settings common{{"engine", engine}, {"lowStrength", 1.7}, {"highStrength", 0.9}, {"targetDensity", 0.7},
                          {"hudOnOff", 0}};
    Settings pivoted = common, swapped = common;
    pivoted.push_back({"globalHuePivot", 3});
    swapped.push_back({"lowHue", 1});
    swapped.push_back({"highHue", 4});
    const ktest::RenderResult a = harness().render(chart, pivoted);
    const ktest::RenderResult b = harness().render(chart, swapped);
    ASSERT_EQ(a.status, kOfxStatOK);
    ASSERT_EQ(b.status, kOfxStatOK);
    EXPECT_EQ(ktest::compare(a.output, b.output).maxAbs, 0.0) << "engine " << engine;
    // And the exchange changes the picture.
    EXPECT_GT(ktest::compare(a.output, harness().render(chart, common).output).maxAbs, 0.05) << "engine " << engine;
  }
}

// Liquid Delta removes d = 1.5 T of the luma change: the Trinity luma stays at L only
// at T = 2/3; at the default 0.25 the rest of the change (1 - 0.375) is kept.
TEST(SplitEngine, LiquidDeltaKeepsTheTrinityLumaAtDensityTwoThirds) {
  const float pixels[][3] = {{0.4f, 0.3f, 0.5f}, {0.6f, 0.5f, 0.45f}, {0.3f, 0.45f, 0.4f}, {0.7f, 0.6f, 0.8f}};
  for (double hg : {0.0, 1.3, -2.2})
    for (const float* c : pixels) {
      SCOPED_TRACE("pivot " + std::to_string(hg) + " pixel " + std::to_string(c[0]));
      const float L = trinity(c[0], c[1], c[2]);
      const Settings base{{"engine", 1}, {"lowStrength", 1.2}, {"highStrength", 1.2}, {"globalHuePivot", hg},
                          {"hudOnOff", 0}};
      Settings keep = base, partial = base;
      partial[1].second = partial[2].second = 0.6;  // weaker, so the toe stays out of the raw change too
      keep.push_back({"targetDensity", 2.0 / 3.0});
      partial.push_back({"targetDensity", 0.25});
      const std::array<float, 4> k = enginePixel(record(keep), 1, 1, 0, 0, c[0], c[1], c[2]);
      for (int i = 0; i < 3; ++i) ASSERT_GT(k[i], 0.04f);  // the toe stays out of it
      EXPECT_NEAR(trinity(k[0], k[1], k[2]), L, 2e-6);
      // At 0.25 the luma moves by (1 - 0.375) of the change the dyes made.
      const KestraneSplitParams pp = record(partial);
      const std::array<float, 4> o = enginePixel(pp, 1, 1, 0, 0, c[0], c[1], c[2]);
      KestraneSplitParams none = pp;
      none.targetDensity = 0;  // d = 0: the raw change
      const std::array<float, 4> raw = enginePixel(none, 1, 1, 0, 0, c[0], c[1], c[2]);
      for (int i = 0; i < 3; ++i) ASSERT_GT(std::min(o[i], raw[i]), 0.04f);
      const float change = trinity(raw[0], raw[1], raw[2]) - L;
      EXPECT_GT(std::fabs(change), 0.01f);
      EXPECT_NEAR(trinity(o[0], o[1], o[2]) - L, change * (1.0f - 0.375f), 2e-6);
    }
}

// Any engine value outside 0 to 3 renders Full Dye Stain, on every back-end.
TEST(SplitEngine, OutOfRangeEngineValuesRunFullDyeStain) {
  const khost::Image chart = khost::makeChart(300, 120);
  const Settings strong{{"engine", 4}, {"lowStrength", 2}, {"highStrength", 1.5}, {"targetDensity", 1},
                        {"hudOnOff", 0}};
  const KestraneSplitParams fullRecord = record(strong);
  const khost::Image fullCuda = ktest::runEmulatedCuda(chart, &fullRecord);
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    const ktest::RenderResult full = harness().render(chart, strong, b);
    ASSERT_EQ(full.status, kOfxStatOK);
    for (int engine : {5, 17, -1, INT_MAX, INT_MIN}) {
      Settings s = strong;
      s[0].second = engine;
      const ktest::RenderResult r = harness().render(chart, s, b);
      ASSERT_EQ(r.status, kOfxStatOK);
      EXPECT_EQ(ktest::compare(r.output, full.output).maxAbs, 0.0) << engine;
      if (b == Backend::CPU) {
        const KestraneSplitParams p = record(s);
        EXPECT_EQ(ktest::compare(ktest::runEmulatedCuda(chart, &p), fullCuda).maxAbs, 0.0) << engine;
      }
    }
  }
}

// Subtractive and Soft add dye colour to a channel above 1 (1 - c < 0); Spectral
// Absorption keeps a channel at 0 at 0 (before the toe).
TEST(SplitEngine, ChannelsAboveOneGainDyeColour) {
  for (int engine : {0, 3}) {
    const KestraneSplitParams p = record({{"engine", engine}, {"lowStrength", 2}, {"highStrength", 2},
                                          {"lowHue", 3}, {"highHue", 3}, {"targetDensity", 1}, {"hudOnOff", 0}});
    // Direction 3 is the red dye (1, 0, 0): below 1 red is taken away, above 1 added.
    EXPECT_GT(enginePixel(p, 1, 1, 0, 0, 1.4f, 0.3f, 0.2f)[0], 1.4f + 1e-3f) << engine;
    EXPECT_LT(enginePixel(p, 1, 1, 0, 0, 0.6f, 0.3f, 0.2f)[0], 0.6f - 1e-3f) << engine;
  }
  const KestraneSplitParams p = record({{"engine", 2}, {"lowStrength", 2}, {"highStrength", 2}, {"lowHue", 0},
                                        {"targetDensity", 1}, {"hudOnOff", 0}, {"mix", 1}});
  // Direction 0 is the cyan dye (0, 1, 1): green and blue drop, red is untouched; a
  // zero channel only takes the toe's 0.005.
  const std::array<float, 4> o = enginePixel(p, 1, 1, 0, 0, 0.5f, 0.0f, 0.4f);
  EXPECT_EQ(o[0], 0.5f);
  EXPECT_EQ(o[1], 0.005f);
  EXPECT_LT(o[2], 0.4f - 1e-3f);
}

// The output is floored at 0 (the toe has lifted everything below 0.04 already) and
// never clamped at 1.
TEST(SplitEngine, FloorsAtZeroAndKeepsValuesAboveOne) {
  for (int engine = 0; engine < 5; ++engine)
    for (const std::array<float, 3>& c : {std::array<float, 3>{-0.5f, 0.2f, 0.1f}, {0.05f, 0.0f, 0.9f},
                                          {4.0f, 2.5f, 3.0f}}) {
      const KestraneSplitParams p = record({{"engine", engine}, {"lowStrength", 2}, {"highStrength", 2},
                                            {"targetDensity", 1}, {"gamut", 2}, {"hudOnOff", 0}});
      const std::array<float, 4> o = enginePixel(p, 1, 1, 0, 0, c[0], c[1], c[2], 0.3f);
      for (int i = 0; i < 3; ++i) EXPECT_GE(o[i], 0.005f) << engine << " " << i;
      EXPECT_EQ(o[3], 0.3f);
    }
  const std::array<float, 4> bright = enginePixel(record({{"hudOnOff", 0}}), 1, 1, 0, 0, 4.0f, 2.5f, 3.0f);
  EXPECT_EQ(bright[0], 4.0f);
}

// ---- The hue wrap ---------------------------------------------------------------

// The wrap written as a loop (add 6 while below 0, subtract 6 while at or above 6).
float loopWrap(float h) {
  while (h < 0.0f) h += 6.0f;
  while (h >= 6.0f) h -= 6.0f;
  return h;
}

// The dye of a direction, with the wrap as a loop: only for directions where the loop ends.
std::array<float, 3> loopDye(float H) {
  const float h = loopWrap(3.0f - H);
  if (h < 1.0f) return {1.0f, h, 0.0f};
  if (h < 2.0f) return {2.0f - h, 1.0f, 0.0f};
  if (h < 3.0f) return {0.0f, 1.0f, h - 2.0f};
  if (h < 4.0f) return {0.0f, 4.0f - h, 1.0f};
  if (h < 5.0f) return {h - 4.0f, 0.0f, 1.0f};
  return {1.0f, 0.0f, 6.0f - h};
}

TEST(SplitFaults, HueWrapMatchesTheLoopForEveryDirectionInRange) {
  // Low and high hues 0 to 6 plus the global pivot -3 to 3: directions -3 to 9.
  std::vector<float> directions;
  for (int i = -3 * 512; i <= 9 * 512; ++i) directions.push_back(static_cast<float>(i) / 512.0f);
  for (float h : {0.1f, 0.7f, 2.999999f, 3.000001f, 5.9999995f, 6.0000005f, -1e-7f, 8.9999f, -2.9999f})
    directions.push_back(h);
  // Sums as the engine forms them: a hue plus the pivot, in float.
  for (float a = 0.0f; a <= 6.0f; a += 0.37f)
    for (float b = -3.0f; b <= 3.0f; b += 0.29f) directions.push_back(a + b);
  for (float H : directions) {
    float r, g, b;
    split_dye_from_hue(H, &r, &g, &b);
    const std::array<float, 3> ref = loopDye(H);
    // The two wraps may round a hair apart near the sector ends; the dye is continuous there.
    EXPECT_NEAR(r, ref[0], 2e-6f) << H;
    EXPECT_NEAR(g, ref[1], 2e-6f) << H;
    EXPECT_NEAR(b, ref[2], 2e-6f) << H;
  }
}

// A huge or infinite direction never left the loop (1e30 - 6 == 1e30): now every
// back-end finishes the frame and keeps the source alpha.
TEST(SplitFaults, HugeAndInfiniteHuesFinishOnEveryBackend) {
  const float inf = std::numeric_limits<float>::infinity();
  const khost::Image chart = khost::makeChart(820, 40);
  for (const char* name : {"lowHue", "highHue", "globalHuePivot"})
    for (double v : {1e30, -1e30, double(inf), -double(inf), 3.4e38}) {
      SCOPED_TRACE(std::string(name) + " = " + std::to_string(v));
      const Settings s{{name, v}, {"lowStrength", 1}, {"highStrength", 1}};
      for (Backend b : {Backend::CPU, Backend::OpenCL}) {
        const ktest::RenderResult r = harness().render(chart, s, b);
        ASSERT_EQ(r.status, kOfxStatOK);
        for (size_t i = 3; i < r.output.pixels.size(); i += 4) ASSERT_EQ(r.output.pixels[i], chart.pixels[i]);
      }
      const KestraneSplitParams p = record(s);
      const khost::Image cuda = ktest::runEmulatedCuda(chart, &p);
      for (size_t i = 3; i < cuda.pixels.size(); i += 4) ASSERT_EQ(cuda.pixels[i], chart.pixels[i]);
    }
}

// ---- HUD ----------------------------------------------------------------------------

TEST(SplitHud, GeometryAtTheThresholdWidthsAndSizes) {
  {
    EXPECT_TRUE(ktest::hudRenders(harness(), "hudOnOff", {0, 0, 800, 300}, {{"hudSize", 1.5}}).box().empty());
  }
  const ktest::BoxAndWheelLayout layouts[] = {
      // 801 wide: scale 0.4172, margin 25, box 91 x 62, gap 12, wheel radius 31.
      {801, 400, 1.0, 685, 91, 62, 313, 642.0f, 344.0f, 31.0f},
      // 1920 x 1080: margin 60, box 220 x 150 at column 1640, wheel centre (1535, 945), radius 75.
      {1920, 1080, 1.0, 1640, 220, 150, 870, 1535.0f, 945.0f, 75.0f},
      // HUD scale 1.5: box 330 x 225, gap 45; the margin stays 60.
      {1920, 1080, 1.5, 1530, 330, 225, 795, 1372.5f, 907.5f, 112.5f},
  };
  // Bounding boxes against a HUD-off render (rows upward): from the wheel's leftmost
  // pixel to the box's right column W - margin, from row margin - 1 up.
  const ktest::Box boxes[] = {{612, 24, 776, 86}, {1461, 59, 1860, 209}, {1261, 59, 1860, 284}};
  ktest::expectHudLayouts(harness(), "hudOnOff", "hudSize", layouts, boxes);
  // The right edge x = W - margin and the row p_Y = H - margin still belong to the box.
  const ktest::HudRenders m = ktest::hudRenders(harness(), "hudOnOff", {0, 0, 1920, 1080}, {});
  EXPECT_TRUE(m.changed(1860, 59) && m.changed(1640, 209) && m.changed(1860, 209) && m.changed(1640, 59));
  EXPECT_FALSE(m.changed(1861, 59) || m.changed(1639, 100) || m.changed(1700, 58) || m.changed(1700, 210));
  // Nothing in the gap between the wheel and the box.
  for (int x = 1610; x < 1640; ++x) EXPECT_FALSE(m.changed(x, 134)) << x;
}

// The CPU engine takes the output's size: the panels sit in the output's corner
// whatever its origin, where the kernels put them.
TEST(SplitHud, FollowsTheOutputWhenBoundsDoNotStartAtZero) {
  const OfxRectI bounds{-300, 200, 1620, 1280};
  const ktest::BoxAndWheelLayout L{1920, 1080, 1.0, 1640, 220, 150, 870, 1535.0f, 945.0f, 75.0f};
  ktest::expectHudPanels(harness(), "hudOnOff", bounds, {}, L.panels(), ktest::HudOff::SameBackend, /*channels=*/1);
}

enum Colour { kWhite, kOrange, kBlue, kGrey, kDotBlue, kDotOrange, kDim, kNormal };

Colour classify(const std::array<float, 4>& o, float dim) {
  auto is = [&](float r, float g, float b) { return o[0] == r && o[1] == g && o[2] == b; };
  if (is(1.0f, 1.0f, 1.0f)) return kWhite;
  if (is(0.9f, 0.5f, 0.2f)) return kOrange;
  if (is(0.2f, 0.5f, 0.9f)) return kBlue;
  if (is(0.4f, 0.4f, 0.4f)) return kGrey;
  if (is(0.2f, 0.6f, 1.0f)) return kDotBlue;
  if (is(1.0f, 0.6f, 0.2f)) return kDotOrange;
  if (std::fabs(o[0] - dim) < 1e-6f && std::fabs(o[1] - dim) < 1e-6f && std::fabs(o[2] - dim) < 1e-6f) return kDim;
  return kNormal;
}

// Rows y (upward) of one box column drawn in each colour: 1920 x 1080, the box's
// bottom row is 59 (ny 0) and its top row 209 (ny 1), so ny = (y - 59) / 150.
std::vector<int> rowsOf(const KestraneSplitParams& p, int x, Colour c) {
  std::vector<int> rows;
  for (int y = 59; y <= 209; ++y)
    if (classify(enginePixel(p, 1920, 1080, x, y, 0.5f, 0.5f, 0.5f, 0.3f), 0.2f) == c) rows.push_back(y);
  return rows;
}

std::vector<int> span(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

TEST(SplitHud, CurveBoxShowsTheGateAndBothCrossoverMasks) {
  const KestraneSplitParams p = record({});
  // nx 0 (column 1640): high mask 0.0355 (rows 63-66), low mask 0.9645 (rows 202-205),
  // the gate half open at 0.5 (rows 133-135).
  EXPECT_EQ(rowsOf(p, 1640, kOrange), span(63, 66));
  EXPECT_EQ(rowsOf(p, 1640, kBlue), span(202, 205));
  EXPECT_EQ(rowsOf(p, 1640, kWhite), span(133, 135));
  // nx 0.5 (column 1750): both masks at 0.5, where orange (tested first) wins; the gate at 1.
  EXPECT_EQ(rowsOf(p, 1750, kOrange), span(133, 135));
  EXPECT_TRUE(rowsOf(p, 1750, kBlue).empty());
  EXPECT_EQ(rowsOf(p, 1750, kWhite), span(208, 209));
  // nx 1 (column 1860): the masks exchange ends; the gate is half closed again.
  EXPECT_EQ(rowsOf(p, 1860, kOrange), span(202, 205));
  EXPECT_EQ(rowsOf(p, 1860, kBlue), span(63, 66));
  EXPECT_EQ(rowsOf(p, 1860, kWhite), span(133, 135));
  // Everything else in the box is the engine's output dimmed: 150 + 1 rows in all.
  EXPECT_EQ(rowsOf(p, 1640, kDim).size(), 151u - 4 - 4 - 3);
  // The gate curve carries no highlight knee and follows the gate settings: shadow
  // gate 0.5 with softness 0.2 is 0 up to nx 0.3, where a white row runs along the bottom.
  const KestraneSplitParams g = record({{"shadowGate", 0.5}});
  EXPECT_EQ(rowsOf(g, 1640 + 44, kWhite), span(59, 60));  // nx 0.2: ny < 0.012
  EXPECT_EQ(rowsOf(g, 1750, kWhite), span(133, 135));      // nx 0.5: gate 0.5
  // Where the gate crosses a mask the pixel is white: nx 0.5 with the gate at 0.5.
  EXPECT_EQ(rowsOf(g, 1750, kOrange), std::vector<int>{});
}

TEST(SplitHud, WheelOutlineMarkersAndDots) {
  // Wheel centre (1535, 134) in rows upward, radius 75; dy below counts upward.
  auto at = [](const KestraneSplitParams& p, int dx, int dy) {
    return classify(enginePixel(p, 1920, 1080, 1535 + dx, 134 + dy, 0.5f, 0.5f, 0.5f, 0.3f), 0.2f);
  };
  const KestraneSplitParams s0 = record({});
  EXPECT_EQ(at(s0, 74, 0), kGrey);   // outline: |74 - 75| < 1.5
  EXPECT_EQ(at(s0, 0, -74), kGrey);
  EXPECT_EQ(at(s0, 72, 0), kDim);    // between the outline and the 0-degree marker's disc
  EXPECT_EQ(at(s0, 67, 0), kGrey);   // marker of hue 5 at 0 degrees, 0.9 r = 67.5 out
  EXPECT_EQ(at(s0, 34, 58), kGrey);  // hue 4 at 60 degrees: (33.75, 58.46)
  EXPECT_EQ(at(s0, -67, 0), kGrey);  // hue 2 at 180 degrees
  EXPECT_EQ(at(s0, 20, 20), kDim);
  // Both strengths 0: both dots at the centre, the low one (radius 4, tested first)
  // over the inner part of the high one (radius 5).
  EXPECT_EQ(at(s0, 0, 0), kDotBlue);
  EXPECT_EQ(at(s0, 3, 2), kDotBlue);   // 3.6 out
  EXPECT_EQ(at(s0, 4, 2), kDotOrange); // 4.5 out
  EXPECT_EQ(at(s0, 5, 1), kDim);       // 5.1 out
  // Strength 1: the low dot (direction 4) at 60 degrees, 0.8 r = 60 out: (30, 52);
  // the high dot (direction 1) at 240 degrees: (-30, -52).
  const KestraneSplitParams s1 = record({{"lowStrength", 1}, {"highStrength", 1}});
  EXPECT_EQ(at(s1, 30, 52), kDotBlue);
  EXPECT_EQ(at(s1, -30, -52), kDotOrange);
  EXPECT_NE(at(s1, 0, 0), kDotBlue);
  EXPECT_NE(at(s1, 0, 0), kDotOrange);
  // Strength 2 reaches no farther than 1.
  const KestraneSplitParams s2 = record({{"lowStrength", 2}, {"highStrength", 0.5}});
  EXPECT_EQ(at(s2, 30, 52), kDotBlue);
  EXPECT_EQ(at(s2, -15, -26), kDotOrange);  // half way at strength 0.5
  // The dots follow the global pivot: at 3 they exchange places.
  const KestraneSplitParams sw = record({{"lowStrength", 1}, {"highStrength", 1}, {"globalHuePivot", 3}});
  EXPECT_EQ(at(sw, -30, -52), kDotBlue);
  EXPECT_EQ(at(sw, 30, 52), kDotOrange);
  // Alpha is the source's on every panel pixel.
  EXPECT_EQ(enginePixel(s1, 1920, 1080, 1565, 186, 0.5f, 0.5f, 0.5f, 0.3f)[3], 0.3f);
}

// Every wheel pixel against the drawing rules worked out directly, each marker and
// dot tested at each pixel: the engine works a point's position out only near its
// circle, which must change no pixel.
TEST(SplitHud, WheelMatchesTheDrawingRulesAtEveryPixel) {
  struct Case {
    int W, H;
    Settings s;
  } cases[] = {
      {1920, 1080, {}},
      {1920, 1080, {{"lowStrength", 1}, {"highStrength", 0.6}, {"globalHuePivot", 1.3}}},
      {1920, 1080, {{"lowStrength", 0.3}, {"highStrength", 0.32}, {"lowHue", 2}, {"highHue", 2.1}}},
      {3840, 2160, {{"hudSize", 1.5}, {"lowStrength", 2}, {"highStrength", 0.97}, {"lowHue", 0.2}, {"highHue", 5.9}}},
      {801, 500, {{"lowStrength", 0.5}, {"highStrength", 1}, {"globalHuePivot", -2.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W));
    const KestraneSplitParams p = record(c.s);
    const float b_sc = (float)c.W / 1920.0f, t_sc = b_sc * p.hudSize;
    const int m_g = (int)(60.0f * b_sc), bh = (int)(150.0f * t_sc), bw = (int)(220.0f * t_sc);
    const int by_s = c.H - m_g - bh, box_x = c.W - m_g - bw, circ_x = box_x - (int)(30.0f * t_sc) - bh;
    const float rad = (float)bh / 2.0f, cx = (float)circ_x + rad, cy = (float)by_s + rad;
    const float rot_off = 1.5708f + 0.5236f + 3.14159f;
    auto near = [&](float dx, float dy, float a, float k, float reach, float size) {
      const float mx = dx - std::cos(a) * k * rad * reach, my = dy - std::sin(a) * k * rad * reach;
      return std::sqrt(mx * mx + my * my) < size;
    };
    const float loA = -((p.lowHue + p.globalHuePivot) / 6.0f) * 6.283185f + rot_off;
    const float hiA = -((p.highHue + p.globalHuePivot) / 6.0f) * 6.283185f + rot_off;
    long wrong = 0, pixels = 0, drawn = 0;
    for (int pY = by_s; pY <= by_s + bh; ++pY)
      for (int x = circ_x; x <= circ_x + bh; ++x) {
        const float dx = (float)x - cx, dy = cy - (float)pY;
        if (!(dx * dx + dy * dy < rad * rad)) continue;
        const float d = std::sqrt(dx * dx + dy * dy);
        bool grey = std::fabs(d - rad) < 1.5f * t_sc;
        for (int i = 0; i < 6; ++i) grey = grey || near(dx, dy, -(float)i * 1.047197f + rot_off, 0.9f, 1.0f, 2.5f * t_sc);
        Colour want = kDim;
        if (grey) want = kGrey;
        else if (near(dx, dy, loA, 0.8f, std::min(p.lowStrength, 1.0f), 4.0f * t_sc)) want = kDotBlue;
        else if (near(dx, dy, hiA, 0.8f, std::min(p.highStrength, 1.0f), 5.0f * t_sc)) want = kDotOrange;
        // A dark grey source: dimmed, it matches none of the wheel's colours.
        const std::array<float, 4> o = enginePixel(p, c.W, c.H, x, c.H - 1 - pY, 0.05f, 0.05f, 0.05f);
        const Colour got = classify(o, -1.0f);
        const bool same = want == kDim ? got == kNormal : got == want;
        wrong += !same;
        ++pixels;
        drawn += want != kDim;
      }
    EXPECT_EQ(wrong, 0) << "of " << pixels;
    EXPECT_GT(drawn, 100);
  }
}

// Panel pixels dim the output after the toe, not floored: a source of -1 gives the
// toe's 0.005, dimmed to 0.002; a non-finite grade is shown black.
TEST(SplitHud, PanelsDimTheToedOutput) {
  const KestraneSplitParams p = record({});
  EXPECT_NEAR(enginePixel(p, 1920, 1080, 1800, 100, -1.0f, 3.0f, 0.02f)[0], 0.002f, 1e-7);
  EXPECT_NEAR(enginePixel(p, 1920, 1080, 1800, 100, -1.0f, 3.0f, 0.02f)[1], 1.2f, 1e-6);
  EXPECT_NEAR(enginePixel(p, 1920, 1080, 1800, 100, -1.0f, 3.0f, 0.02f)[2], 0.0202346f * 0.4f, 1e-7);
  EXPECT_EQ(enginePixel(p, 1920, 1080, 1800, 100, NAN, 0.5f, 0.5f)[0], 0.0f);
}

// ---- Back-ends ----------------------------------------------------------------------

TEST(SplitBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1100, 400);
  const Settings variants[] = {
      {},
      {{"engine", 0}, {"lowStrength", 1.5}, {"highStrength", 1.2}, {"targetDensity", 0.8}},
      {{"engine", 1}, {"lowStrength", 2}, {"highStrength", 2}, {"targetDensity", 1}, {"gamut", 2},
       {"globalHuePivot", -1.3}},
      {{"engine", 2}, {"lowStrength", 1}, {"highStrength", 1.7}, {"gamut", 3}, {"dyeInertia", 1},
       {"shadowGate", 0.2}, {"highlightGate", 0.7}, {"gateSoftness", 0.05}, {"mix", 0.6}},
      {{"engine", 3}, {"lowStrength", 2}, {"highStrength", 0.4}, {"gamut", 4}, {"splitPivot", 0.2},
       {"crossoverSmooth", 0.1}, {"lowHue", 0.3}, {"highHue", 5.2}},
      {{"engine", 4}, {"lowStrength", 1.2}, {"highStrength", 2}, {"targetDensity", 1}, {"hudSize", 1.5},
       {"globalHuePivot", 3}},
  };
  // HUD line edges are threshold tests on computed curves and trigonometry: a
  // last-bit difference may flip a pixel between line and background there.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, variants, "hudOnOff",
                                       [&](const Settings& s) { return record(s); }, kParityTol, 12);
}

// Every parameter away from its default: the bundle's record must carry each value
// into its own field, the HUD size included, and render as the engine does.
TEST(SplitBackends, TheSetupStepChangesNoOutput) {
  const Settings s{{"engine", 3},        {"gamut", 3},           {"lowHue", 4.6},          {"lowStrength", 1.4},
                   {"highHue", 0.7},     {"highStrength", 1.1},  {"targetDensity", 0.6},   {"dyeInertia", 0.8},
                   {"splitPivot", 0.4},  {"crossoverSmooth", 0.3}, {"shadowGate", 0.05},   {"highlightGate", 0.85},
                   {"gateSoftness", 0.15}, {"globalHuePivot", -0.4}, {"mix", 0.9},         {"hudOnOff", 1},
                   {"hudSize", 1.3}};
  const khost::Image chart = khost::makeChart(1100, 300);
  ktest::CpuPathScope scalar("scalar");
  const KestraneSplitParams p = record(s);
  ktest::expectRenderMatchesEngine(harness(), chart, s, [&](int x, int y, const float* in, float* out) {
    kestrane_split_transform(1100, 300, x, y, in[0], in[1], in[2], in[3], &p, &out[0], &out[1], &out[2], &out[3]);
  });
}

// A width of 17 takes two blocks across, 16 one; the threads past the image write nothing.
TEST(SplitBackends, CudaLaunchCoversTheImageInBlocksOf16) {
  const KestraneSplitParams p = record({{"lowStrength", 1}});
  ktest::expectCudaLaunchCoversTheImage(&p);
}

TEST(SplitBackends, ABrokenProgramIsReportedWithTheSplitMessages) {
  ktest::expectBrokenProgramReported("Split", "Split");
}

TEST(SplitBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestraneSplitKernelBuffers", "KestraneSplitKernel");
}

// ---- Render rules -----------------------------------------------------------------

// An output that is not float RGBA is refused before anything is fetched; source and
// output of differing depth are refused in the setup step, with both images released.
TEST(SplitRender, RefusesBadFormatsBeforeAndInsideTheSetupStep) {
  ktest::expectBadImagesRefused(harness(), {{"lowStrength", 1}});
}

}  // namespace
