// Silver end to end through the stand-in host: description, record, identity, engine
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
#include "KestraneSilverEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: one text, one order of operations,
// no contraction; only the math libraries' last bits (pow, exp) differ.
const double kParityTol = 1e-5;

KTEST_HARNESS("Silver")

// The record the bundle would fill from these settings over the page defaults.
KestraneSilverParams record(const Settings& s, int width, int height) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(SILVER_PARAMS, KestraneSilverParams);
  return ktest::recordFrom<KestraneSilverParams>(fields, s, width, height, [](KestraneSilverParams& p) {
    p.gamut = 0; p.redWeight = 0.236f; p.greenWeight = 0.618f; p.blueWeight = 0.3f; p.crosstalk = 0.15f;
    p.punch = 0.1f; p.pivot = 0.382f; p.bias = 0; p.silverMode = 1; p.showHud = 1; p.hudSize = 1;
  });
}

std::vector<float> enginePixel(const KestraneSilverParams& p, int x, int y, float r, float g, float b,
                               float a = 1.0f) {
  return ktest::transformPixel<std::vector<float>>(kestrane_silver_transform, p, x, y, r, g, b, a);
}

// ---- Description -------------------------------------------------------------------

TEST(SilverDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"gamut", C, "Color Space", "", "", 0, 0, 0, {"Rec.709", "Rec.2020", "DWG", "LogC3", "LogC4"}},
      {"redWeight", D, "1. Red Layer Weight", "Red Layer Weight", "Red Layer Weight", 0.236, 0, 1},
      {"greenWeight", D, "2. Green Layer Weight", "Green Layer Weight", "Green Layer Weight", 0.618, 0, 1},
      {"blueWeight", D, "3. Blue Layer Weight", "Blue Layer Weight", "Blue Layer Weight", 0.3, 0, 1},
      {"crosstalk", D, "4. Dye Crosstalk", "Dye Crosstalk", "Dye Crosstalk", 0.15, 0, 1},
      {"punch", D, "5. Silver Punch", "Silver Punch", "Silver Punch", 0.1, 0, 1},
      {"pivot", D, "6. Silver Pivot", "Silver Pivot", "Silver Pivot", 0.382, 0, 1},
      {"bias", D, "7. Density Bias", "Density Bias", "Density Bias", 0, -0.5, 0.5},
      {"silverMode", B, "Enable Silver Mode", "", "", 1},
      {"showHud", B, "Show Spectral HUD", "", "", 1},
      {"hudSize", D, "HUD Scale", "", "", 1, 0.5, 2},
  };
  ktest::expectDescription(
      harness(),
      {".silver", 1, 0, "Kestrane Silver",
       "Silver v1.0 — AETHER subtractive density, volumetric punch, spectral layer summation with spectral HUD "
       "overlay."},
      page);
}

TEST(SilverDescription, RecordAndKernelArgumentsFollowThePageOrder) {
  ktest::expectRecordFields(KTEST_FIELDS(SILVER_PARAMS, KestraneSilverParams),
                            {"int gamut", "float redWeight", "float greenWeight", "float blueWeight",
                             "float crosstalk", "float punch", "float pivot", "float bias", "int silverMode",
                             "int showHud", "float hudSize"});
  EXPECT_EQ(offsetof(KestraneSilverParams, width), 44u);
  EXPECT_EQ(offsetof(KestraneSilverParams, height), 48u);
  EXPECT_EQ(sizeof(KestraneSilverParams), 52u);
}

TEST(SilverDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(harness(), {
                                            {{{"silverMode", 0}, {"showHud", 0}}, true},
                                            // No double parameter takes part.
                                            {{{"silverMode", 0}, {"showHud", 0}, {"punch", 1}, {"bias", 0.5},
                                              {"redWeight", 0}, {"gamut", 3}},
                                             true},
                                            {{}, false},
                                            {{{"silverMode", 1}, {"showHud", 0}}, false},
                                            {{{"silverMode", 0}, {"showHud", 1}}, false},
                                            // Silver mode on renders even at punch 0 and bias 0.
                                            {{{"showHud", 0}, {"punch", 0}, {"bias", 0}}, false},
                                        });
}

// With silver mode and the HUD off the host passes the source through, values outside
// [0, 1] included; a render at the same settings would clamp them.
TEST(SilverDescription, IdentityIgnoresTheClamp) {
  const Settings off{{"silverMode", 0}, {"showHud", 0}};
  ASSERT_TRUE(harness().isIdentity(off));
  const ktest::PixelCase cases[] = {
      {"above 1 and below 0", {1.4f, -0.2f, 0.5f}, {}, {1.0f, 0.0f, 0.5f}},
      {"far out", {7.0f, -3.0f, 1.0f}, {}, {1.0f, 0.0f, 1.0f}},
  };
  for (Backend b : {Backend::CPU, Backend::OpenCL}) ktest::expectPixelTable(harness(), cases, 0.0, off, b);
}

// ---- Engine values, worked out from the formulas in double precision --------------

const ktest::PixelCase kPixelCases[] = {
#include "silver_cases.inc"
};

TEST(SilverEngine, PixelTableOnEveryBackend) {
  ktest::expectPixelTableOnEveryBackend(harness(), kPixelCases, kPixelTol, {{"showHud", 0}},
                                        [](const Settings& s) { return record(s, 1, 1); });
}

// Punch 0, bias 0: a neutral v in [0, 1] comes out as v for any crosstalk and any
// weights summing to at least 0.001 (black as 1e-6), up to the knee above 0.97.
TEST(SilverEngine, NeutralsPassThroughAtPunchAndBiasZero) {
  const Settings weights[] = {
      {},
      {{"redWeight", 1}, {"greenWeight", 0}, {"blueWeight", 0}, {"crosstalk", 1}},
      {{"redWeight", 0.0005}, {"greenWeight", 0.0005}, {"blueWeight", 0}, {"crosstalk", 0.5}},
      {{"redWeight", 0.3}, {"greenWeight", 1}, {"blueWeight", 0.9}, {"crosstalk", 0}},
  };
  for (const Settings& w : weights) {
    Settings s = w;
    s.push_back({"punch", 0});
    s.push_back({"showHud", 0});
    const KestraneSilverParams p = record(s, 1, 1);
    for (float v : {0.0f, 0.05f, 0.3f, 0.5f, 0.9f, 0.97f}) {
      const float o = enginePixel(p, 0, 0, v, v, v)[0];
      EXPECT_NEAR(o, v == 0.0f ? 0.000001f : v, 2e-6f) << v;
    }
    EXPECT_NEAR(enginePixel(p, 0, 0, 1, 1, 1)[0], 0.97f + 0.03f * (0.03f / 0.03f) / 2.0f, 1e-5f);
  }
}

// The density bias exponent 1 + 1.618 bias: a positive bias lightens (smaller density),
// a negative one darkens, and 0 leaves the density as it is.
TEST(SilverEngine, DensityBiasBendsTheDensityOnly) {
  auto grey = [](double bias, float v) {
    return enginePixel(record({{"bias", bias}, {"punch", 0}, {"showHud", 0}}, 1, 1), 0, 0, v, v, v)[0];
  };
  for (float v : {0.2f, 0.5f, 0.8f}) {
    const float d = 1.0f - v;
    EXPECT_NEAR(grey(0.5, v), 1.0f - std::pow(d, 1.809f), 2e-6f) << v;
    EXPECT_NEAR(grey(-0.5, v), 1.0f - std::pow(d, 0.191f), 2e-6f) << v;
    EXPECT_NEAR(grey(0.0, v), v, 1e-6f) << v;
    EXPECT_GT(grey(0.5, v), v);
    EXPECT_LT(grey(-0.5, v), v);
  }
}

// ---- Faults mended -----------------------------------------------------------------

// The log pivot is read for DWG, LogC3 and LogC4 only; every other colour-space value
// (Rec.709, Rec.2020 and anything out of range) has none. The HUD's luma marker shows
// n_lum directly: at 1920 x 1080 the box spans columns 1540 to 1860, so the marker of
// n_lum stands where |(x - 1540) / 320 - n_lum| < 0.005.
TEST(SilverFaults, LogPivotOnlyForTheLogEncodings) {
  struct Case {
    int gamut;
    float px[3];
    int first, last;  // marker columns, worked out by hand
  } cases[] = {
      {0, {0.5f, 0.5f, 0.5f}, 1699, 1701},   // Rec.709: n_lum = L = 0.5
      {1, {0.5f, 0.5f, 0.5f}, 1699, 1701},   // Rec.2020: 0.5 as well
      {0, {0.7f, 0.3f, 0.6f}, 1669, 1671},   // Rec.709 luma 0.40670
      {1, {0.7f, 0.3f, 0.6f}, 1674, 1676},   // Rec.2020 luma 0.42287
      {5, {0.7f, 0.3f, 0.6f}, 1669, 1671},   // out of range: Rec.709 weights, no pivot
      {-1, {0.7f, 0.3f, 0.6f}, 1669, 1671},
      {2, {0.5f, 0.5f, 0.5f}, 1667, 1669},   // DWG: (0.5 - 0.168) / 0.832 = 0.39904
      {3, {0.5f, 0.5f, 0.5f}, 1660, 1662},   // LogC3: (0.5 - 0.1955) / 0.8045 = 0.37850
      {4, {0.5f, 0.5f, 0.5f}, 1673, 1675},   // LogC4: (0.5 - 0.14) / 0.86 = 0.41860
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("gamut " + std::to_string(c.gamut));
    // Punch 0 draws the diagonal; row 200 (ny 0.783) keeps it far from these columns.
    const KestraneSilverParams p = record({{"gamut", c.gamut}, {"punch", 0}}, 1920, 1080);
    int first = -1, last = -1;
    for (int x = 1540; x <= 1860; ++x)
      if (enginePixel(p, x, 200, c.px[0], c.px[1], c.px[2])[0] == 0.4f) {
        if (first < 0) first = x;
        last = x;
      }
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
  // Out-of-range values render exactly as Rec.709 on the CPU and the emulated kernel.
  const khost::Image chart = khost::makeChart(300, 120);
  const Settings s{{"punch", 1}, {"pivot", 0.6}, {"showHud", 0}};
  const KestraneSilverParams rec709 = record(s, 300, 120);
  for (int gamut : {5, -1, 1000}) {
    KestraneSilverParams p = rec709;
    p.gamut = gamut;
    const khost::Image a = ktest::runEngine(chart, [&](int x, int y, const float* in, float* out) {
      kestrane_silver_transform(x, y, in[0], in[1], in[2], in[3], &rec709, &out[0], &out[1], &out[2], &out[3]);
    });
    const khost::Image b = ktest::runEngine(chart, [&](int x, int y, const float* in, float* out) {
      kestrane_silver_transform(x, y, in[0], in[1], in[2], in[3], &p, &out[0], &out[1], &out[2], &out[3]);
    });
    EXPECT_EQ(ktest::compare(a, b).maxAbs, 0.0) << gamut;
    EXPECT_EQ(ktest::compare(a, ktest::runEmulatedCuda(chart, &p)).maxAbs, 0.0) << gamut;
  }
}

// ---- HUD ----------------------------------------------------------------------------

// Pixels where the HUD changes a flat grey frame, relative to the output's origin
// (rows counted upward from the bottom row).
ktest::Box hudBox(OfxRectI bounds, double hudSize, Backend backend = Backend::CPU) {
  return ktest::hudRenders(harness(), "showHud", bounds, {{"hudSize", hudSize}}, backend).box();
}

TEST(SilverHud, GeometryAtTheThresholdWidthsAndSizes) {
  // Boxes: columns bx..bx+bw, rows mg-1..mg-1+bh (upward).
  const std::vector<ktest::HudBoxCase> cases{
      // 1001 wide: margin 31, box 166 x 93.
      {{0, 0, 1001, 300}, 1.0, Backend::CPU, {804, 30, 970, 123}},
      {{0, 0, 1001, 300}, 1.0, Backend::OpenCL, {804, 30, 970, 123}},
      // 1920: margin 60, box 320 x 180.
      {{0, 0, 1920, 1080}, 1.0, Backend::CPU, {1540, 59, 1860, 239}},
      {{0, 0, 1920, 1080}, 1.0, Backend::OpenCL, {1540, 59, 1860, 239}},
      // Size 2 doubles the box, not the margin.
      {{0, 0, 1920, 1080}, 2.0, Backend::CPU, {1220, 59, 1860, 419}},
      {{0, 0, 1920, 1080}, 2.0, Backend::OpenCL, {1220, 59, 1860, 419}},
      {{0, 0, 1920, 1080}, 0.5, Backend::CPU, {1700, 59, 1860, 149}},
      {{0, 0, 1920, 1080}, 0.5, Backend::OpenCL, {1700, 59, 1860, 149}},
  };
  ktest::expectHudBoxes(harness(), "showHud", "hudSize", cases, 0.5f,
                        [](const ktest::HudBoxCase& c, const ktest::HudRenders& m) {
                          // Every pixel of the box, ends included, is a HUD pixel: one whose red differs.
                          EXPECT_EQ(m.count(0, m.on.width() - 1, /*channels=*/1),
                                    long(c.box.x2 - c.box.x1 + 1) * (c.box.y2 - c.box.y1 + 1));
                        });
  for (int W : {1000, 801}) EXPECT_TRUE(hudBox({0, 0, W, 300}, 2.0).empty()) << W;
}

TEST(SilverHud, FollowsTheOutputOriginWhenBoundsDoNotStartAtZero) {
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    const ktest::Box box = hudBox({-300, 200, 1620, 1280}, 1.0, b);
    ktest::expectBox(box, {1540, 59, 1860, 239});
  }
}

// At 1920 x 1080, rows counted upward: the box's bottom row is 59 (ny 0), its top row
// 239 (ny 1); columns 1540 (nx 0) to 1860 (nx 1). The bar strip (ny < 0.05) is rows 59
// to 67, ny_n = (y - 59) / 9.
using Rgb = std::vector<float>;
Rgb rgbAt(const KestraneSilverParams& p, int x, int y, float r, float g, float b) {
  const std::vector<float> o = enginePixel(p, x, y, r, g, b, 0.3f);
  EXPECT_EQ(o[3], 0.3f);
  return {o[0], o[1], o[2]};
}
void expectRgb(const Rgb& got, const Rgb& want, const std::string& what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1e-6f) << what << " channel " << c;
}
const Rgb kRed{0.8f, 0.2f, 0.2f}, kGreen{0.2f, 0.8f, 0.2f}, kBlue{0.2f, 0.2f, 0.8f}, kWhite{1, 1, 1},
    kGrey{0.4f, 0.4f, 0.4f};

TEST(SilverHud, WeightBars) {
  // Default weights 0.236, 0.618, 0.3: red rows 59-61, green 59-64, blue 59-61.
  const KestraneSilverParams p = record({{"silverMode", 0}}, 1920, 1080);
  const float v = 0.1f;  // background 0.03
  const Rgb dim{0.03f, 0.03f, 0.03f};
  struct Case {
    int x, y;
    Rgb want;
  } cases[] = {
      {1600, 59, kRed},   {1600, 61, kRed},   {1600, 62, dim},    {1645, 60, kRed},  // nx 0.328
      {1646, 60, kGreen}, {1700, 64, kGreen}, {1700, 65, dim},    {1751, 60, kGreen},  // nx 0.659
      {1752, 60, kBlue},  {1800, 61, kBlue},  {1800, 62, dim},    {1860, 59, kBlue},
  };
  for (const Case& c : cases)
    expectRgb(rgbAt(p, c.x, c.y, v, v, v), c.want, std::to_string(c.x) + "," + std::to_string(c.y));
  // A weight of 1 fills its bar over the whole strip, one of 0 hides it.
  const KestraneSilverParams q = record({{"silverMode", 0}, {"redWeight", 1}, {"greenWeight", 0}}, 1920, 1080);
  expectRgb(rgbAt(q, 1600, 67, v, v, v), kRed, "full red bar");
  expectRgb(rgbAt(q, 1600, 68, v, v, v), dim, "above the strip");
  expectRgb(rgbAt(q, 1700, 59, v, v, v), dim, "no green bar");
}

TEST(SilverHud, PunchCurveMarkerAndBackground) {
  // Punch 0: the diagonal; column 1700 (nx 0.5) is white at rows 147 to 151.
  const KestraneSilverParams p = record({{"punch", 0}}, 1920, 1080);
  for (int y = 140; y <= 160; ++y) {
    const Rgb o = rgbAt(p, 1700, y, 0.2f, 0.2f, 0.2f);
    if (y >= 147 && y <= 151)
      expectRgb(o, kWhite, "curve row " + std::to_string(y));
    else
      EXPECT_NE(o[0], 1.0f) << y;
  }
  // Punch 1 about pivot 0.382: at nx 0.2 (column 1604) the curve reads
  // (0.2/0.382)^(1 + e^(-0.4336)) x 0.382 = 0.1315, rows 81 to 84.
  const KestraneSilverParams q = record({{"punch", 1}}, 1920, 1080);
  for (int y = 78; y <= 90; ++y)
    EXPECT_EQ(rgbAt(q, 1604, y, 0.9f, 0.9f, 0.9f)[0] == 1.0f, y >= 81 && y <= 84) << y;
  // The marker of grey 0.5 (n_lum 0.5): columns 1699 to 1701, below the curve.
  for (int x = 1696; x <= 1704; ++x) {
    const Rgb o = rgbAt(p, x, 200, 0.5f, 0.5f, 0.5f);
    if (x >= 1699 && x <= 1701)
      expectRgb(o, kGrey, "marker " + std::to_string(x));
    else
      EXPECT_NE(o[0], 0.4f) << x;
  }
  // The marker of n_lum outside [0, 1] (Rec.709, bright input) is nowhere in the box.
  for (int x = 1540; x <= 1860; ++x) EXPECT_NE(rgbAt(p, x, 200, 1.2f, 1.2f, 1.2f)[0], 0.4f) << x;
  // Background: the silver grey or, with silver mode off, the source colour, x 0.3
  // and not clamped.
  const float silver = enginePixel(record({{"punch", 0}, {"showHud", 0}}, 1920, 1080), 0, 0, 0.5f, 0.5f, 0.5f)[0];
  expectRgb(rgbAt(p, 1800, 200, 0.5f, 0.5f, 0.5f), {0.3f * silver, 0.3f * silver, 0.3f * silver}, "silver");
  const KestraneSilverParams off = record({{"silverMode", 0}}, 1920, 1080);
  expectRgb(rgbAt(off, 1800, 200, 1.5f, 0.5f, -0.2f), {0.45f, 0.15f, -0.06f}, "source, unclamped");
  // Outside the box the normal write clamps.
  expectRgb(rgbAt(off, 1500, 200, 1.5f, 0.5f, -0.2f), {1.0f, 0.5f, 0.0f}, "outside");
}

// ---- Render rules and the record ----------------------------------------------------

TEST(SilverRender, EveryValueReachesItsField) {
  const Settings s{{"gamut", 3},     {"redWeight", 0.9}, {"greenWeight", 0.4}, {"blueWeight", 0.7},
                   {"crosstalk", 0.8}, {"punch", 0.9},   {"pivot", 0.45},      {"bias", -0.3},
                   {"silverMode", 1}, {"showHud", 1},   {"hudSize", 1.4}};
  const khost::Image chart = khost::makeChart(1100, 300);
  const KestraneSilverParams p = record(s, chart.width(), chart.height());
  auto engine = [&](int x, int y, const float* in, float* out) {
    kestrane_silver_transform(x, y, in[0], in[1], in[2], in[3], &p, &out[0], &out[1], &out[2], &out[3]);
  };
  // The vector row loop may differ from the scalar engine in the last bits of its math.
  ktest::expectRenderMatchesEngine(harness(), chart, s, engine, kParityTol);
}

TEST(SilverRender, RefusesUnsupportedAndMismatchedImages) {
  ktest::expectBadImagesRefused(harness());
}

// ---- Back-ends ----------------------------------------------------------------------

TEST(SilverBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1280, 720);
  const Settings variants[] = {
      {},
      {{"gamut", 3}, {"redWeight", 0.9}, {"greenWeight", 0.4}, {"blueWeight", 0.7}, {"crosstalk", 1}, {"punch", 1},
       {"pivot", 0.5}, {"bias", 0.4}, {"hudSize", 2}},
      {{"gamut", 1}, {"bias", -0.5}, {"punch", 0.6}, {"pivot", 0.2}, {"hudSize", 0.5}},
      {{"gamut", 2}, {"redWeight", 0}, {"greenWeight", 0}, {"blueWeight", 0}, {"pivot", 0}},
      {{"gamut", 4}, {"pivot", 1}, {"punch", 1}, {"crosstalk", 0}},
      {{"silverMode", 0}, {"hudSize", 1.5}},
  };
  // HUD line edges are threshold tests on computed curve heights: a last-bit
  // difference may flip a pixel between line and background there.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, variants, "showHud",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol, 8);
}

TEST(SilverBackends, CudaLaunchCoversTheImageInBlocksOf16) {
  const KestraneSilverParams p = record({{"punch", 1}}, 17, 3);
  ktest::expectCudaLaunchCoversTheImage(&p);
}

TEST(SilverBackends, ABrokenProgramIsReportedWithTheSilverMessages) {
  ktest::expectBrokenProgramReported("Silver", "Silver");
}

TEST(SilverBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestraneSilverKernelBuffers", "KestraneSilverKernelFunc");
}

}  // namespace
