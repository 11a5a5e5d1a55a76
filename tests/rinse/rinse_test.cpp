// Rinse end to end through the stand-in host: description, record, identity, engine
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
#include "KestraneRinseEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: the same text, the same order of
// operations, no contraction; only the math libraries' last bits may differ.
const double kParityTol = 2e-5;

KTEST_HARNESS("Rinse")

// The record the bundle fills from these settings (page defaults for the rest).
KestraneRinseParams record(const Settings& s, int width, int height) {
  // Page identifier -> record field.
  static const ktest::FieldOf fieldOf = ktest::renamed({
      {"engine", "p_Engine"},         {"gamut", "p_Gamut"},         {"targetHue", "p_H"},
      {"extractStrength", "p_Push"},  {"inertia", "p_Inertia"},     {"densityComp", "p_LumaComp"},
      {"shadowGate", "p_ST"},         {"highlightGate", "p_HT"},    {"gateSmoothness", "p_SM"},
      {"hudSize", "p_HUDSz"},         {"hudOnOff", "p_VizHUD"},
  });
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(RINSE_PARAMS, KestraneRinseParams);
  return ktest::recordFrom<KestraneRinseParams>(fields, s, width, height, [](KestraneRinseParams& p) {
    p.p_Engine = 1; p.p_Gamut = 0; p.p_H = 3; p.p_Push = 0; p.p_Inertia = 0.4f; p.p_LumaComp = 0.5f;
    p.p_ST = 0; p.p_HT = 1; p.p_SM = 0.5f; p.p_HUDSz = 1; p.p_VizHUD = 1;
  }, fieldOf);
}

std::vector<float> engineAt(const KestraneRinseParams& p, int x, int y, float r, float g, float b, float a = 1.0f) {
  return ktest::transformPixel<std::vector<float>>(kestrane_rinse_transform, p, x, y, r, g, b, a);
}

// ---- Description ---------------------------------------------------------------

TEST(RinseDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"engine", C, "Processing Engine", "", "", 1, 0, 0, {"Engine 1 Organic Pigment", "Engine 2 Subtractive Dye"}},
      {"gamut", C, "Color Space", "", "", 0, 0, 0,
       {"Rec.709/sRGB", "Rec.2020", "DaVinci Wide Gamut", "ARRI LogC3", "ARRI LogC4"}},
      {"targetHue", D, "1. Extraction Target", "Extraction Target", "Extraction Target", 3, 0, 6},
      {"extractStrength", D, "2. Extraction Strength", "Extraction Strength", "Extraction Strength", 0, 0, 2},
      {"inertia", D, "3. Dye Inertia", "Dye Inertia", "Dye Inertia", 0.4, 0, 1},
      {"densityComp", D, "4. Density Compensation", "Density Compensation", "Density Compensation", 0.5, 0, 1},
      {"shadowGate", D, "5. Shadow Gate", "Shadow Gate", "Shadow Gate", 0, 0, 1},
      {"highlightGate", D, "6. Highlight Gate", "Highlight Gate", "Highlight Gate", 1, 0, 1},
      {"gateSmoothness", D, "7. Gate Softness", "Gate Softness", "Gate Softness", 0.5, 0.1, 1},
      {"hudOnOff", B, "Show HUD", "", "", 1},
      {"hudSize", D, "HUD Size", "", "", 1, 1, 1.5},
  };
  ktest::expectDescription(harness(),
                           {".rinse", 13, 0, "Kestrane Rinse",
                            "Durallix Rinse v13.0 — dual-engine dye extraction (Organic Pigment / Subtractive Dye) "
                            "with Beer-Lambert ink model, Trinity luma, and dynamic wash HUD."},
                           page);
}

TEST(RinseDescription, RecordAndKernelArgumentsPutTheHudSizeBeforeTheSwitch) {
  ktest::expectRecordFields(KTEST_FIELDS(RINSE_PARAMS, KestraneRinseParams),
                            {"int p_Engine", "int p_Gamut", "float p_H", "float p_Push", "float p_Inertia",
                             "float p_LumaComp", "float p_ST", "float p_HT", "float p_SM", "float p_HUDSz",
                             "int p_VizHUD"});
  EXPECT_EQ(offsetof(KestraneRinseParams, width), 44u);
  EXPECT_EQ(offsetof(KestraneRinseParams, height), 48u);
  EXPECT_EQ(sizeof(KestraneRinseParams), 52u);
}

TEST(RinseDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(), {
                     {{}, false},  // a new instance: strength 0, HUD on
                     {{{"extractStrength", 0}, {"hudOnOff", 0}}, true},
                     // The cushion, the floor and every other setting are ignored.
                     {{{"extractStrength", 0}, {"hudOnOff", 0}, {"engine", 0}, {"gamut", 4}, {"densityComp", 1},
                       {"shadowGate", 0.7}, {"highlightGate", 0.2}, {"targetHue", 5}, {"hudSize", 1.5}},
                      true},
                     {{{"extractStrength", 0.01}, {"hudOnOff", 0}}, false},
                     {{{"extractStrength", 2}, {"hudOnOff", 1}}, false},
                 });
}

// ---- Engine values -----------------------------------------------------------------

// Worked out from the formulas in double precision (rinse_expected.py).
const ktest::PixelCase kPixelCases[] = {
#include "rinse_cases.inc"
};

// One-pixel frames are far below the HUD width; the default HUD switch only makes the
// host render.
TEST(RinseEngine, PixelTableOnEveryBackend) {
  ktest::expectPixelTableOnEveryBackend(harness(), kPixelCases, kPixelTol, {},
                                        [](const Settings& s) { return record(s, 1, 1); });
}

// A new instance (engine 2, strength 0) and engine 1 at strength 0 change colours only
// through the highlight cushion and the floor (and engine 1's 1/(1 + 1e-6)).
TEST(RinseEngine, StrengthZeroChangesOnlyThroughTheCushionAndTheFloor) {
  const khost::Image chart = khost::makeChart(640, 360);
  for (int engine = 0; engine < 2; ++engine) {
    SCOPED_TRACE("engine " + std::to_string(engine));
    const ktest::RenderResult r = harness().render(chart, {{"engine", engine}});
    ASSERT_EQ(r.status, kOfxStatOK);
    long checked = 0;
    for (size_t i = 0; i < chart.pixels.size(); i += 4) {
      const float* s = &chart.pixels[i];
      if (!(s[0] >= 0 && s[0] <= 0.96f && s[1] >= 0 && s[1] <= 0.96f && s[2] >= 0 && s[2] <= 0.96f)) continue;
      // Engine 2 round-trips through 2^x and log2: channels below 2^-17 in linear light
      // are held at the floor of 0.00001.
      if (engine == 1 && std::min({s[0], s[1], s[2]}) < 0.0f) continue;
      ++checked;
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(r.output.pixels[i + c], s[c], 2e-6f) << "pixel " << i / 4;
      ASSERT_EQ(r.output.pixels[i + 3], s[3]);
    }
    EXPECT_GT(checked, 1000);
  }
}

// Engine 1's divisor 1 + d_gain (1 - n_lum) + 1e-6 reaches 0 at n_lum = 1.278 (push 2,
// compensation 1) and turns negative beyond: held at 1e-6, bright pixels stay bright
// on every back-end instead of turning black, infinite or NaN.
TEST(RinseEngine, EngineOneStaysBrightPastThePole) {
  khost::Image ramp(OfxRectI{0, 0, 3001, 1});
  for (int x = 0; x < 3001; ++x) {
    const float v = 1.0f + 0.001f * static_cast<float>(x);
    float* p = ramp.at(x, 0);
    p[0] = v * 1.05f; p[1] = v; p[2] = v * 0.9f; p[3] = 1.0f;
  }
  for (int gamut : {0, 1})
    for (Backend backend : {Backend::CPU, Backend::OpenCL}) {
      SCOPED_TRACE("gamut " + std::to_string(gamut) + (backend == Backend::OpenCL ? " OpenCL" : " CPU"));
      const Settings s{{"engine", 0}, {"gamut", gamut}, {"extractStrength", 2}, {"densityComp", 1},
                       {"gateSmoothness", 1}, {"hudOnOff", 0}};
      const ktest::RenderResult r = harness().render(ramp, s, backend);
      ASSERT_EQ(r.status, kOfxStatOK);
      const KestraneRinseParams rec = record(s, 3001, 1);
      const khost::Image cuda = ktest::runEmulatedCuda(ramp, &rec);
      for (size_t i = 0; i < r.output.pixels.size(); ++i) {
        if (i % 4 == 3) continue;
        ASSERT_TRUE(std::isfinite(r.output.pixels[i]) && r.output.pixels[i] >= 0.9f)
            << "pixel " << i / 4 << " channel " << i % 4 << ": " << r.output.pixels[i];
        ASSERT_NEAR(cuda.pixels[i], r.output.pixels[i], kParityTol) << "pixel " << i / 4;
      }
    }
}

// Engine 2's 2^(c l_base - l_off) is held at 2^126 (code value 10.5, 9.79 in LogC4):
// above it the luma ratio was inf / inf. And a channel rebalanced past the largest
// float is held there rather than turning into NaN. Bright code values then cushion
// toward 1, on every back-end.
TEST(RinseEngine, EngineTwoStaysFiniteForHugeCodeValues) {
  khost::Image ramp(OfxRectI{0, 0, 2001, 1});
  for (int x = 0; x < 2001; ++x) {
    const float v = 2.0f + 0.01f * static_cast<float>(x);  // 2 to 22
    float* p = ramp.at(x, 0);
    p[0] = v; p[1] = v; p[2] = v; p[3] = 1.0f;
  }
  for (int gamut : {2, 3, 4})
    for (double hue : {3.0, 5.0, 1.0})
      for (Backend backend : {Backend::CPU, Backend::OpenCL}) {
        SCOPED_TRACE("gamut " + std::to_string(gamut) + " hue " + std::to_string(hue) +
                     (backend == Backend::OpenCL ? " OpenCL" : " CPU"));
        // Log spaces clamp the normalised luma to 1, where the gate is half open.
        const Settings s{{"gamut", gamut}, {"targetHue", hue}, {"extractStrength", 2}, {"inertia", 0},
                         {"gateSmoothness", 1}, {"hudOnOff", 0}};
        const ktest::RenderResult r = harness().render(ramp, s, backend);
        ASSERT_EQ(r.status, kOfxStatOK);
        const KestraneRinseParams rec = record(s, 2001, 1);
        const khost::Image cuda = ktest::runEmulatedCuda(ramp, &rec);
        for (size_t i = 0; i < r.output.pixels.size(); ++i) {
          if (i % 4 == 3) continue;
          const float v = ramp.pixels[i];
          // Half way between the source and a cushioned result of at least 0.9.
          ASSERT_TRUE(std::isfinite(r.output.pixels[i]) && r.output.pixels[i] >= 0.5f * (v + 0.9f) - 1e-4f)
              << "source " << v << " channel " << i % 4 << ": " << r.output.pixels[i];
          ASSERT_NEAR(cuda.pixels[i], r.output.pixels[i], kParityTol * std::max(1.0f, v)) << "source " << v;
        }
      }
}

// Past the hold a brighter red changes nothing in green and blue: their outputs stay
// those of the first red code value held at 2^126.
TEST(RinseEngine, EngineTwoHoldsTheLinearLightOfHugeCodeValues) {
  for (int gamut : {0, 3, 4})
    for (double hue : {3.0, 5.0}) {
      SCOPED_TRACE("gamut " + std::to_string(gamut) + " hue " + std::to_string(hue));
      const KestraneRinseParams p = record({{"gamut", gamut}, {"targetHue", hue}, {"extractStrength", 1.5},
                                            {"gateSmoothness", 1}, {"hudOnOff", 0}},
                                           1, 1);
      const float held = gamut == 4 ? 137.0f / 14.0f : 136.5f / 13.0f;
      const std::vector<float> at = engineAt(p, 0, 0, held, 0.5f, 0.3f);
      for (float v : {held * 1.001f, 11.0f, 12.0f, 20.0f, 1e6f, 3e38f}) {
        const std::vector<float> o = engineAt(p, 0, 0, v, 0.5f, 0.3f);
        EXPECT_TRUE(std::isfinite(o[0])) << v;
        EXPECT_EQ(o[1], at[1]) << v;
        EXPECT_EQ(o[2], at[2]) << v;
      }
    }
}

// Non-finite and extreme sources: outputs never negative; finite sources stay finite.
TEST(RinseEngine, HostileInputs) {
  const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 1e-42f, -0.0f, 3e38f};
  for (int engine = 0; engine < 2; ++engine)
    for (int gamut : {0, 2, 4})
      for (float v : bad) {
        const KestraneRinseParams p =
            record({{"engine", engine}, {"gamut", gamut}, {"extractStrength", 2}, {"densityComp", 1},
                    {"gateSmoothness", 1}, {"hudOnOff", 0}},
                   1, 1);
        const std::vector<float> o = engineAt(p, 0, 0, v, 0.5f, 0.25f);
        for (int i = 0; i < 3; ++i) {
          EXPECT_FALSE(o[i] < 0.0f) << "engine " << engine << " in " << v << " out " << o[i];
          if (std::isfinite(v)) {
            EXPECT_TRUE(std::isfinite(o[i])) << "engine " << engine << " gamut " << gamut << " in " << v;
          }
        }
      }
}

// ---- HUD -------------------------------------------------------------------------

TEST(RinseHud, GeometryAtTheThresholdWidthsAndSizes) {
  const std::vector<ktest::HudBoxCase> cases{
      // 800: no HUD.
      {{0, 0, 800, 300}, 1, Backend::CPU, {}},
      // 801: radius 33, margin 25, box 104 x 66 from column 672; compass centre 614.
      {{0, 0, 801, 200}, 1, Backend::CPU, {581, 24, 776, 90}},
      // 1920: box 1610..1860, rows 59..219; compass centre (1470, 139), ring out to 81.
      {{0, 0, 1920, 1080}, 1, Backend::CPU, {1389, 58, 1860, 220}},
      {{0, 0, 1920, 1080}, 1, Backend::OpenCL, {1389, 58, 1860, 220}},
      // Size 1.5: radius 120, box 375 x 240; the margin and gap stay 60.
      {{0, 0, 1920, 1080}, 1.5, Backend::CPU, {1184, 58, 1860, 300}},
      {{-300, 200, 1620, 1280}, 1, Backend::CPU, {1389, 58, 1860, 220}},
      {{-300, 200, 1620, 1280}, 1, Backend::OpenCL, {1389, 58, 1860, 220}},
  };
  ktest::expectHudBoxes(harness(), "hudOnOff", "hudSize", cases);
}

// 1920 x 1080 at size 1: compass centre column 1470, row 139, radius 80; the gate box
// spans columns 1610..1860 and rows 59 (ny 0) to 219 (ny 1).
TEST(RinseHud, CompassDotWashLineAndGateBox) {
  struct Case {
    const char* what;
    double push, hue;
    int x, y;
    enum { Grey4, White, Wash, Dim, Grey8, Normal } kind;
  } cases[] = {
      {"ring on the rim", 1, 3, 1550, 139, Case::Grey4},
      {"ring just outside", 1, 3, 1551, 139, Case::Grey4},
      {"past the ring", 1, 3, 1552, 139, Case::Normal},
      // Hue 3 (red): the dot is up and to the left, at (-40, -69.3) with rows downward.
      {"target dot", 1, 3, 1432, 205, Case::White},
      {"target dot is under the ring on the rim", 1, 3, 1430, 208, Case::Grey4},
      // Hue 5 (blue): straight to the right.
      {"blue target dot", 1, 5, 1546, 139, Case::White},
      // The wash line runs through the whole diameter, across the centre.
      {"wash line opposite the dot", 1, 3, 1490, 104, Case::Wash},
      {"wash line on the dot's side", 1, 3, 1450, 174, Case::Wash},
      {"off the wash line", 1, 3, 1510, 139, Case::Dim},
      {"no wash line at push 0.02", 0.02, 3, 1490, 104, Case::Dim},
      {"wash line at push 0.03", 0.03, 3, 1490, 104, Case::Wash},
      {"wash line at push 2", 2, 3, 1490, 104, Case::Wash},
      // Default gates: 0.5 at nx 0, 1 at nx 0.5.
      {"gate curve at nx 0", 1, 3, 1610, 139, Case::Grey8},
      {"gate curve at nx 0.5", 1, 3, 1735, 219, Case::Grey8},
      {"gate curve one row down", 1, 3, 1735, 218, Case::Grey8},
      {"below the gate curve", 1, 3, 1735, 216, Case::Dim},
      {"box corner", 1, 3, 1860, 59, Case::Dim},
      {"right of the box", 1, 3, 1861, 59, Case::Normal},
  };
  const float src = 0.45f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const KestraneRinseParams p = record({{"extractStrength", c.push}, {"targetHue", c.hue}}, 1920, 1080);
    const std::vector<float> o = engineAt(p, 0, 0, src, src, src * 0.8f, 0.375f);  // the normal output
    const std::vector<float> h = engineAt(p, c.x, c.y, src, src, src * 0.8f, 0.375f);
    EXPECT_EQ(h[3], 0.375f);
    const float blend = 0.9f * std::min(static_cast<float>(c.push) / 2.0f, 1.0f);
    for (int i = 0; i < 3; ++i) {
      float want = 0;
      switch (c.kind) {
        case Case::Grey4: want = 0.4f; break;
        case Case::White: want = 1.0f; break;
        case Case::Wash: want = o[i] * 0.4f * (1.0f - blend) + 0.95f * blend; break;
        case Case::Dim: want = o[i] * 0.4f; break;
        case Case::Grey8: want = 0.8f; break;
        case Case::Normal: want = o[i]; break;
      }
      EXPECT_NEAR(h[i], want, 1e-6f) << "channel " << i;
    }
  }
  // At push 2 a wash pixel is o * 0.04 + 0.855.
  const KestraneRinseParams p2 = record({{"extractStrength", 2}}, 1920, 1080);
  const std::vector<float> o = engineAt(p2, 0, 0, src, src, src, 1.0f);
  EXPECT_NEAR(engineAt(p2, 1490, 104, src, src, src)[0], o[0] * 0.04f + 0.855f, 1e-6f);
}

// ---- Back-ends ------------------------------------------------------------------------

TEST(RinseBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1100, 620);
  const Settings variants[] = {
      {{"gamut", 0}, {"targetHue", 3.4}, {"extractStrength", 1.6}, {"inertia", 0.7}, {"densityComp", 0.8},
       {"shadowGate", 0.1}, {"highlightGate", 0.9}, {"gateSmoothness", 0.4}, {"hudSize", 1.3}},
      {{"gamut", 4}, {"targetHue", 0.7}, {"extractStrength", 2}, {"inertia", 0.2}, {"densityComp", 1},
       {"gateSmoothness", 1}, {"hudSize", 1}},
      {{"gamut", 2}, {"targetHue", 5.2}, {"extractStrength", 0.6}, {"inertia", 1}, {"densityComp", 0},
       {"hudSize", 1.5}},
  };
  // Each variant on both engines.
  std::vector<Settings> cases;
  for (int engine = 0; engine < 2; ++engine)
    for (Settings s : variants) {
      s.push_back({"engine", engine});
      cases.push_back(s);
    }
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, cases, "hudOnOff",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol, 8);
}

TEST(RinseBackends, ABrokenProgramIsReportedAndKeepsFailing) { ktest::expectBrokenProgramReported("Rinse", "Rinse"); }

TEST(RinseBundle, ExportsOnlyTheEntryPointsAndCarriesTheKernels) {
  ktest::expectBundleContents(harness().bundle(), "KestraneRinseKernelBuffers", "KestraneRinseKernelFunc");
}

}  // namespace
