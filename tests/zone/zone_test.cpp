// Zone end to end through the stand-in host: description, record, identity, engine
// values, HUD geometry and colours, and the three back-ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Fixture.h"
#include "KestraneZoneEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

// Expected values come from the formulas in double precision; the engine runs in float.
const double kPixelTol = 2e-5;
// CPU against OpenCL and the emulated CUDA kernel: the same text and order of
// operations without contraction; only the math libraries' last bits may differ.
const double kParityTol = 1e-5;

KTEST_HARNESS("Zone")

// The record the bundle would fill from these settings over the page defaults.
KestraneZoneParams record(const Settings& s, int width, int height) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(ZONE_PARAMS, KestraneZoneParams);
  return ktest::recordFrom<KestraneZoneParams>(fields, s, width, height, [](KestraneZoneParams& p) {
    p.engine = 0; p.gamut = 0; p.targetHue = 3; p.targetSat = 0.5f; p.zoneRange = 0.2f; p.zoneSoftness = 0.5f;
    p.dyeDensity = 0.4f; p.shadowGate = 0; p.highlightGate = 1; p.gateSmoothness = 0.5f; p.masterStrength = 1;
    p.hudSize = 1; p.hudOnOff = 1;
  });
}

std::array<float, 4> engine(const KestraneZoneParams& p, float r, float g, float b, float a = 1.0f, int x = 0,
                            int y = 0) {
  return ktest::transformPixel<std::array<float, 4>>(kestrane_zone_transform, p, x, y, r, g, b, a);
}

// ---- Description ---------------------------------------------------------------

TEST(ZoneDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"engine", C, "Dye Engine", "", "", 0, 0, 0,
       {"Subtractive Vector", "Pure Density Pull", "Trinity Luma Invariant", "Exponential Satin"}},
      {"gamut", C, "Color Space", "", "", 0, 0, 0, {"Rec.709", "Rec.2020", "DWG"}},
      ktest::doubleParam("targetHue", "1. Target Hue", "Target Hue", 3, 0, 6),
      ktest::doubleParam("targetSat", "2. Target Saturation", "Target Saturation", 0.5, 0, 1),
      ktest::doubleParam("zoneRange", "3. Zone Range", "Zone Range", 0.2, 0, 1),
      ktest::doubleParam("zoneSoftness", "4. Zone Softness", "Zone Softness", 0.5, 0.01, 1),
      ktest::doubleParam("dyeDensity", "5. Dye Density Weight", "Dye Density Weight", 0.4, 0, 1),
      ktest::doubleParam("shadowGate", "6. Shadow Gate", "Shadow Gate", 0, 0, 1),
      ktest::doubleParam("highlightGate", "7. Highlight Gate", "Highlight Gate", 1, 0, 1),
      ktest::doubleParam("gateSmoothness", "8. Gate Softness", "Gate Softness", 0.5, 0.1, 1),
      {"masterStrength", D, "Master Strength", "", "", 1, 0, 1},
      {"hudOnOff", B, "Show HUD", "", "", 1},
      {"hudSize", D, "HUD Scale", "", "", 1, 0.5, 1.5},
  };
  ktest::expectDescription(harness(),
                           {".zone", 13, 0, "Kestrane Zone",
                            "Durallix Zone v13.0 — 4-Engine Chromatic Pull with Gamut-Aware Scaling, Trinity Luma "
                            "Weights, and Clinical Knee."},
                           page);
}

TEST(ZoneDescription, RecordPutsTheHudSizeAheadOfTheSwitch) {
  // Both kernels take these scalars between (p_Width, p_Height) and the buffers; the
  // kernel's p_Engine ... p_Ink (masterStrength), p_HUDSz, p_VizHUD.
  ktest::expectRecordFields(KTEST_FIELDS(ZONE_PARAMS, KestraneZoneParams),
                            {"int engine", "int gamut", "float targetHue", "float targetSat", "float zoneRange",
                             "float zoneSoftness", "float dyeDensity", "float shadowGate", "float highlightGate",
                             "float gateSmoothness", "float masterStrength", "float hudSize", "int hudOnOff"});
  EXPECT_EQ(offsetof(KestraneZoneParams, width), 52u);
  EXPECT_EQ(offsetof(KestraneZoneParams, height), 56u);
  EXPECT_EQ(sizeof(KestraneZoneParams), 60u);
}

TEST(ZoneDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(), {
                     {{{"zoneRange", 0}, {"masterStrength", 0}, {"hudOnOff", 0}}, true},
                     // Nothing else takes part.
                     {{{"zoneRange", 0}, {"masterStrength", 0}, {"hudOnOff", 0}, {"engine", 3}, {"targetSat", 1},
                       {"dyeDensity", 1}, {"gamut", 2}, {"shadowGate", 0.6}, {"hudSize", 1.5}},
                      true},
                     // Range 0 alone still pulls colours near the target: no identity.
                     {{{"zoneRange", 0}, {"hudOnOff", 0}}, false},
                     {{{"zoneRange", 0}, {"masterStrength", 1e-6}, {"hudOnOff", 0}}, false},
                     {{{"zoneRange", 0}, {"masterStrength", 0}, {"hudOnOff", 1}}, false},
                     {{{"zoneRange", 1e-6}, {"masterStrength", 0}, {"hudOnOff", 0}}, false},
                     // Master strength 0 with a range is no identity either.
                     {{{"zoneRange", 0.2}, {"masterStrength", 0}, {"hudOnOff", 0}}, false},
                     {{{"zoneRange", NAN}, {"masterStrength", 0}, {"hudOnOff", 0}}, false},
                     {{}, false},
                 });
}

// Range 0 with the HUD off used to be claimed as identity while the engine still
// pulls colours near the target: grey 0.5 becomes (0.527, 0.476, 0.476).
TEST(ZoneFaults, ZoneRangeZeroStillRegradesSoItIsNoIdentity) {
  const Settings s{{"zoneRange", 0}, {"hudOnOff", 0}};
  EXPECT_FALSE(harness().isIdentity(s));
  const ktest::RenderResult r = harness().render(ktest::pixel(0.5f, 0.5f, 0.5f), s);
  ASSERT_EQ(r.status, kOfxStatOK);
  EXPECT_NEAR(r.output.pixels[0], 0.5266816f, kPixelTol);
  EXPECT_NEAR(r.output.pixels[1], 0.4757736f, kPixelTol);
  EXPECT_NEAR(r.output.pixels[2], 0.4757736f, kPixelTol);

  // What the identity answer skips now: with master strength 0 the blend keeps every
  // source value; only the knee above 0.92 and the floor at 0 would act.
  const Settings identity{{"zoneRange", 0}, {"masterStrength", 0}, {"hudOnOff", 0}};
  ASSERT_TRUE(harness().isIdentity(identity));
  for (int eng = 0; eng < 4; ++eng) {
    Settings e = identity;
    e.push_back({"engine", eng});
    const khost::Image chart = khost::makeChart(300, 200);
    const ktest::RenderResult out = harness().render(chart, e);
    ASSERT_EQ(out.status, kOfxStatOK);
    long kept = 0;
    for (size_t i = 0; i < chart.pixels.size(); ++i) {
      const float v = chart.pixels[i];
      if (i % 4 != 3 && v >= 0.0f && v <= 0.92f) {
        ASSERT_EQ(out.output.pixels[i], v) << "engine " << eng << " at " << i;
        ++kept;
      }
    }
    EXPECT_GT(kept, 0);
  }
}

// ---- Engine values, worked out from the formulas in double precision -------------

const ktest::PixelCase kPixelCases[] = {
#include "zone_cases.inc"
};

TEST(ZoneEngine, PixelTableOnEveryBackend) {
  ktest::expectPixelTableOnEveryBackend(harness(), kPixelCases, kPixelTol, {{"hudOnOff", 0}},
                                        [](const Settings& s) { return record(s, 1, 1); });
}

TEST(ZoneEngine, OutOfRangeChoicesActAsExponentialSatinAndDwg) {
  // Through the bundle, so the CPU row loop's choice of path is checked too.
  const khost::Image chart = khost::makeChart(256, 128);
  auto render = [&](Settings s) {
    s.push_back({"hudOnOff", 0});
    s.push_back({"targetSat", 0.9});
    s.push_back({"zoneRange", 0.6});
    s.push_back({"dyeDensity", 0.8});
    const ktest::RenderResult r = harness().render(chart, s);
    EXPECT_EQ(r.status, kOfxStatOK);
    return r.output;
  };
  const khost::Image satin = render({{"engine", 3}});
  for (int eng : {4, 17, -1}) EXPECT_EQ(ktest::compare(render({{"engine", eng}}), satin).maxAbs, 0.0) << eng;
  const khost::Image dwg = render({{"gamut", 2}});
  for (int gamut : {3, 4, 9, -1}) EXPECT_EQ(ktest::compare(render({{"gamut", gamut}}), dwg).maxAbs, 0.0) << gamut;
  // And they differ from the engines and spaces they are not.
  EXPECT_GT(ktest::compare(render({{"engine", 0}}), satin).maxAbs, 1e-3);
  EXPECT_GT(ktest::compare(render({{"gamut", 1}}), dwg).maxAbs, 1e-3);
}

TEST(ZoneEngine, OutputIsFlooredAtZeroAndStaysBelowOne) {
  // Hostile and out-of-range sources, strong settings, every engine: the floor
  // removes negatives, NaN included, and the knee keeps every value at most 1 (below
  // it for moderate values; far above, 0.92 + 0.08 d/(1 + d) rounds to 1 in floats).
  const float values[] = {-1.0f, 0.0f, 0.5f, 3.0f, 10.0f, 1e30f, -1e30f, NAN, INFINITY, -INFINITY};
  for (int eng = 0; eng < 4; ++eng)
    for (float v : values) {
      const KestraneZoneParams p = record({{"engine", eng}, {"targetSat", 1}, {"dyeDensity", 1}, {"zoneRange", 1},
                                           {"gamut", 2}, {"hudOnOff", 0}},
                                          1, 1);
      for (const std::array<float, 3>& c : {std::array<float, 3>{v, 0.3f, 0.2f}, {0.4f, v, v}, {v, v, v}}) {
        const std::array<float, 4> o = engine(p, c[0], c[1], c[2], 0.25f);
        for (int i = 0; i < 3; ++i) {
          EXPECT_GE(o[i], 0.0f) << eng << " " << v << " " << i;
          EXPECT_LE(o[i], 1.0f) << eng << " " << v << " " << i;
          if (std::fabs(c[i]) <= 10.0f) {
            EXPECT_LT(o[i], 1.0f) << eng << " " << v << " " << i;
          }
        }
        EXPECT_EQ(o[3], 0.25f);
      }
    }
}

// ---- HUD -------------------------------------------------------------------------

TEST(ZoneHud, GeometryAtTheThresholdWidths) {
  {
    const ktest::HudRenders narrow = ktest::hudRenders(harness(), "hudOnOff", {0, 0, 800, 300}, {});
    EXPECT_TRUE(narrow.box().empty());
  }

  // 801 wide: margin 25, box 91 x 62, gap 12, circle of diameter 62 left of it.
  ktest::HudRenders m = ktest::hudRenders(harness(), "hudOnOff", {0, 0, 801, 400}, {});
  ktest::expectBoxBesideWheel(m, 674, {685, 24, 776, 86}, 92 * 63, {612, 25, 672, 85});

  // 1920 x 1080 at scale 1: box columns 1640..1860, rows 59..209; circle centre
  // (1535, 134) with radius 75; nothing in the 30-pixel gap between them.
  for (Backend backend : {Backend::CPU, Backend::OpenCL}) {
    SCOPED_TRACE(backend == Backend::CPU ? "CPU" : "OpenCL");
    m = ktest::hudRenders(harness(), "hudOnOff", {0, 0, 1920, 1080}, {}, backend);
    ktest::expectBoxBesideWheel(m, 1611, {1640, 59, 1860, 209}, 221 * 151, {1461, 60, 1609, 208});
    EXPECT_TRUE(m.changed(1535, 134));
    EXPECT_FALSE(m.changed(1535, 209));  // the circle's top row lies inside the rim
    EXPECT_FALSE(m.changed(1609, 208));  // outside the circle's corner
  }

  // Scale 1.5 at 1920 grows the panels but not the margin: box 330 x 225 (331
  // columns, 226 rows), circle 225 across, 45 pixels between circle and box.
  m = ktest::hudRenders(harness(), "hudOnOff", {0, 0, 1920, 1080}, {{"hudSize", 1.5}});
  const ktest::Box box = m.box(1485, 1919);
  ktest::expectBox(box, {1530, 59, 1860, 284});
  EXPECT_EQ(m.count(1485, 1919), 331 * 226);
  const ktest::Box circle = m.box(0, 1529);
  ktest::expectBox(circle, {1261, 60, 1484, 283});
  EXPECT_EQ(box.x1 - circle.x2 - 1, 45);
}

// HUD colours at 1920 x 1080, scale 1: box columns 1640..1860 and rows 59..209;
// circle centre (1535, 134), radius 75; the default target (hue 3, saturation 0.5)
// at 120 degrees, 37.5 from the centre: (1516.25, 166.48).
class ZoneHudColours : public ::testing::Test {
 protected:
  std::array<float, 4> at(const Settings& s, int x, int y, float r = 0.6f, float g = 0.3f, float b = 0.2f) {
    return engine(record(s, 1920, 1080), r, g, b, 0.5f, x, y);
  }
  std::array<float, 4> dimmed(const Settings& s, float r = 0.6f, float g = 0.3f, float b = 0.2f) {
    KestraneZoneParams off = record(s, 1920, 1080);
    off.hudOnOff = 0;
    const std::array<float, 4> o = engine(off, r, g, b);
    return {o[0] * 0.4f, o[1] * 0.4f, o[2] * 0.4f, 0.5f};
  }
  static std::array<float, 4> grey(float v) { return {v, v, v, 0.5f}; }
};

TEST_F(ZoneHudColours, GateBox) {
  // nx 0.5 (column 1750): the default gate is 1 there, so the top row is curve.
  EXPECT_EQ(at({}, 1750, 209), grey(1));
  // Luma marks: grey 0.25 has luma 0.25, marked at nx 0.25 (column 1695) away from the curve.
  EXPECT_EQ(at({}, 1695, 79, 0.25f, 0.25f, 0.25f), grey(0.4f));
  EXPECT_NE(at({}, 1698, 79, 0.25f, 0.25f, 0.25f), grey(0.4f));
  // The curve comes first.
  EXPECT_EQ(at({}, 1750, 209, 0.5f, 0.5f, 0.5f), grey(1));
  // Elsewhere the graded pixel dimmed.
  EXPECT_EQ(at({}, 1800, 79), dimmed({}));
  // The curve follows the gates: shadow gate 0.5, softness 0.1 closes it at nx 0.2.
  const Settings gated{{"shadowGate", 0.5}, {"gateSmoothness", 0.1}};
  EXPECT_EQ(at(gated, 1684, 59), grey(1));  // nx 0.2, ny 0
  EXPECT_EQ(at(gated, 1684, 209), dimmed(gated));
}

TEST_F(ZoneHudColours, Circle) {
  // Outline just inside the rim, the hue-5 marker at 0 degrees, the target dot.
  EXPECT_EQ(at({}, 1609, 134), grey(0.4f));
  EXPECT_EQ(at({}, 1602, 134), grey(0.4f));
  EXPECT_EQ(at({}, 1516, 166), grey(1));
  // Range ring at 0.2 x 75 = 15 from the target, softness ring at 15 + 0.5 x 40 = 35.
  EXPECT_EQ(at({}, 1531, 166), grey(0.8f));
  EXPECT_EQ(at({}, 1481, 166), grey(0.3f));
  // Elsewhere inside: the graded pixel dimmed.
  EXPECT_EQ(at({}, 1555, 114), dimmed({}));
  EXPECT_EQ(at({}, 1535, 134), dimmed({}));
  // Target hue 0 puts the dot at 300 degrees, lower right; hue 6 at the same place.
  for (double H : {0.0, 6.0}) {
    EXPECT_EQ(at({{"targetHue", H}}, 1554, 102), grey(1)) << H;
    EXPECT_NE(at({{"targetHue", H}}, 1516, 166), grey(1)) << H;
  }
  // No gamut multiplier: DWG leaves the dot where it is.
  EXPECT_EQ(at({{"gamut", 2}}, 1516, 166), grey(1));
}

TEST_F(ZoneHudColours, TargetSaturationZeroPutsTheDotAtTheCentre) {
  EXPECT_EQ(at({{"targetSat", 0}}, 1535, 134), grey(1));
  EXPECT_NE(at({{"targetSat", 0}}, 1516, 166), grey(1));
}

TEST(ZoneHud, RangeZeroShrinksTheRangeRingIntoTheDot) {
  // Inside the circle: grey 0.8 (range ring) and grey 0.3 (softness ring) pixels.
  auto rings = [](const Settings& s) {
    const KestraneZoneParams p = record(s, 1920, 1080);
    std::pair<long, long> n{0, 0};
    for (int y = 59; y <= 209; ++y)
      for (int x = 1460; x <= 1610; ++x) {
        const std::array<float, 4> o = engine(p, 0.5f, 0.5f, 0.5f, 1.0f, x, y);
        n.first += o[0] == 0.8f && o[1] == 0.8f && o[2] == 0.8f;
        n.second += o[0] == 0.3f && o[1] == 0.3f && o[2] == 0.3f;
      }
    return n;
  };
  const std::pair<long, long> wide = rings({{"zoneRange", 0.3}});
  EXPECT_GT(wide.first, 50);
  EXPECT_GT(wide.second, 50);
  const std::pair<long, long> zero = rings({{"zoneRange", 0}});
  EXPECT_EQ(zero.first, 0);
  EXPECT_GT(zero.second, 50);
  // The softness ring then lies 40 x 0.5 = 20 from the target: left of it at 1496.
  const KestraneZoneParams p = record({{"zoneRange", 0}}, 1920, 1080);
  EXPECT_EQ(engine(p, 0.5f, 0.5f, 0.5f, 1.0f, 1496, 166)[0], 0.3f);
}

// ---- Back-ends ------------------------------------------------------------------------

TEST(ZoneBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1100, 300);
  struct Case {
    const char* name;
    Settings s;
  } cases[] = {
      {"subtractive vector", {{"engine", 0}, {"targetSat", 0.8}, {"zoneRange", 0.4}, {"dyeDensity", 0.9}}},
      {"pure density pull", {{"engine", 1}, {"targetHue", 1.4}, {"gamut", 1}, {"targetSat", 1}, {"dyeDensity", 1}}},
      {"trinity luma invariant", {{"engine", 2}, {"targetHue", 4.6}, {"gamut", 2}, {"zoneSoftness", 0.2}}},
      {"exponential satin", {{"engine", 3}, {"targetHue", 0.3}, {"dyeDensity", 1}, {"masterStrength", 0.7},
                             {"shadowGate", 0.2}, {"highlightGate", 0.8}, {"gateSmoothness", 0.15}}},
      {"range 0, scale 1.5", {{"zoneRange", 0}, {"hudSize", 1.5}}},
      {"scale 0.5", {{"engine", 2}, {"targetSat", 0}, {"hudSize", 0.5}}},
  };
  // HUD line and ring edges are threshold tests on computed distances: a last-bit
  // difference may flip a pixel between line and background there.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, cases, "hudOnOff",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol, 8);
}

TEST(ZoneBackends, CudaGridCoversWidths16And17) {
  unsigned gx = 0, gy = 0;
  ktest::emulatedCudaGrid(16, 16, &gx, &gy);
  EXPECT_EQ(gx, 1u);
  EXPECT_EQ(gy, 1u);
  ktest::emulatedCudaGrid(17, 16, &gx, &gy);
  EXPECT_EQ(gx, 2u);
  ktest::emulatedCudaGrid(1920, 1080, &gx, &gy);
  EXPECT_EQ(gx, 120u);
  EXPECT_EQ(gy, 68u);
  // Width 17: the second block's first column is written, nothing past the image is.
  const khost::Image src = khost::makeChart(17, 3);
  const Settings s{{"engine", 1}, {"hudOnOff", 0}};
  const KestraneZoneParams p = record(s, 17, 3);
  std::vector<float> out(17 * 3 * 4 + 64, -7.0f);
  ASSERT_EQ(ktest::emulatedCudaRun(nullptr, 17, 3, &p, src.pixels.data(), out.data()), 0);
  const ktest::RenderResult cpu = harness().render(src, s);
  for (size_t i = 0; i < cpu.output.pixels.size(); ++i) ASSERT_EQ(out[i], cpu.output.pixels[i]) << i;
  for (size_t i = cpu.output.pixels.size(); i < out.size(); ++i) ASSERT_EQ(out[i], -7.0f);
}

TEST(ZoneBackends, ABrokenProgramIsReportedUnderTheZoneName) {
  ktest::expectBrokenProgramReported("Zone", "Zone");
}

TEST(ZoneBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestraneZoneKernelBuffers", "KestraneZoneKernelFunc");
#if defined(KESTRANE_HAVE_CUDA)
  // The mangled name spells the argument list: width, height, two ints, ten floats,
  // the HUD switch, source and output.
  std::ifstream f(harness().bundle().binaryPath(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("_Z22KestraneZoneKernelFunciiiiffffffffffiPKfPf"), std::string::npos);
#endif
}

}  // namespace
