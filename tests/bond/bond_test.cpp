// Bond end to end through the stand-in host: description, record, identity, engine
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
#include "KestraneBondEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: one text, one order of operations,
// no contraction; only the math libraries' last bits (pow, exp) differ.
const double kParityTol = 2e-5;

KTEST_HARNESS("Bond")

// The record the bundle would fill from these settings over the page defaults.
KestraneBondParams record(const Settings& s, int width = 1, int height = 1) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(BOND_PARAMS, KestraneBondParams);
  return ktest::recordFrom<KestraneBondParams>(fields, s, width, height, [](KestraneBondParams& p) {
    p.bondHue = 0; p.bondSaturation = 0; p.bondLuminance = 0.5f; p.bondMode = 1; p.bondStrength = 0.5f;
    p.bondRange = 0.5f; p.zAxisBias = 0; p.shadowRolloff = 0.1f; p.masterMix = 1; p.hudSize = 1; p.hudOnOff = 1;
  });
}

std::vector<float> enginePixel(const KestraneBondParams& p, int x, int y, float r, float g, float b,
                               float a = 1.0f) {
  return ktest::transformPixel<std::vector<float>>(kestrane_bond_transform, p, x, y, r, g, b, a);
}

// ---- Description -------------------------------------------------------------------

TEST(BondDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      ktest::doubleParam("bondHue", "1. Bond Hue", "Bond Hue", 0, 0, 1, "Nucleus hue (0-1)"),
      ktest::doubleParam("bondSaturation", "2. Bond Saturation", "Bond Saturation", 0, 0, 1,
                         "Nucleus saturation (0-1)"),
      ktest::doubleParam("bondLuminance", "3. Bond Luminance", "Bond Luminance", 0.5, 0, 1, "Nucleus luminance (0-1)"),
      {"bondMode", C, "Bond Mode", "", "", 1, 0, 0,
       {"Ionic (Density)", "Covalent (Harmonic)", "Metallic (Radiance)"}},
      ktest::doubleParam("bondStrength", "4. Bond Strength", "Bond Strength", 0.5, 0, 1, "Blend intensity"),
      ktest::doubleParam("bondRange", "5. Bond Range", "Bond Range", 0.5, 0.1, 1, "Z-mask spread"),
      ktest::doubleParam("zAxisBias", "6. Z-Axis Bias", "Z-Axis Bias", 0, -1, 1, "Shift z-mask exponent"),
      ktest::doubleParam("shadowRolloff", "7. Shadow Rolloff", "Shadow Rolloff", 0.1, 0, 1,
                         "Shadow protection threshold"),
      ktest::doubleParam("masterMix", "8. Master Mix", "Master Mix", 1, 0, 1, ""),
      {"hudOnOff", B, "Show HUD", "", "", 1},
      {"hudSize", D, "HUD Size", "", "", 1, 0.5, 1.5},
  };
  ktest::expectDescription(harness(),
                           {".bond", 1, 1, "Kestrane Bond",
                            "Durallix Bond v1.1.6 — Saturation Compression with Trinity Nucleus, 5% RGB-Width "
                            "Gamut Squeeze, and 3% Log-Shadow Toe."},
                           page);
}

TEST(BondDescription, RecordAndKernelArgumentOrder) {
  // The HUD size ahead of the HUD switch, unlike the page. Both kernels take p_Width,
  // p_Height, these eleven fields, p_Input and p_Output: 15 arguments.
  const std::vector<ktest::Field> fields = KTEST_FIELDS(BOND_PARAMS, KestraneBondParams);
  ktest::expectRecordFields(fields, {"float bondHue", "float bondSaturation", "float bondLuminance", "int bondMode",
                                     "float bondStrength", "float bondRange", "float zAxisBias",
                                     "float shadowRolloff", "float masterMix", "float hudSize", "int hudOnOff"});
  EXPECT_EQ(2 + fields.size() + 2, 15u);
  EXPECT_EQ(offsetof(KestraneBondParams, width), 44u);
  EXPECT_EQ(offsetof(KestraneBondParams, height), 48u);
  EXPECT_EQ(sizeof(KestraneBondParams), 52u);
}

TEST(BondDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(), {
                     {{{"bondStrength", 0}, {"hudOnOff", 0}}, true},
                     {{{"masterMix", 0}, {"hudOnOff", 0}}, true},
                     // Nothing else is consulted.
                     {{{"bondStrength", 0}, {"masterMix", 0.4}, {"hudOnOff", 0}, {"bondMode", 0}, {"zAxisBias", 1}},
                      true},
                     {{{"bondStrength", 0}, {"hudOnOff", 1}}, false},
                     {{{"masterMix", 0}, {"hudOnOff", 1}}, false},
                     {{{"bondStrength", 0.01}, {"hudOnOff", 0}}, false},
                     {{{"hudOnOff", 0}}, false},
                     {{}, false},
                 });
}

// The identity answer skips pixels that a render at the same settings would change:
// the width squeeze, the toe and the knee act at strength 0.
const ktest::PixelCase kSkippedByIdentity[] = {
    {"the width squeeze", {1.0f, 0.05f, 0.02f}, {}, {0.9761574f, 0.0571778f, 0.0281857f}},
    {"the toe", {0.01f, 0.02f, 0.0f}, {}, {0.0133333f, 0.0208333f, 0.0075000f}},
    {"the knee, and above 1.02 the clip", {0.99f, 1.5f, 0.98f}, {}, {0.9887500f, 1.0f, 0.9800000f}},
};

TEST(BondDescription, IdentitySettingsStillChangePixelsWhenRendered) {
  ktest::expectIdentitySkipsChanges(harness(), kSkippedByIdentity, 3e-7, {{"bondStrength", 0}, {"hudOnOff", 0}});
}

// ---- Engine values, worked out from the formulas in double precision --------------

const ktest::PixelCase kPixelCases[] = {
#include "bond_cases.inc"
};

TEST(BondEngine, PixelTableOnEveryBackend) {
  ktest::expectPixelTableOnEveryBackend(harness(), kPixelCases, kPixelTol, {{"hudOnOff", 0}},
                                        [](const Settings& s) { return record(s); });
}

// Ionic at white with a zone exponent of 0 takes pow(0, 0), which must be 1 on every
// back-end and in every CPU path: the pixel takes the nucleus colour (0, 0.5, 0.5),
// its red toed up to 0.0075.
TEST(BondEngine, PowZeroToTheZeroIsOneEverywhere) {
  const Settings s{{"bondMode", 0}, {"bondRange", 1}, {"zAxisBias", -1}, {"bondHue", 0.5}, {"bondSaturation", 1},
                   {"bondStrength", 1}, {"hudOnOff", 0}};
  khost::Image white(OfxRectI{0, 0, 64, 2});
  white.fill(1.0f, 1.0f, 1.0f, 1.0f);
  const KestraneBondParams p = record(s, 64, 2);
  std::vector<khost::Image> outputs{harness().render(white, s, Backend::OpenCL).output,
                                    ktest::runEmulatedCuda(white, &p)};
  for (const std::string& path : ktest::runnableCpuPaths()) {
    ktest::CpuPathScope scope(path);
    outputs.push_back(harness().render(white, s, Backend::CPU).output);
  }
  for (const khost::Image& o : outputs)
    for (int x = 0; x < 64; ++x) {
      EXPECT_NEAR(o.at(x, 1)[0], 0.0075f, 1e-6f) << x;
      EXPECT_NEAR(o.at(x, 1)[1], 0.5f, 1e-6f) << x;
      EXPECT_NEAR(o.at(x, 1)[2], 0.5f, 1e-6f) << x;
    }
}

// Master mix 0 with the HUD on renders: outside the HUD the source floored at 0, and
// values above 1 kept.
TEST(BondEngine, MasterMixZeroWritesTheSourceFlooredAtZero) {
  const Settings s{{"masterMix", 0}, {"bondStrength", 1}, {"bondSaturation", 1}};
  ASSERT_FALSE(harness().isIdentity(s));
  const khost::Image chart = khost::makeChart(1100, 400);
  const ktest::RenderResult r = harness().render(chart, s);
  ASSERT_EQ(r.status, kOfxStatOK);
  long hud = 0, above = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 1100; ++x) {
      const float* in = chart.at(x, y);
      const float* o = r.output.at(x, y);
      bool same = true;
      for (int c = 0; c < 3; ++c) {
        same = same && o[c] == std::max(in[c], 0.0f);
        above += o[c] > 1.0f;
      }
      if (!same) {
        ++hud;
        // Only the HUD differs: at 1100 wide its rows are 33 to 33 + 85.
        EXPECT_TRUE(y >= 33 && y <= 118) << x << "," << y;
      }
    }
  EXPECT_GT(hud, 1000);
  EXPECT_GT(above, 0);
}

// ---- HUD ----------------------------------------------------------------------------

// Where the HUD changes a flat 0.45 grey frame, relative to the output's origin, rows
// counted upward. Grey 0.45 passes the default engine unchanged, and no HUD colour
// here equals it (curve 1, marker 0.315, dimmed 0.135, a grey nucleus 0.5).
ktest::Box hudBox(OfxRectI bounds, const Settings& s, Backend backend = Backend::CPU) {
  return ktest::hudRenders(harness(), "hudOnOff", bounds, s, backend, 0.45f).box();
}

TEST(BondHud, GeometryAtTheThresholdWidthsAndSizes) {
  // Boxes from the swatch's left column to the box's right column, rows mg - 1 to mg - 1 + sz.
  const std::vector<ktest::HudBoxCase> cases{
      // 1001: b_sc 0.52135, box 78, margin 31, swatch 20: box 892-970, swatch 862-882.
      {{0, 0, 1001, 300}, 1.0, Backend::CPU, {862, 30, 970, 108}},
      {{0, 0, 1001, 300}, 1.0, Backend::OpenCL, {862, 30, 970, 108}},
      // 1920: box columns 1710-1860, swatch 1660-1700, rows 59 to 209.
      {{0, 0, 1920, 400}, 1.0, Backend::CPU, {1660, 59, 1860, 209}},
      {{0, 0, 1920, 400}, 1.0, Backend::OpenCL, {1660, 59, 1860, 209}},
      // HUD size 1.5: box 225, swatch 60, the margin stays 60.
      {{0, 0, 1920, 400}, 1.5, Backend::CPU, {1565, 59, 1860, 284}},
      {{0, 0, 1920, 400}, 1.5, Backend::OpenCL, {1565, 59, 1860, 284}},
  };
  ktest::expectHudBoxes(harness(), "hudOnOff", "hudSize", cases, 0.45f);
  EXPECT_TRUE(hudBox(OfxRectI{0, 0, 1000, 300}, {}).empty());
  EXPECT_TRUE(hudBox(OfxRectI{0, 0, 1000, 300}, {}, Backend::OpenCL).empty());
}

TEST(BondHud, FollowsTheOutputOriginWhenBoundsDoNotStartAtZero) {
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    const ktest::Box box = hudBox(OfxRectI{-300, 200, 1620, 600}, {}, b);
    ktest::expectBox(box, {1660, 59, 1860, 209});
  }
}

// At 1920 x 1080, HUD size 1: nx = (x - 1710) / 150, ny = (y - 59) / 150 with y counted
// upward; swatch columns 1660-1700, rows 59-99.
TEST(BondHud, CurveMarkerDimmedResultAndSwatch) {
  struct Case {
    const char* name;
    Settings s;
    int x, y;
    float in;  // grey source
    float r, g, b;
  } cases[] = {
      {"covalent bell's top at nx 0.62", {}, 1803, 209, 0.45f, 1, 1, 1},
      {"covalent cut to 0 at nx 0 by the roll-off", {}, 1710, 61, 0.45f, 1, 1, 1},
      {"above it, the dimmed result", {}, 1710, 62, 0.45f, 0.135f, 0.135f, 0.135f},
      // Ionic at spread 0.5: (1 - nx)^2, 0.25 at nx 0.5: rows 95 to 98.
      {"ionic curve at nx 0.5", {{"bondMode", 0}}, 1785, 96, 0.45f, 1, 1, 1},
      {"ionic: just below the line", {{"bondMode", 0}, {"masterMix", 0}}, 1785, 94, 0.45f, 0.135f, 0.135f, 0.135f},
      {"metallic curve at nx 0.5", {{"bondMode", 2}}, 1785, 98, 0.45f, 1, 1, 1},
      // Ionic with exponent 0: pow(0, 0) = 1 puts the curve's right end at the top.
      {"pow(0, 0) at nx 1", {{"bondMode", 0}, {"bondRange", 1}, {"zAxisBias", -1}}, 1860, 209, 0.45f, 1, 1, 1},
      {"not at the bottom", {{"bondMode", 0}, {"bondRange", 1}, {"zAxisBias", -1}, {"masterMix", 0}}, 1860, 59, 0.45f, 0.135f,
       0.135f, 0.135f},
      // The pixel's own luma 0.45 at nx 67/150 = 0.4467: the result times 0.7.
      {"luma marker", {}, 1777, 100, 0.45f, 0.315f, 0.315f, 0.315f},
      {"no marker at nx 0.46", {}, 1779, 100, 0.45f, 0.135f, 0.135f, 0.135f},
      {"dimmed values are not floored", {{"masterMix", 0}}, 1840, 100, -0.5f, -0.15f, -0.15f, -0.15f},
      {"dimmed values are not clamped", {{"masterMix", 0}}, 1840, 100, 3.0f, 0.9f, 0.9f, 0.9f},
      {"swatch: the nucleus colour", {{"bondSaturation", 1}, {"bondLuminance", 1}, {"bondHue", 0.6}}, 1680, 80,
       0.45f, 0, 0.4f, 1},
      {"swatch corner", {{"bondSaturation", 1}, {"bondLuminance", 1}}, 1660, 59, 0.45f, 1, 0, 0},
      {"swatch corner", {{"bondSaturation", 1}, {"bondLuminance", 1}}, 1700, 99, 0.45f, 1, 0, 0},
      {"right of the swatch", {{"bondSaturation", 1}, {"bondLuminance", 1}, {"masterMix", 0}}, 1701, 80, 0.45f, 0.45f, 0.45f,
       0.45f},
      {"above the swatch", {{"bondSaturation", 1}, {"bondLuminance", 1}, {"masterMix", 0}}, 1680, 100, 0.45f, 0.45f, 0.45f, 0.45f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> o = enginePixel(record(c.s, 1920, 1080), c.x, c.y, c.in, c.in, c.in, 0.3f);
    EXPECT_NEAR(o[0], c.r, 1e-6f);
    EXPECT_NEAR(o[1], c.g, 1e-6f);
    EXPECT_NEAR(o[2], c.b, 1e-6f);
    EXPECT_EQ(o[3], 0.3f);
  }
}

// ---- Back-ends ----------------------------------------------------------------------

TEST(BondBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1100, 620);
  const Settings variants[] = {
      {},
      {{"bondMode", 0}, {"bondHue", 0.55}, {"bondSaturation", 0.8}, {"bondLuminance", 0.6}, {"bondStrength", 1},
       {"bondRange", 0.8}, {"zAxisBias", -0.3}, {"shadowRolloff", 0.3}, {"masterMix", 0.8}},
      {{"bondMode", 1}, {"bondHue", 0.08}, {"bondSaturation", 0.9}, {"bondLuminance", 0.7}, {"bondStrength", 1},
       {"bondRange", 0.1}, {"hudSize", 1.5}},
      {{"bondMode", 2}, {"bondHue", 0.12}, {"bondSaturation", 0.6}, {"bondLuminance", 0.9}, {"bondStrength", 0.7},
       {"bondRange", 1}, {"zAxisBias", 1}, {"shadowRolloff", 0}, {"hudSize", 0.5}},
      {{"bondMode", 0}, {"bondRange", 1}, {"zAxisBias", -1}, {"bondSaturation", 1}, {"bondStrength", 1}},
  };
  // HUD line edges are threshold tests on computed curve heights: a last-bit
  // difference may flip a pixel between line and background there, a handful at most.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, variants, "hudOnOff",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol, 8);
}

TEST(BondBackends, CudaLaunchCoversTheImageInBlocksOf16) {
  const KestraneBondParams p = record({{"bondStrength", 1}}, 17, 3);
  ktest::expectCudaLaunchCoversTheImage(&p);
}

TEST(BondBackends, ABrokenProgramIsReportedWithTheBondMessages) {
  ktest::expectBrokenProgramReported("Bond", "Bond");
}

TEST(BondBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestraneBondKernelBuffers", "KestraneBondKernelFunc");
}

}  // namespace
