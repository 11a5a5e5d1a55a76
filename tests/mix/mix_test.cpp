// Mix end to end through the stand-in host: description, record, identity, engine
// values, HUD geometry and colours, and the three back-ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Fixture.h"
#include "KestraneMixEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: one text, one order of operations,
// no contraction; only the math libraries' last bits (exp, atan2, cos) differ.
const double kParityTol = 1e-5;

KTEST_HARNESS("Mix")

// The record the bundle would fill from these settings over the page defaults.
KestraneMixParams record(const Settings& s, int width = 1920, int height = 1080) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(MIX_PARAMS, KestraneMixParams);
  return ktest::recordFrom<KestraneMixParams>(fields, s, width, height, [](KestraneMixParams& p) {
    p.engine = 2; p.gamut = 0; p.hiComp = 1; p.targetHue = 3; p.targetSat = 0.5f; p.targetDensity = 0.25f;
    p.mixStrength = 0.5f; p.inertia = 0.3f; p.shadowGate = 0; p.highlightGate = 1; p.gateSmoothness = 0.75f;
    p.hudSize = 1; p.hudOnOff = 1;
  });
}

std::vector<float> enginePixel(const KestraneMixParams& p, int x, int y, float r, float g, float b,
                               float a = 1.0f) {
  return ktest::transformPixel<std::vector<float>>(kestrane_mix_transform, p, x, y, r, g, b, a);
}

// ---- Description -------------------------------------------------------------------

TEST(MixDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"engine", C, "Mix Engine", "", "", 2, 0, 0,
       {"1. Subtractive (Linear)", "2. Liquid Delta", "3. Spectral Absorption", "4. Soft Mask (Volume)",
        "5. Full Dye Stain"}},
      {"gamut", C, "Color Space", "", "", 0, 0, 0, {"Rec.709", "Rec.2020", "DWG", "LogC3", "LogC4"}},
      {"hiComp", B, "Highlight Compression", "", "", 1},
      {"targetHue", D, "1. Target Hue", "Target Hue", "Target Hue", 3, 0, 6},
      {"targetSat", D, "2. Target Saturation", "Target Saturation", "Target Saturation", 0.5, 0, 1},
      {"targetDensity", D, "3. Target Density", "Target Density", "Target Density", 0.25, 0, 1},
      {"mixStrength", D, "4. Mix Strength", "Mix Strength", "Mix Strength", 0.5, 0, 1},
      {"inertia", D, "5. Shadow Inertia", "Shadow Inertia", "Shadow Inertia", 0.3, 0, 1},
      {"shadowGate", D, "6. Shadow Gate", "Shadow Gate", "Shadow Gate", 0, 0, 1},
      {"highlightGate", D, "7. Highlight Gate", "Highlight Gate", "Highlight Gate", 1, 0, 1},
      {"gateSmoothness", D, "8. Gate Softness", "Gate Softness", "Gate Softness", 0.75, 0.1, 1},
      {"hudOnOff", B, "Show HUD", "", "", 1},
      {"hudSize", D, "HUD Scale", "", "", 1, 0.5, 1.5},
  };
  ktest::expectDescription(
      harness(),
      {".mix", 13, 0, "Kestrane Mix",
       "5-Way Color Mixer v13.0 — Trinity weights, spectral engine with density-linked processing, circular HUD, "
       "and gate visualization."},
      page);
}

TEST(MixDescription, RecordAndKernelArgumentOrder) {
  // The HUD size ahead of the HUD switch, the reverse of the page.
  ktest::expectRecordFields(KTEST_FIELDS(MIX_PARAMS, KestraneMixParams),
                            {"int engine", "int gamut", "int hiComp", "float targetHue", "float targetSat",
                             "float targetDensity", "float mixStrength", "float inertia", "float shadowGate",
                             "float highlightGate", "float gateSmoothness", "float hudSize", "int hudOnOff"});
  EXPECT_EQ(offsetof(KestraneMixParams, width), 52u);
  EXPECT_EQ(offsetof(KestraneMixParams, height), 56u);
  EXPECT_EQ(sizeof(KestraneMixParams), 60u);
}

TEST(MixDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(), {
                     {{{"mixStrength", 0}, {"hudOnOff", 0}}, true},
                     // Compression, engine, density and gates are not consulted.
                     {{{"mixStrength", 0}, {"hudOnOff", 0}, {"hiComp", 1}, {"engine", 1}, {"targetDensity", 1},
                       {"shadowGate", 0.8}},
                      true},
                     {{}, false},
                     {{{"mixStrength", 0}, {"hudOnOff", 1}}, false},
                     {{{"mixStrength", 0.01}, {"hudOnOff", 0}}, false},
                     {{{"mixStrength", 1}, {"hudOnOff", 0}, {"targetDensity", 0}}, false},
                 });
}

// The identity answer skips what a render at the same settings would still do: the
// highlight compression, Liquid Delta's shift of near-black pixels and the clamp.
TEST(MixDescription, IdentitySettingsStillChangePixelsWhenRendered) {
  const ktest::PixelCase skipped[] = {
      {"compression", {0.98f, 0.95f, 0.92f}, {}, {0.9446967f, 0.9334516f, 0.9166903f}},
      {"liquid delta below luma 1e-5", {-0.5f, 0.1f, 0.2f}, {{"engine", 1}}, {0.0f, 0.1050645f, 0.2050645f}},
      {"the clamp", {1.5f, -0.2f, 0.5f}, {{"hiComp", 0}}, {1.0f, 0.0f, 0.5f}},
  };
  ktest::expectIdentitySkipsChanges(harness(), skipped, kPixelTol, {{"mixStrength", 0}, {"hudOnOff", 0}});
}

// ---- Engine values, worked out from the formulas in double precision ---------------

const ktest::PixelCase kPixelCases[] = {
#include "mix_cases.inc"
};

TEST(MixEngine, PixelTableOnEveryBackend) {
  // The HUD switch on: at mix strength 0 the host would otherwise be told to pass the source through.
  ktest::expectPixelTableOnEveryBackend(harness(), kPixelCases, kPixelTol, {{"hudOnOff", 1}},
                                        [](const Settings& s) { return record(s, 1, 1); });
}

TEST(MixEngine, GateAtItsDefaults) {
  const KestraneMixParams p = record({});
  EXPECT_NEAR(mix_gate(&p, 0.0f), 0.5f, 1e-6f);
  EXPECT_NEAR(mix_gate(&p, 1.0f), 0.5f, 1e-6f);
  EXPECT_NEAR(mix_gate(&p, 0.5f), 0.930270f, 1e-5f);  // 0.964506^2
  // It reaches neither 0 nor 1 on [0, 1].
  for (int i = 0; i <= 100; ++i) {
    const float g = mix_gate(&p, i / 100.0f);
    EXPECT_GT(g, 0.49f);
    EXPECT_LT(g, 0.931f);
  }
}

// The log pivot exists for DWG, LogC3 and LogC4 only: every other colour-space value
// renders as Rec.709 on every back-end, bit for bit, rather than reading past a table.
TEST(MixEngine, ColourSpacesOutsideTheLogEncodingsHaveNoPivot) {
  const khost::Image chart = khost::makeChart(600, 300);
  const Settings base{{"engine", 3}, {"mixStrength", 1}, {"targetSat", 0.8}, {"targetDensity", 0.6}, {"hudOnOff", 0}};
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    Settings ref = base;
    ref.push_back({"gamut", 0});
    const ktest::RenderResult r709 = harness().render(chart, ref, b);
    ASSERT_EQ(r709.status, kOfxStatOK);
    for (int gamut : {1, 5, 6, 40, -1, -1000}) {
      Settings s = base;
      s.push_back({"gamut", gamut});
      const ktest::RenderResult r = harness().render(chart, s, b);
      ASSERT_EQ(r.status, kOfxStatOK);
      EXPECT_EQ(ktest::compare(r.output, r709.output).maxAbs, 0.0) << "gamut " << gamut;
    }
    // The three log encodings do differ from it.
    for (int gamut : {2, 3, 4}) {
      Settings s = base;
      s.push_back({"gamut", gamut});
      EXPECT_GT(ktest::compare(harness().render(chart, s, b).output, r709.output).maxAbs, 0.01) << "gamut " << gamut;
    }
  }
  for (int gamut : {5, 40, -1}) {
    MixFrame f;
    const KestraneMixParams p = record({{"gamut", gamut}});
    mix_frame(&p, 1920, 1080, &f);
    EXPECT_EQ(f.log_p, 0.0f) << gamut;
  }
}

// Mix strength 0 with the HUD switch on renders (800 wide, so no panel covers the
// chart): Subtractive, Spectral, Soft Mask and Full Stain return the source
// compressed and clamped; Liquid Delta also lifts pixels whose luma is below 1e-5.
TEST(MixEngine, StrengthZeroOverEveryEngine) {
  const khost::Image chart = khost::makeChart(800, 300);
  std::vector<khost::Image> outputs;
  for (int engine = 0; engine < 5; ++engine) {
    SCOPED_TRACE("engine " + std::to_string(engine));
    const Settings s{{"engine", engine}, {"mixStrength", 0}, {"hudOnOff", 1}};
    const ktest::RenderResult r = harness().render(chart, s);
    ASSERT_EQ(r.status, kOfxStatOK);
    outputs.push_back(r.output);
    if (engine == 1) continue;
    // No engine at work: compression and clamp only.
    long differ = 0;
    for (int y = 0; y < chart.height(); ++y)
      for (int x = 0; x < chart.width(); ++x) {
        const float* in = chart.at(x, y);
        const float* o = r.output.at(x, y);
        const float L = std::max(0.236f * in[0] + 0.618f * in[1] + 0.146f * in[2], 0.00001f);
        const float m = std::min(std::max(1.0f - L, 0.0f), 1.0f);
        for (int c = 0; c < 3; ++c) {
          const float k = ks_highlight_cushion(in[c], 0.90f, 0.10f);
          const float want = std::min(std::max(k * (1.0f - 0.15f * m) + in[c] * 0.15f * m, 0.0f), 1.0f);
          differ += std::fabs(o[c] - want) > 1e-6f;
        }
        ASSERT_EQ(o[3], in[3]);
      }
    EXPECT_EQ(differ, 0);
  }
  // Liquid Delta differs from the others only where the luma lies below 1e-5.
  long lifted = 0;
  for (int y = 0; y < chart.height(); ++y)
    for (int x = 0; x < chart.width(); ++x) {
      const float* in = chart.at(x, y);
      const float L = 0.236f * in[0] + 0.618f * in[1] + 0.146f * in[2];
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && outputs[1].at(x, y)[c] == outputs[0].at(x, y)[c];
      if (!same) {
        EXPECT_LT(L, 0.00001f) << x << "," << y;
        ++lifted;
      }
    }
  EXPECT_GT(lifted, 0);
}

TEST(MixEngine, HostileInputsStayInRange) {
  const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 1e-42f, -0.0f};
  for (int engine = 0; engine < 5; ++engine)
    for (int gamut = 0; gamut < 5; ++gamut)
      for (float v : bad) {
        const KestraneMixParams p = record(
            {{"engine", engine}, {"gamut", gamut}, {"mixStrength", 1}, {"targetDensity", 1}, {"hudOnOff", 0}}, 1, 1);
        const std::vector<float> o = enginePixel(p, 0, 0, v, 0.5f, 0.25f);
        for (int i = 0; i < 3; ++i)
          EXPECT_TRUE(o[i] >= 0.0f && o[i] <= 1.0f) << engine << " " << gamut << " in " << v << " out " << o[i];
      }
}

// ---- HUD ----------------------------------------------------------------------------

TEST(MixHud, GeometryAtTheThresholdWidthsAndSizes) {
  // Worked out by hand from the geometry table: W, H, HUD size, then the box's columns
  // box_x to box_r, its height bh and circ_x, the column just left of the wheel.
  const ktest::BoxAndWheelLayout layouts[] = {
      {801, 200, 1.0f, 685, 776, 62, 611},          // margin 25, box 91 x 62, gap 12
      {1920, 1080, 1.0f, 1640, 1860, 150, 1460},    // margin 60, box 220 x 150, gap 30
      {1920, 1080, 1.5f, 1530, 1860, 225, 1260},    // the margin stays 60
      {1920, 1080, 0.5f, 1750, 1860, 75, 1660},     // an odd wheel diameter
  };
  // Rows upward: the box's are mg - 1 to mg - 1 + bh, so it spans bw + 1 columns and
  // bh + 1 rows; the wheel starts one column right of circ_x.
  const ktest::Box boxes[] = {{612, 24, 776, 86}, {1461, 59, 1860, 209}, {1261, 59, 1860, 284}, {1661, 59, 1860, 134}};
  ktest::expectHudLayouts(harness(), "hudOnOff", "hudSize", layouts, boxes, {}, ktest::HudOff::CPU);
}

TEST(MixHud, NoHudAtWidth800OrWithTheSwitchOff) {
  for (const auto& [W, hud] : {std::pair<int, int>{800, 1}, {1920, 0}}) {
    khost::Image src(OfxRectI{0, 0, W, 300});
    src.fill(0.5f, 0.5f, 0.5f, 0.75f);
    const ktest::RenderResult ref = harness().render(src, {{"hudSize", 1.5}, {"hudOnOff", 0}});
    for (Backend b : {Backend::CPU, Backend::OpenCL}) {
      const ktest::RenderResult r = harness().render(src, {{"hudSize", 1.5}, {"hudOnOff", hud}}, b);
      ASSERT_EQ(r.status, kOfxStatOK);
      // Every pixel is the graded grey.
      for (int y = 0; y < 300; ++y)
        for (int x = 0; x < W; ++x) ASSERT_NEAR(r.output.at(x, y)[1], ref.output.at(0, 0)[1], 1e-6f) << x << "," << y;
    }
  }
}

TEST(MixHud, FollowsTheOutputWhenBoundsDoNotStartAtZero) {
  const ktest::BoxAndWheelLayout L{1920, 1080, 1.0f, 1640, 1860, 150, 1460};
  khost::Image src(OfxRectI{-300, 200, 1620, 1280});
  src.fill(0.5f, 0.5f, 0.5f, 0.75f);
  const float graded = harness().render(src, {{"hudOnOff", 0}}).output.at(0, 300)[1];
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    const ktest::RenderResult r = harness().render(src, {}, b);
    ASSERT_EQ(r.status, kOfxStatOK);
    ktest::expectSamePixels(
        1920, 1080, [&](int x, int y) { return r.output.at(src.bounds.x1 + x, src.bounds.y1 + y)[1] != graded; },
        L.panels());
  }
}

// Rows of one box column drawn white by the gate curve, worked out in double
// precision at 1920 x 1080 (box rows 59 to 209).
const ktest::HudCurveCase kHudCurveCases[] = {
#include "mix_hud_cases.inc"
};

TEST(MixHud, GateCurveInTheBox) {
  for (const ktest::HudCurveCase& c : kHudCurveCases) {
    SCOPED_TRACE(c.name);
    const KestraneMixParams p = record(c.settings);
    EXPECT_EQ(ktest::whiteRows(59, 209, [&](int y) { return enginePixel(p, c.x, y, 0.5f, 0.5f, 0.5f); }), c.rows);
  }
}

// The wheel at 1920 x 1080: centre column 1535, centre row 134 (upward), radius 75;
// dy grows downward on screen, so angles run clockwise.
struct WheelCase {
  const char* name;
  Settings s;
  int dx, dy;
  float expect;  // red channel: 0.4 grey, 1 white, 0.2 the dimmed grade of grey 0.5
};

float wheelRed(const WheelCase& c) {
  return enginePixel(record(c.s), 1535 + c.dx, 134 - c.dy, 0.5f, 0.5f, 0.5f, 0.3f)[0];
}

TEST(MixHud, SixTicksOnTheRim) {
  const float dim = 0.2f;
  const WheelCase cases[] = {
      {"outline at radius 74", {}, 74, 2, 0.4f},
      {"inside the outline at 72", {}, 72, 5, dim},
      // Ticks at radius 70, -120 to 180 degrees, where the targets of hues 3, 4, 5, 0, 1, 2 point.
      {"tick -120", {}, -35, -61, 0.4f},
      {"tick -60", {}, 35, -61, 0.4f},
      {"tick 0", {}, 70, 0, 0.4f},
      {"tick 60", {}, 35, 61, 0.4f},
      {"tick 120", {}, -35, 61, 0.4f},
      {"tick 180", {}, -70, 0, 0.4f},
      // The 180 degree tick on both sides of the axis: atan2 is near +pi above it and
      // near -pi below it.
      {"tick 180, one row below the axis", {}, -70, 1, 0.4f},
      {"tick 180, one row above the axis", {}, -70, -1, 0.4f},
      {"tick 180, two rows above", {}, -70, -2, dim},
      {"tick 180, two rows below", {}, -70, 2, dim},
      {"tick 0, one row either side", {}, 70, -1, 0.4f},
      // Ticks only beyond sqrt(0.75) r = 64.95.
      {"tick 0 at radius 64", {}, 64, 0, dim},
      {"tick 0 at radius 66", {}, 66, 0, 0.4f},
      {"between ticks", {}, 49, 49, dim},
  };
  for (const WheelCase& c : cases) EXPECT_NEAR(wheelRed(c), c.expect, 1e-6f) << c.name;
  // The 180 degree tick is as wide above the axis as below it.
  const KestraneMixParams p = record({});
  for (int dy = 1; dy <= 3; ++dy) {
    int above = 0, below = 0;
    for (int dx = -72; dx <= -66; ++dx) {
      above += enginePixel(p, 1535 + dx, 134 + dy, 0.5f, 0.5f, 0.5f)[0] == 0.4f;
      below += enginePixel(p, 1535 + dx, 134 - dy, 0.5f, 0.5f, 0.5f)[0] == 0.4f;
    }
    EXPECT_EQ(above, below) << dy;
  }
}

TEST(MixHud, TargetDotFollowsHueAndSaturation) {
  const float dim = 0.2f;
  const WheelCase cases[] = {
      {"defaults: hue 3 at -120 degrees, radius 30", {}, -15, -26, 1.0f},
      {"5 t_sc around it", {}, -11, -24, 1.0f},
      {"beyond 5 t_sc", {}, -9, -26, dim},
      {"saturation 0: the centre", {{"targetSat", 0}}, 0, 0, 1.0f},
      {"saturation 0: 4 px off", {{"targetSat", 0}}, 4, 0, 1.0f},
      {"saturation 0: 6 px off", {{"targetSat", 0}}, 6, 0, dim},
      {"defaults leave the centre", {}, 0, 0, dim},
      {"hue 3, saturation 1: radius 60", {{"targetSat", 1}}, -30, -52, 1.0f},
      {"hue 0, saturation 1: 60 degrees", {{"targetHue", 0}, {"targetSat", 1}}, 30, 52, 1.0f},
      {"hue 4, saturation 1: -60 degrees", {{"targetHue", 4}, {"targetSat", 1}}, 30, -52, 1.0f},
      {"hue 4.5, saturation 0.5: -30 degrees", {{"targetHue", 4.5}, {"targetSat", 0.5}}, 26, -15, 1.0f},
      {"hue 6 is hue 0", {{"targetHue", 6}, {"targetSat", 1}}, 30, 52, 1.0f},
  };
  for (const WheelCase& c : cases) EXPECT_NEAR(wheelRed(c), c.expect, 1e-6f) << c.name;
}

TEST(MixHud, PanelsAreNotClamped) {
  // Strength 0 and no compression: the box shows the source dimmed, 3 as 1.2 and
  // -0.5 as -0.2, while the normal write clamps.
  const KestraneMixParams p = record({{"mixStrength", 0}, {"hiComp", 0}});
  EXPECT_NEAR(enginePixel(p, 1800, 100, 3.0f, 3.0f, 3.0f)[0], 1.2f, 1e-6f);
  EXPECT_NEAR(enginePixel(p, 1800, 100, -0.5f, -0.5f, -0.5f)[0], -0.2f, 1e-6f);
  EXPECT_NEAR(enginePixel(p, 1535 + 20, 134, 3.0f, 3.0f, 3.0f)[0], 1.2f, 1e-6f);
  EXPECT_EQ(enginePixel(p, 100, 500, 3.0f, 3.0f, 3.0f)[0], 1.0f);
  EXPECT_EQ(enginePixel(p, 100, 500, -0.5f, -0.5f, -0.5f)[0], 0.0f);
}

// ---- Back-ends ----------------------------------------------------------------------

TEST(MixBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1280, 720);
  const Settings variants[] = {
      {},
      {{"engine", 0}, {"mixStrength", 1}, {"targetDensity", 0.7}, {"targetHue", 1.2}, {"gamut", 2}},
      {{"engine", 1}, {"mixStrength", 0.8}, {"targetDensity", 1}, {"targetSat", 1}, {"gamut", 3}, {"hiComp", 0}},
      {{"engine", 2}, {"mixStrength", 1}, {"targetDensity", 0.5}, {"targetHue", 4.4}, {"inertia", 1}, {"gamut", 4},
       {"hudSize", 1.5}},
      {{"engine", 3}, {"mixStrength", 0.6}, {"targetSat", 0}, {"shadowGate", 0.3}, {"highlightGate", 0.6},
       {"gateSmoothness", 0.1}, {"gamut", 1}},
      {{"engine", 4}, {"mixStrength", 1}, {"targetDensity", 1}, {"targetHue", 5.9}, {"inertia", 0}, {"hudSize", 0.5}},
      {{"engine", 9}, {"mixStrength", 0.4}, {"gamut", 7}, {"targetHue", 0.3}},
  };
  // HUD line edges are threshold tests on computed heights and angles: a last-bit
  // difference may flip a pixel between line and background there.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, variants, "hudOnOff",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol, 8);
}

// Engines outside 0 to 4 render as Full Dye Stain, bit for bit.
TEST(MixBackends, AnUnknownEngineRendersAsFullDyeStain) {
  const khost::Image chart = khost::makeChart(400, 200);
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    const Settings base{{"mixStrength", 1}, {"targetDensity", 0.6}, {"hudOnOff", 0}};
    for (int engine : {9, -1}) {
      Settings four = base, other = base;
      four.push_back({"engine", 4});
      other.push_back({"engine", engine});
      const ktest::RenderResult a = harness().render(chart, four, b);
      const ktest::RenderResult c = harness().render(chart, other, b);
      ASSERT_EQ(a.status, kOfxStatOK);
      ASSERT_EQ(c.status, kOfxStatOK);
      EXPECT_EQ(ktest::compare(a.output, c.output).maxAbs, 0.0) << engine;
    }
  }
}

TEST(MixBackends, ABrokenProgramIsReportedWithTheMixMessages) {
  ktest::expectBrokenProgramReported("Mix", "Mix");
}

TEST(MixBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestraneMixKernelBuffers", "KestraneMixKernelFunc");
}

}  // namespace
