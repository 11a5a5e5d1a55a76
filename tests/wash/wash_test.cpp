// Wash end to end through the stand-in host: description, plug-in list, record,
// identity, engine values, HUD geometry and colours, and the three back-ends.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Fixture.h"
#include "KestraneWashEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: one text, one order of operations,
// no contraction; only the math libraries' last bits (exp, sqrt, cos) differ.
const double kParityTol = 1e-5;

KTEST_HARNESS("Wash")

// The record the bundle would fill from these settings over the page defaults.
KestraneWashParams record(const Settings& s, int width = 1920, int height = 1080) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(WASH_PARAMS, KestraneWashParams);
  return ktest::recordFrom<KestraneWashParams>(fields, s, width, height, [](KestraneWashParams& p) {
    p.engine = 0; p.strength = 0; p.hue = 3; p.reach = 0.6f; p.stability = 0; p.shine = 0; p.skinProt = 1;
    p.highlightGate = 1; p.gateSoft = 0.2f; p.hudSize = 1; p.hudOnOff = 1; p.mix = 1;
  });
}

std::vector<float> enginePixel(const KestraneWashParams& p, int x, int y, float r, float g, float b,
                               float a = 1.0f) {
  return ktest::transformPixel<std::vector<float>>(kestrane_wash_transform, p, x, y, r, g, b, a);
}

// ---- Description -------------------------------------------------------------------

TEST(WashDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"engine", C, "Wash Engine", "", "", 0, 0, 0,
       {"Subtractive Offset", "Ratio Lock", "Power Curve", "Linear Bottom", "DURALLIX Master"}},
      {"strength", D, "1. Wash Strength", "Wash Strength", "Wash Strength", 0, 0, 2},
      {"hue", D, "2. Wash Hue", "Wash Hue", "Wash Hue", 3, 0, 6},
      {"reach", D, "3. Shadow Reach", "Shadow Reach", "Shadow Reach", 0.6, 0.1, 1},
      {"stability", D, "4. Neutral Stability", "Neutral Stability", "Neutral Stability", 0, 0, 1},
      {"shine", D, "5. Engine 5 Shine", "Engine 5 Shine", "Engine 5 Shine", 0, 0, 1},
      {"skinProt", B, "Skin Safe", "", "", 1},
      {"highlightGate", D, "Highlight Gate", "", "", 1, 0.5, 1, {}, "", 0.001},
      {"gateSoft", D, "Gate Softness", "", "", 0.2, 0.01, 1},
      {"hudSize", D, "HUD Scale", "", "", 1, 0.5, 1.5},
      {"hudOnOff", B, "Show HUD", "", "", 1},
      {"mix", D, "Master Mix", "", "", 1, 0, 1},
  };
  ktest::expectDescription(
      harness(),
      {".wash", 4, 0, "Kestrane Wash",
       "5-Way Wash Engine v4.0 — unified hue-continuous toning with Gaussian shadow weighting, Trinity weights, "
       "and mono triple HUD."},
      page);
}

// The factory is a static object of the library and the list is built once: however
// often a host asks, it sees one plug-in, always the same one.
TEST(WashDescription, OnePluginHoweverOftenTheHostAsks) {
  harness();  // the bundle is loaded
  void* dl = dlopen(harness().bundle().binaryPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(dl, nullptr);
  auto count = reinterpret_cast<int (*)()>(dlsym(dl, "OfxGetNumberOfPlugins"));
  auto get = reinterpret_cast<OfxPlugin* (*)(int)>(dlsym(dl, "OfxGetPlugin"));
  ASSERT_NE(count, nullptr);
  ASSERT_NE(get, nullptr);
  OfxPlugin* first = get(0);
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(get(0), first);
    EXPECT_EQ(get(1), nullptr);
  }
  EXPECT_STREQ(first->pluginIdentifier, "com.kestrane.wash");
  dlclose(dl);
}

TEST(WashDescription, RecordAndKernelArgumentsFollowThePageOrder) {
  ktest::expectRecordFields(KTEST_FIELDS(WASH_PARAMS, KestraneWashParams),
                            {"int engine", "float strength", "float hue", "float reach", "float stability",
                             "float shine", "int skinProt", "float highlightGate", "float gateSoft", "float hudSize",
                             "int hudOnOff", "float mix"});
  EXPECT_EQ(offsetof(KestraneWashParams, width), 48u);
  EXPECT_EQ(offsetof(KestraneWashParams, height), 52u);
  EXPECT_EQ(sizeof(KestraneWashParams), 56u);
}

TEST(WashDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(), {
                     {{{"strength", 0}, {"hudOnOff", 0}}, true},
                     // Engine, shine, mix and the gate are not consulted.
                     {{{"strength", 0}, {"hudOnOff", 0}, {"engine", 1}, {"shine", 1}, {"mix", 0.3}, {"gateSoft", 1}},
                      true},
                     {{}, false},  // the HUD is on by default
                     {{{"strength", 0}, {"hudOnOff", 1}}, false},
                     {{{"strength", 0.01}, {"hudOnOff", 0}}, false},
                     {{{"strength", 2}, {"hudOnOff", 0}, {"mix", 0}}, false},
                 });
}

// The identity answer skips what a render at the same settings would do to dark
// pixels: the toe, and Ratio Lock's luma floor.
TEST(WashDescription, IdentitySettingsStillChangeDarkPixelsWhenRendered) {
  const ktest::PixelCase skipped[] = {
      {"the toe", {0.001f, 0.2f, 0.0f}, {}, {0.005f, 0.2f, 0.005f}},
      {"ratio lock below luma 0.01", {0.008f, 0.008f, 0.008f}, {{"engine", 1}}, {0.0064f, 0.0064f, 0.0064f}},
  };
  ktest::expectIdentitySkipsChanges(harness(), skipped, 1e-7, {{"strength", 0}, {"hudOnOff", 0}});
}

// ---- Engine values, worked out from the formulas in double precision ---------------

const ktest::PixelCase kPixelCases[] = {
#include "wash_cases.inc"
};

TEST(WashEngine, PixelTableOnEveryBackend) {
  // The HUD switch on: at strength 0 the host would otherwise be told to pass the source through.
  ktest::expectPixelTableOnEveryBackend(harness(), kPixelCases, kPixelTol, {{"hudOnOff", 1}},
                                        [](const Settings& s) { return record(s, 1, 1); });
}

// The dye of a hue on the 0-6 scale, normalised to a sum of 2.
TEST(WashEngine, NormalisedDyes) {
  const struct {
    float hue, r, g, b;
  } cases[] = {
      {3.0f, 2.0f, 0.0f, 0.0f},            // red: the wash acts on red alone, twice over
      {2.5f, 4.0f / 3, 2.0f / 3, 0.0f},    // dye (1, 0.5, 0)
      {1.0f, 0.0f, 2.0f, 0.0f},            // green
      {0.0f, 0.0f, 1.0f, 1.0f},            // cyan
      {6.0f, 0.0f, 1.0f, 1.0f},            // wraps to 0
      {4.5f, 2.0f / 3, 0.0f, 4.0f / 3},    // dye (0.5, 0, 1)
      {5.0f, 0.0f, 0.0f, 2.0f},            // blue
  };
  for (const auto& c : cases) {
    const KestraneWashParams p = record({{"hue", c.hue}});
    WashFrame f;
    wash_frame(&p, 1920, 1080, &f);
    EXPECT_NEAR(f.dR, c.r, 1e-6f) << c.hue;
    EXPECT_NEAR(f.dG, c.g, 1e-6f) << c.hue;
    EXPECT_NEAR(f.dB, c.b, 1e-6f) << c.hue;
  }
}

// Strength 0 with the HUD switch on renders (800 wide, so no panel covers the chart):
// every engine returns the source raised to the 0.005 toe, except Ratio Lock below
// luma 0.01.
TEST(WashEngine, StrengthZeroOverEveryEngine) {
  const khost::Image chart = khost::makeChart(800, 300);
  for (int engine = 0; engine < 5; ++engine)
    for (Backend b : {Backend::CPU, Backend::OpenCL}) {
      SCOPED_TRACE("engine " + std::to_string(engine) + (b == Backend::CPU ? " CPU" : " OpenCL"));
      const ktest::RenderResult r = harness().render(chart, {{"engine", engine}, {"hudOnOff", 1}}, b);
      ASSERT_EQ(r.status, kOfxStatOK);
      long toed = 0, floored = 0, other = 0;
      for (int y = 0; y < chart.height(); ++y)
        for (int x = 0; x < chart.width(); ++x) {
          const float* in = chart.at(x, y);
          const float* o = r.output.at(x, y);
          const float L = 0.236f * in[0] + 0.618f * in[1] + 0.146f * in[2];
          for (int c = 0; c < 3; ++c) {
            if (o[c] == std::max(in[c], 0.005f)) {
              toed += in[c] < 0.005f;
            } else if (engine == 1 && L < 0.01f &&
                       std::fabs(o[c] - std::max(in[c] * std::max(L, 0.00001f) / 0.01f, 0.005f)) < 1e-6f) {
              ++floored;
            } else {
              ++other;
            }
          }
          ASSERT_EQ(o[3], in[3]);
        }
      EXPECT_EQ(other, 0);
      EXPECT_GT(toed, 0);
      if (engine == 1) {
        EXPECT_GT(floored, 0);
      }
    }
}

TEST(WashEngine, HostileInputsGiveNoNaNAndKeepTheToe) {
  const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 1e-42f, -0.0f};
  for (int engine = 0; engine < 5; ++engine)
    for (float v : bad) {
      const KestraneWashParams p =
          record({{"engine", engine}, {"strength", 2}, {"stability", 0.5}, {"shine", 0.7}, {"hudOnOff", 0}}, 1, 1);
      const std::vector<float> o = enginePixel(p, 0, 0, v, 0.5f, 0.25f);
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(o[i] >= 0.005f) << engine << " in " << v << " out " << o[i];
    }
}

// ---- HUD ----------------------------------------------------------------------------

TEST(WashHud, GeometryAtTheThresholdWidthsAndSizes) {
  // Worked out by hand from the geometry table: W, H, HUD size, then the box's columns
  // box_x to box_r, its height bh and circ_x, the column just left of the wheel.
  const ktest::BoxAndWheelLayout layouts[] = {
      // 801 wide: b_sc 0.4172, margin 25, box 91 x 62, gap 12.
      {801, 200, 1.0f, 685, 776, 62, 611},
      // 1920: margin 60, box 220 x 150, gap 30.
      {1920, 1080, 1.0f, 1640, 1860, 150, 1460},
      // 1920 at HUD scale 1.5: box 330 x 225, gap 45; the margin stays 60.
      {1920, 1080, 1.5f, 1530, 1860, 225, 1260},
      // 1920 at 0.5: box 110 x 75 (an odd wheel diameter), gap 15.
      {1920, 1080, 0.5f, 1750, 1860, 75, 1660},
  };
  // Changed pixels against a HUD-off render, rows upward: the box's rows are mg - 1 to
  // mg - 1 + bh; the wheel starts one column right of circ_x (its rim is outside).
  const ktest::Box boxes[] = {{612, 24, 776, 86}, {1461, 59, 1860, 209}, {1261, 59, 1860, 284}, {1661, 59, 1860, 134}};
  ktest::expectHudLayouts(harness(), "hudOnOff", "hudSize", layouts, boxes, {{"strength", 1}},
                          ktest::HudOff::CPU);
}

TEST(WashHud, NoHudAtWidth800OrWithTheSwitchOff) {
  for (const auto& [W, hud] : {std::pair<int, int>{800, 1}, {1920, 0}}) {
    khost::Image src(OfxRectI{0, 0, W, 300});
    src.fill(0.5f, 0.5f, 0.5f, 0.75f);
    for (Backend b : {Backend::CPU, Backend::OpenCL}) {
      const ktest::RenderResult r = harness().render(src, {{"hudSize", 1.5}, {"hudOnOff", hud}}, b);
      ASSERT_EQ(r.status, kOfxStatOK);
      EXPECT_EQ(ktest::compare(r.output, src).maxAbs, 0.0) << W;
    }
  }
}

TEST(WashHud, FollowsTheOutputWhenBoundsDoNotStartAtZero) {
  const ktest::BoxAndWheelLayout L{1920, 1080, 1.0f, 1640, 1860, 150, 1460};
  khost::Image src(OfxRectI{-300, 200, 1620, 1280});
  src.fill(0.5f, 0.5f, 0.5f, 0.75f);
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    const ktest::RenderResult r = harness().render(src, {}, b);
    ASSERT_EQ(r.status, kOfxStatOK);
    ktest::expectSamePixels(
        1920, 1080, [&](int x, int y) { return r.output.at(src.bounds.x1 + x, src.bounds.y1 + y)[0] != 0.5f; },
        L.panels());
  }
}

// Rows of one box column drawn white by the highlight gate and the shadow-reach
// curve, worked out in double precision at 1920 x 1080 (box rows 59 to 209).
const ktest::HudCurveCase kHudCurveCases[] = {
#include "wash_hud_cases.inc"
};

TEST(WashHud, GateAndReachCurvesInTheBox) {
  for (const ktest::HudCurveCase& c : kHudCurveCases) {
    SCOPED_TRACE(c.name);
    const KestraneWashParams p = record(c.settings);
    // A dark source keeps the luma marker in the box's leftmost columns.
    EXPECT_EQ(ktest::whiteRows(59, 209, [&](int y) { return enginePixel(p, c.x, y, 0.2f, 0.2f, 0.2f); }), c.rows);
  }
}

// The grey marker stands where |nx - Y_in| < 0.006, Y_in being the pixel's own luma.
TEST(WashHud, LumaMarkerFollowsThePixelsLuma) {
  const struct {
    float v;
    std::vector<int> marked, unmarked;  // columns at row 90 (ny 0.207, off both curves)
  } cases[] = {
      {0.5f, {1749, 1750, 1751}, {1748, 1752}},  // nx 0.5 is column 1750
      {0.0f, {1640, 1641}, {1642}},              // dark content: the leftmost columns only
      {1.003f, {1860}, {1859}},                  // nx 1 at the right edge
      {1.01f, {}, {1858, 1859, 1860}},           // 1.006 and above: never marked
  };
  const KestraneWashParams p = record({});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    auto red = [&](int x) { return enginePixel(p, x, 90, c.v, c.v, c.v)[0]; };
    for (int x : c.marked) EXPECT_EQ(red(x), 0.4f) << x;
    for (int x : c.unmarked) EXPECT_NE(red(x), 0.4f) << x;
  }
}

// The wheel at 1920 x 1080: centre column 1535, centre row 134 (upward), radius 75.
TEST(WashHud, WheelOutlineHueDotsAndTarget) {
  const int cx = 1535, cy = 134;
  const float v = 0.5f, dim = 0.2f;
  struct Case {
    const char* name;
    Settings s;
    int dx, dy;  // dy upward
    float expect;
  } cases[] = {
      {"outline at radius 74", {}, 74, 0, 0.4f},
      {"inside the outline at 73", {}, 73, 0, dim},
      {"outline at the top", {}, 0, 74, 0.4f},
      // Dots at 0.9 r = 67.5, hue 0 at 300 degrees and each hue 60 degrees clockwise.
      {"dot of hue 0 (300 degrees)", {}, 34, -58, 0.4f},
      {"dot of hue 1 (240 degrees)", {}, -34, -58, 0.4f},
      {"dot of hue 2 (180 degrees)", {}, -67, 0, 0.4f},
      {"dot of hue 3 (120 degrees)", {}, -34, 58, 0.4f},
      {"dot of hue 4 (60 degrees)", {}, 34, 58, 0.4f},
      {"dot of hue 5 (0 degrees)", {}, 67, 0, 0.4f},
      {"between two dots", {}, 0, 67, dim},
      // The target at 0.8 r x min(strength, 1).
      {"strength 0: target at the centre", {}, 0, 0, 1.0f},
      {"strength 0: 4 t_sc around it", {}, 3, 2, 1.0f},
      {"strength 0: 5 px off the centre", {}, 5, 0, dim},
      {"strength 1, hue 3: 120 degrees at 60", {{"strength", 1}}, -30, 52, 1.0f},
      {"strength 2 stops at 0.8 r", {{"strength", 2}}, -30, 52, 1.0f},
      {"strength 1 leaves the centre", {{"strength", 1}, {"mix", 0}}, 0, 0, dim},
      {"strength 0.5, hue 3: radius 30", {{"strength", 0.5}}, -15, 26, 1.0f},
      {"strength 1, hue 0: 300 degrees", {{"strength", 1}, {"hue", 0}}, 30, -52, 1.0f},
      {"strength 1, hue 1.5: 210 degrees", {{"strength", 1}, {"hue", 1.5}}, -52, -30, 1.0f},
      {"strength 1, hue 4.5: 30 degrees", {{"strength", 1}, {"hue", 4.5}}, 52, 30, 1.0f},
  };
  for (const Case& c : cases) {
    const std::vector<float> o = enginePixel(record(c.s), cx + c.dx, cy + c.dy, v, v, v, 0.3f);
    EXPECT_NEAR(o[0], c.expect, 1e-6f) << c.name;
    EXPECT_EQ(o[3], 0.3f) << c.name;
  }
}

TEST(WashHud, PanelsAreNotClamped) {
  // Strength 0: the box shows the source after the toe, dimmed: 3 becomes 1.2 and -1
  // becomes the toe's 0.005 dimmed to 0.002; the normal write keeps 3 (no upper clamp).
  const KestraneWashParams p = record({});
  EXPECT_NEAR(enginePixel(p, 1800, 100, 3.0f, 3.0f, 3.0f)[0], 1.2f, 1e-6f);
  EXPECT_NEAR(enginePixel(p, 1800, 100, -1.0f, -1.0f, -1.0f)[0], 0.002f, 1e-9f);
  EXPECT_NEAR(enginePixel(p, 1535, 120, 3.0f, 3.0f, 3.0f)[0], 1.2f, 1e-6f);
  EXPECT_EQ(enginePixel(p, 100, 500, 3.0f, 3.0f, 3.0f)[0], 3.0f);
}

// ---- Back-ends ----------------------------------------------------------------------

TEST(WashBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1280, 720);
  const Settings variants[] = {
      {{"engine", 0}, {"strength", 1.5}, {"hue", 2.5}},
      {{"engine", 1}, {"strength", 2}, {"hue", 1}, {"stability", 0.5}, {"reach", 0.1}},
      {{"engine", 2}, {"strength", 1}, {"hue", 5}, {"skinProt", 0}, {"highlightGate", 0.6}, {"gateSoft", 0.05}},
      {{"engine", 3}, {"strength", 2}, {"hue", 0}, {"mix", 0.6}, {"hudSize", 1.5}},
      {{"engine", 4}, {"strength", 1.2}, {"hue", 4.2}, {"shine", 0.6}, {"stability", 1}, {"reach", 1}},
      {{"engine", 4}, {"strength", 0}, {"shine", 1}},
      {{"engine", 7}, {"strength", 0.8}, {"hue", 3.7}, {"shine", 0.3}, {"hudSize", 0.5}},
  };
  // HUD line edges are threshold tests on computed curve heights: a last-bit
  // difference may flip a pixel between line and background there.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, variants, "hudOnOff",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol, 8);
}

// Engines outside 0 to 4 render as DURALLIX Master, bit for bit.
TEST(WashBackends, AnUnknownEngineRendersAsDurallix) {
  const khost::Image chart = khost::makeChart(400, 200);
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    const Settings base{{"strength", 1.5}, {"shine", 0.5}, {"hue", 2}, {"hudOnOff", 0}};
    Settings four = base, nine = base;
    four.push_back({"engine", 4});
    nine.push_back({"engine", 9});
    const ktest::RenderResult a = harness().render(chart, four, b);
    const ktest::RenderResult c = harness().render(chart, nine, b);
    ASSERT_EQ(a.status, kOfxStatOK);
    ASSERT_EQ(c.status, kOfxStatOK);
    EXPECT_EQ(ktest::compare(a.output, c.output).maxAbs, 0.0);
  }
}

TEST(WashBackends, ABrokenProgramIsReportedWithTheWashMessages) {
  ktest::expectBrokenProgramReported("Wash", "Wash");
}

TEST(WashBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestraneWashKernelBuffers", "KestraneWashKernelFunc");
}

}  // namespace
