// Aether end to end through the stand-in host: description, record, identity,
// engine values, the mended overflow faults, HUD geometry and the three back-ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "Fixture.h"
#include "KestraneAetherEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: the same text, the same order of
// operations, no contraction; only the math libraries' last bits may differ.
const double kParityTol = 2e-5;

KTEST_HARNESS("Aether")

// Page identifiers in page order, which is also the record's order.
const std::vector<std::string> kIds{"gamut",  "resp",        "dyeVol",     "cyan",      "mag",     "yel",
                                    "cTilt",  "mTilt",       "yTilt",      "floorWeight", "ceilWeight",
                                    "axisGuard", "volComp",  "lumaLock",   "vizHUD",    "hudSize", "mix"};

KestraneAetherParams record(const Settings& s, int width, int height) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(AETHER_PARAMS, KestraneAetherParams);
  return ktest::recordFrom<KestraneAetherParams>(
      fields, s, width, height,
      [](KestraneAetherParams& p) {
        // Defaults of the page.
        p.p_Gamut = 0; p.p_Resp = 0; p.p_DyeVol = 1; p.p_Cyan = 1; p.p_Mag = 1; p.p_Yel = 1;
        p.p_CTilt = 0; p.p_MTilt = 0; p.p_YTilt = 0; p.p_FloorWeight = 0; p.p_CeilWeight = 0;
        p.p_AxisGuard = 0; p.p_VolComp = 0; p.p_LumaLock = 1; p.p_VizHUD = 1; p.p_HUD_Size = 1; p.p_Mix = 1;
      },
      [](const std::string& name) {
        const size_t index = std::find(kIds.begin(), kIds.end(), name) - kIds.begin();
        return index < kIds.size() ? fields[index].name() : name;
      });
}

std::vector<float> engine(const KestraneAetherParams& p, int x, int y, float r, float g, float b, float a = 1.0f) {
  return ktest::transformPixel<std::vector<float>>(kestrane_aether_transform, p, x, y, r, g, b, a);
}

// ---- Description ---------------------------------------------------------------

TEST(AetherDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"gamut", C, "Color Space", "", "", 0, 0, 0, {"Rec.709", "Rec.2020", "DWG", "LogC3", "LogC4"}},
      {"resp", C, "Density Response", "", "", 0, 0, 0,
       {"Response A Linear", "Response B Log", "Response C Spectral"}},
      {"dyeVol", D, "Master Dye Volume", "", "", 1, 0, 2},
      {"cyan", D, "Cyan Density", "", "", 1, 0.5, 2},
      {"mag", D, "Magenta Density", "", "", 1, 0.5, 2},
      {"yel", D, "Yellow Density", "", "", 1, 0.5, 2},
      {"cTilt", D, "Cyan Tilt", "", "", 0, -0.5, 0.5},
      {"mTilt", D, "Mag Tilt", "", "", 0, -0.5, 0.5},
      {"yTilt", D, "Yel Tilt", "", "", 0, -0.5, 0.5},
      {"floorWeight", D, "Floor Density", "", "", 0, 0, 1},
      {"ceilWeight", D, "Ceiling Density", "", "", 0, 0, 1},
      {"axisGuard", D, "Axis Guard", "", "", 0, 0, 1},
      {"volComp", D, "Volume Compression", "", "", 0, 0, 1},
      {"lumaLock", B, "Protect Luminance", "", "", 1},
      {"vizHUD", B, "Show HUD", "", "", 1},
      {"hudSize", D, "HUD Size", "", "", 1, 0.5, 3, {}, "", 0.1},
      {"mix", D, "Master Mix", "", "", 1, 0, 1},
  };
  ktest::expectDescription(harness(),
                           {".aether", 1, 7, "Kestrane Aether",
                            "AETHER v1.7 — CMY Density Balancing with Subtractive Volume Mapping, PHI-based "
                            "spectral response, and cubic volume smoothing."},
                           page);
}

TEST(AetherDescription, RecordAndKernelArgumentsFollowThePageOrder) {
  ktest::expectRecordFields(KTEST_FIELDS(AETHER_PARAMS, KestraneAetherParams),
                            {"int p_Gamut", "int p_Resp", "float p_DyeVol", "float p_Cyan", "float p_Mag",
                             "float p_Yel", "float p_CTilt", "float p_MTilt", "float p_YTilt", "float p_FloorWeight",
                             "float p_CeilWeight", "float p_AxisGuard", "float p_VolComp", "int p_LumaLock",
                             "int p_VizHUD", "float p_HUD_Size", "float p_Mix"});
  EXPECT_EQ(offsetof(KestraneAetherParams, width), 68u);
  EXPECT_EQ(offsetof(KestraneAetherParams, height), 72u);
  EXPECT_EQ(sizeof(KestraneAetherParams), 76u);
}

// Each page parameter lands in its own record field: a change to one parameter,
// rendered through the host, gives exactly what the engine gives for a record with
// that one field changed.
TEST(AetherDescription, EveryParameterReachesItsField) {
  // A cyan density off 1 so that the axis guard and the luminance lock have work to do.
  const Settings base{{"vizHUD", 0}, {"lumaLock", 0}, {"cyan", 1.3}};
  const Settings changes[] = {
      {{"gamut", 3}},     {{"resp", 2}},        {{"dyeVol", 1.7}},     {{"cyan", 0.8}},     {{"mag", 0.6}},
      {{"yel", 1.9}},     {{"cTilt", 0.4}},     {{"mTilt", -0.3}},     {{"yTilt", 0.45}},   {{"floorWeight", 0.8}},
      {{"ceilWeight", 0.9}}, {{"axisGuard", 0.6}}, {{"volComp", 0.7}}, {{"lumaLock", 1}},   {{"mix", 0.35}},
  };
  const float in[3] = {0.62f, 0.41f, 0.27f};
  for (const Settings& change : changes) {
    Settings s = base;
    s.insert(s.end(), change.begin(), change.end());
    SCOPED_TRACE(change[0].first);
    const ktest::RenderResult r = harness().render(ktest::pixel(in[0], in[1], in[2]), s);
    ASSERT_EQ(r.status, kOfxStatOK);
    const std::vector<float> want = engine(record(s, 1, 1), 0, 0, in[0], in[1], in[2]);
    const std::vector<float> plain = engine(record(base, 1, 1), 0, 0, in[0], in[1], in[2]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.output.pixels[i], want[i]) << "channel " << i;
    EXPECT_NE(want, plain) << "the change must move the pixel for this check to mean anything";
  }
}

TEST(AetherDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(harness(), {
                                            {{{"mix", 0}, {"vizHUD", 0}}, true},
                                            // Nothing else takes part, not even settings that would change pixels.
                                            {{{"mix", 0}, {"vizHUD", 0}, {"cyan", 2}, {"gamut", 4}, {"resp", 1},
                                              {"lumaLock", 0}},
                                             true},
                                            {{{"mix", 0}, {"vizHUD", 1}}, false},
                                            {{{"mix", 0.01}, {"vizHUD", 0}}, false},
                                            {{{"mix", 1}, {"vizHUD", 1}}, false},
                                            {{}, false},  // the defaults: mix 1, HUD on
                                        });
}

// ---- Engine values, worked out from the formulas in double precision -------------

const ktest::PixelCase kPixelCases[] = {
#include "aether_cases.inc"
};

TEST(AetherEngine, PixelTableThroughTheBundle) {
  ktest::expectPixelTable(harness(), kPixelCases, kPixelTol, {{"vizHUD", 0}});
}

TEST(AetherEngine, SoftClipPieces) {
  struct Case {
    float in, out;
  } cases[] = {
      {-1.0f, 0.0f}, {0.0f, 0.0f},        {0.015f, 0.015f},     // toe: s = 0.5 gives 0.03 * 0.25 * 2
      {0.03f, 0.03f}, {0.5f, 0.5f},       {0.97f, 0.97f},
      {0.985f, 0.9925f},                  // shoulder: s = 0.5 gives 0.97 + 0.03 * 0.75
      {1.0f, 1.0f},  {7.0f, 1.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(aether_soft_clip(c.in), c.out, 1e-6f) << c.in;
  // Continuous at both joins, monotonic across them.
  EXPECT_LT(aether_soft_clip(0.0299f), aether_soft_clip(0.0301f));
  EXPECT_LT(aether_soft_clip(0.9699f), aether_soft_clip(0.9701f));
  EXPECT_LT(aether_soft_clip(0.9999f), 1.0f);
}

// A pixel far above the log range used to overflow to infinity and come out black;
// every in-range code value keeps the value the unbounded power gives.
TEST(AetherFaults, OverRangeLogCodeValuesStayFiniteAndBright) {
  for (int gamut : {AE_SPACE_DWG, AE_SPACE_C3, AE_SPACE_C4})
    for (int resp : {AE_MODE_A, AE_MODE_B, AE_MODE_C})
      for (int lock : {0, 1})
        for (float v : {3.0f, 11.0f, 50.0f, 1000.0f, 1e6f, 1e30f, INFINITY}) {
          const KestraneAetherParams p =
              record({{"gamut", gamut}, {"resp", resp}, {"lumaLock", lock}, {"vizHUD", 0}}, 1, 1);
          const std::vector<float> o = engine(p, 0, 0, v, 0.5f, 0.5f);
          SCOPED_TRACE("gamut " + std::to_string(gamut) + " resp " + std::to_string(resp) + " lock " +
                       std::to_string(lock) + " in " + std::to_string(v));
          for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(o[i])) << i;
          // Far beyond that the master mix c + (res - c) cancels in float whatever the engine did.
          if (v <= 1e6f) {
            EXPECT_GT(o[0], 0.5f) << "a bright red must not go dark";
          }
        }
  // The bound leaves the whole legal code range alone.
  float base, offset;
  for (int gamut : {AE_SPACE_DWG, AE_SPACE_C4}) {
    const int isLog = aether_space(gamut, &base, &offset);
    ASSERT_EQ(isLog, 1);
    for (float c = -0.5f; c <= 1.5f; c += 0.125f)
      EXPECT_EQ(aether_linearise(c, isLog, base, offset), powf(2.0f, c * base - offset)) << c;
  }
}

// With a strong negative tilt at bright log values the response B exponent goes
// negative; its transmission then overflowed and the pixel rendered black.
TEST(AetherFaults, NegativeDensityExponentInResponseB) {
  for (int gamut : {AE_SPACE_DWG, AE_SPACE_C3, AE_SPACE_C4})
    for (float code : {0.85f, 0.9f, 0.95f, 1.0f})
      for (float dark : {0.0f, 0.2f})
        for (int lock : {0, 1}) {
          const KestraneAetherParams p =
              record({{"gamut", gamut}, {"resp", AE_MODE_B}, {"cyan", 2}, {"mag", 2}, {"yel", 2}, {"cTilt", -0.5},
                      {"mTilt", -0.5}, {"yTilt", -0.5}, {"dyeVol", 2}, {"ceilWeight", 1}, {"floorWeight", 1},
                      {"lumaLock", lock}, {"vizHUD", 0}},
                     1, 1);
          const std::vector<float> o = engine(p, 0, 0, code, code, dark);
          SCOPED_TRACE("gamut " + std::to_string(gamut) + " code " + std::to_string(code) + " dark " +
                       std::to_string(dark) + " lock " + std::to_string(lock));
          for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(o[i])) << i;
          EXPECT_GT(o[0] + o[1] + o[2], 0.5f) << o[0] << " " << o[1] << " " << o[2];
        }
  // The floor only touches negative exponents: response B at a positive exponent is
  // 1 - t^e, and a zero exponent gives no density at all.
  EXPECT_FLOAT_EQ(aether_density(0.4f, 2.0f, AE_MODE_B), 1.0f - 0.36f);
  EXPECT_EQ(aether_density(0.4f, -3.0f, AE_MODE_B), 0.0f);
  EXPECT_EQ(aether_density(0.99999f, -40.0f, AE_MODE_B), 0.0f);
  // Responses A and C keep the plain power, negative exponents included.
  EXPECT_FLOAT_EQ(aether_density(0.5f, -1.0f, AE_MODE_A), 2.0f);
  EXPECT_FLOAT_EQ(aether_density(0.5f, -1.0f, AE_MODE_C), 2.0f);
}

TEST(AetherFaults, UnknownChoiceValuesRenderLikeTheFirstOption) {
  const float in[][3] = {{0.7f, 0.5f, 0.2f}, {0.03f, 0.9f, 0.4f}, {1.2f, -0.1f, 0.6f}};
  for (int gamut : {-1, 5, 99})
    for (const auto& c : in) {
      const KestraneAetherParams odd = record({{"gamut", gamut}, {"cyan", 1.5}, {"vizHUD", 0}}, 1, 1);
      const KestraneAetherParams rec709 = record({{"gamut", 0}, {"cyan", 1.5}, {"vizHUD", 0}}, 1, 1);
      EXPECT_EQ(engine(odd, 0, 0, c[0], c[1], c[2]), engine(rec709, 0, 0, c[0], c[1], c[2])) << gamut;
    }
}

TEST(AetherEngine, StaysFiniteAndFlooredForHostileInputs) {
  const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 1e-42f, -0.0f};
  for (int gamut = 0; gamut < 5; ++gamut)
    for (int resp = 0; resp < 3; ++resp)
      for (float v : bad) {
        const KestraneAetherParams p = record({{"gamut", gamut}, {"resp", resp}, {"cyan", 2}, {"axisGuard", 0.5},
                                               {"volComp", 0.5}, {"mix", 0.7}, {"vizHUD", 0}},
                                              1, 1);
        const std::vector<float> o = engine(p, 0, 0, v, 0.5f, 0.25f, 0.3f);
        for (int i = 0; i < 3; ++i)
          EXPECT_TRUE(std::isfinite(o[i]) && o[i] >= 0.0f)
              << "gamut " << gamut << " resp " << resp << " in " << v << " out " << o[i];
        EXPECT_EQ(o[3], 0.3f);
      }
}

// ---- HUD -------------------------------------------------------------------------

// Pixels where the HUD-on render of a flat grey frame differs from the HUD-off one,
// rows counted upward from the bottom row; every HUD-on pixel keeps the source alpha.
ktest::Box hudBox(int width, int height, const Settings& extra = {}) {
  return ktest::hudRenders(harness(), "vizHUD", {0, 0, width, height}, extra).box();
}

TEST(AetherHud, GeometryAtTheThresholdWidths) {
  EXPECT_TRUE(hudBox(400, 300).empty());
  // 401 wide: radius 15.66, centre 28.2 from the right and bottom edges.
  ktest::Box b = hudBox(401, 300);
  ASSERT_FALSE(b.empty());
  ktest::expectBox(b, {357, 12, 388, 43});
  // 1920 x 1080, size 1: centre (1785, row 134), radius 75, ring 1.5 either side.
  b = hudBox(1920, 1080);
  ktest::expectBox(b, {1709, 58, 1861, 210});
  // Size 3: radius 225 and ring 4.5, while the margin stays 60: centre (1635, row 284).
  b = hudBox(1920, 1080, {{"hudSize", 3}});
  ktest::expectBox(b, {1406, 55, 1864, 513});
  // No outer ring at dye volume 0: the wheel ends inside the radius.
  b = hudBox(1920, 1080, {{"dyeVol", 0}});
  EXPECT_EQ(b.x1, 1711);
  EXPECT_EQ(b.x2, 1859);
}

TEST(AetherHud, ColoursOfRingsVectorsDotAndWheel) {
  enum Kind { Normal, Dim, Ring, Half, Cyan, Magenta, Yellow, Dot };
  struct Probe {
    const char* name;
    int x, y;  // rows counted upward from the bottom row
    Settings s;
    Kind kind;
  } probes[] = {
      {"outer ring on the radius", 1860, 134, {}, Ring},
      {"just outside the ring", 1862, 134, {}, Normal},
      {"dye volume 2 widens the ring", 1862, 134, {{"dyeVol", 2}}, Ring},
      {"ring inside the radius", 1859, 134, {}, Ring},
      {"dye volume 0: no ring inside", 1859, 134, {{"dyeVol", 0}}, Dim},
      {"dye volume 0: no ring outside", 1861, 134, {{"dyeVol", 0}}, Normal},
      {"half ring wins over the cyan vector", 1785, 97, {}, Half},
      {"cyan vector points down", 1785, 114, {}, Cyan},
      {"cyan vector ends at half radius", 1785, 98, {}, Cyan},
      {"past the cyan vector's end", 1785, 95, {}, Dim},
      {"cyan 2 reaches further", 1785, 95, {{"cyan", 2}}, Cyan},
      {"magenta vector right and up", 1802, 144, {}, Magenta},
      {"yellow vector left and up", 1768, 144, {}, Yellow},
      {"sum dot at the centre", 1785, 134, {}, Dot},
      {"sum dot beside the centre", 1782, 133, {}, Dot},
      {"cyan 2 pulls the dot down", 1788, 109, {{"cyan", 2}}, Dot},
      {"no dot there at cyan 1", 1788, 109, {}, Dim},
      {"inside the wheel", 1755, 164, {}, Dim},
      {"left of the wheel", 1700, 134, {}, Normal},
      {"size 3: ring right of the centre", 1860, 284, {{"hudSize", 3}}, Ring},
      {"size 3: ring above the centre", 1635, 509, {{"hudSize", 3}}, Ring},
      {"size 3: dot at the new centre", 1635, 284, {{"hudSize", 3}}, Dot},
      {"size 3: old centre is inside the wheel", 1785, 134, {{"hudSize", 3}}, Dim},
      // Each vector's length follows its own density: a swapped value shows here.
      {"magenta 2 reaches further", 1828, 159, {{"mag", 2}}, Magenta},
      {"magenta 1 ends at half radius", 1828, 159, {}, Dim},
      {"yellow 2 does not lengthen magenta", 1828, 159, {{"yel", 2}}, Dim},
      {"yellow 2 reaches further", 1741, 159, {{"yel", 2}}, Yellow},
      {"magenta 2 does not lengthen yellow", 1741, 159, {{"mag", 2}}, Dim},
      // Line widths grow with the HUD size: half ring 2.4, vectors 4.5 either side, dot 10.5.
      {"size 3: half ring 1.5 off its radius", 1749, 284, {{"hudSize", 3}}, Half},
      {"size 3: 2.5 off the half ring", 1750, 284, {{"hudSize", 3}}, Dim},
      {"size 3: cyan vector 4 beside its axis", 1639, 224, {{"hudSize", 3}}, Cyan},
      {"size 3: 5 beside the cyan axis", 1640, 224, {{"hudSize", 3}}, Dim},
      {"size 3: dot 9.4 from its centre", 1635, 293, {{"hudSize", 3}}, Dot},
      {"size 3: 11.4 from the dot's centre", 1635, 295, {{"hudSize", 3}}, Dim},
  };
  for (const Probe& pr : probes) {
    SCOPED_TRACE(pr.name);
    KestraneAetherParams p = record(pr.s, 1920, 1080);
    const std::vector<float> o = engine(p, pr.x, pr.y, 0.5f, 0.5f, 0.5f, 0.25f);
    p.p_VizHUD = 0;
    const std::vector<float> plain = engine(p, pr.x, pr.y, 0.5f, 0.5f, 0.5f, 0.25f);
    std::vector<float> want;
    switch (pr.kind) {
      case Normal: want = plain; break;
      case Dim: want = {plain[0] * 0.5f, plain[1] * 0.5f, plain[2] * 0.5f, 0.25f}; break;
      case Ring: want = {0.3f, 0.3f, 0.3f, 0.25f}; break;
      case Half: want = {0.2f, 0.2f, 0.2f, 0.25f}; break;
      case Cyan: want = {0.0f, 0.8f, 0.8f, 0.25f}; break;
      case Magenta: want = {0.8f, 0.0f, 0.8f, 0.25f}; break;
      case Yellow: want = {0.8f, 0.8f, 0.0f, 0.25f}; break;
      case Dot: want = {0.95f, 0.95f, 0.95f, 0.25f}; break;
    }
    EXPECT_EQ(o, want);
  }
}

// At mix 0 with the HUD on the frame renders: outside the wheel the source with
// negatives raised to 0 and nothing clamped above; inside, half the source, unclamped.
// The CPU row loops draw the HUD only inside the box the frame declares: every pixel
// outside it must render the same with the HUD compiled away, also at sizes a host
// sends outside their range (a NaN size leaves the geometry undefined: the whole frame).
TEST(AetherHud, BoxCoversEveryHudPixel) {
  const int W = 1000, H = 420;
  const Settings cases[] = {
      {},
      {{"hudSize", 3}, {"dyeVol", 2}},
      {{"hudSize", 0.5}, {"dyeVol", 0}, {"cyan", 2}, {"mag", 0.5}},
      {{"hudSize", 7}, {"dyeVol", 40}},
      {{"hudSize", -2}, {"dyeVol", -5}},
      {{"hudSize", -0.3}, {"dyeVol", 3}},
      {{"hudSize", NAN}},
      {{"hudSize", INFINITY}},
      {{"dyeVol", NAN}, {"yel", -4}},
      {{"hudSize", 1e30}},
  };
  for (const Settings& c : cases) {
    const KestraneAetherParams p = record(c, W, H);
    EXPECT_EQ(ktest::changedOutsideHudBox<AetherFrame>(p, W, H, aether_frame, aether_pixel), 0)
        << "hudSize " << p.p_HUD_Size << " dyeVol " << p.p_DyeVol;
  }
}

TEST(AetherHud, MixZeroWithTheHudOn) {
  khost::Image src(OfxRectI{0, 0, 1920, 1080});
  src.fill(-0.2f, 1.7f, 0.4f, 0.6f);
  const ktest::RenderResult r = harness().render(src, {{"mix", 0}, {"vizHUD", 1}});
  ASSERT_EQ(r.status, kOfxStatOK);
  EXPECT_EQ(std::vector<float>(r.output.at(10, 10), r.output.at(10, 10) + 4),
            (std::vector<float>{0.0f, 1.7f, 0.4f, 0.6f}));
  EXPECT_EQ(std::vector<float>(r.output.at(1700, 134), r.output.at(1700, 134) + 4),
            (std::vector<float>{0.0f, 1.7f, 0.4f, 0.6f}));
  EXPECT_EQ(std::vector<float>(r.output.at(1755, 164), r.output.at(1755, 164) + 4),
            (std::vector<float>{-0.1f, 0.85f, 0.2f, 0.6f}));
  EXPECT_EQ(std::vector<float>(r.output.at(1860, 134), r.output.at(1860, 134) + 4),
            (std::vector<float>{0.3f, 0.3f, 0.3f, 0.6f}));

  // The chart's out-of-range rows pass unchanged everywhere away from the wheel.
  const khost::Image chart = khost::makeChart(640, 360);
  const ktest::RenderResult c = harness().render(chart, {{"mix", 0}, {"vizHUD", 1}});
  ASSERT_EQ(c.status, kOfxStatOK);
  const double b = 640.0 / 1920.0, rad = 75 * b, cx = 640 - 60 * b - rad, cy = 360 - 60 * b - rad;
  long checked = 0;
  for (int y = 0; y < 360; ++y)
    for (int x = 0; x < 640; ++x) {
      if (std::hypot(x - cx, (359 - y) - cy) < rad + 1.5 * b + 1) continue;
      const float* s = chart.at(x, y);
      const float* o = c.output.at(x, y);
      for (int i = 0; i < 3; ++i) ASSERT_EQ(o[i], std::max(s[i], 0.0f)) << x << "," << y;
      ASSERT_EQ(o[3], s[3]);
      ++checked;
    }
  EXPECT_GT(checked, 640 * 300);
}

// ---- Back-ends ------------------------------------------------------------------------

TEST(AetherBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(960, 540);
  const Settings cases[] = {
      {},
      {{"gamut", 2}, {"resp", 1}, {"cTilt", 0.4}, {"mTilt", -0.3}, {"axisGuard", 0.6}, {"cyan", 1.4}},
      {{"gamut", 4}, {"resp", 2}, {"volComp", 0.8}, {"yel", 1.7}, {"floorWeight", 0.5}, {"hudSize", 2.2}},
      {{"gamut", 3}, {"lumaLock", 0}, {"mix", 0.6}, {"dyeVol", 1.6}, {"ceilWeight", 0.7}, {"mag", 0.6}},
      {{"gamut", 1}, {"resp", 1}, {"cyan", 2}, {"yTilt", -0.5}, {"volComp", 1}, {"axisGuard", 1}, {"hudSize", 0.5}},
  };
  // The HUD geometry stays in floats with no truncation: not even its edges may differ.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, cases, "vizHUD",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol);
}

TEST(AetherBackends, ABrokenProgramIsReportedUnderTheEffectsName) {
  ktest::expectBrokenProgramReported("Aether", "Aether");
}

TEST(AetherBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestraneAetherKernelBuffers", "KestraneAetherKernelFunc");
}

}  // namespace
