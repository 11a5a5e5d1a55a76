// Negative end to end through the stand-in host: description, record, identity,
// engine values, HUD geometry and colours, and the three back-ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "Fixture.h"
#include "KestraneNegativeEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

// Table values against the float engine: a few float roundings through exp, pow and tanh.
const float kPixelTol = 3e-6f;
// CPU against OpenCL and the emulated CUDA kernel: the same text, the same order of
// operations, no contraction; only the math libraries' last bits may differ.
const double kParityTol = 2e-5;

KTEST_HARNESS("Negative")

// Record field of a page identifier (the kernel names four of them differently).
std::string fieldOf(const std::string& param) {
  if (param == "densityScale") return "scale";
  if (param == "emulsionChem") return "chem";
  if (param == "dmaxArch") return "dmax";
  if (param == "neutralBias") return "nBias";
  return param;
}

// The record the bundle fills from these settings (page defaults for the rest).
KestraneNegativeParams record(const Settings& s, int width, int height) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(NEGATIVE_PARAMS, KestraneNegativeParams);
  return ktest::recordFrom<KestraneNegativeParams>(fields, s, width, height, [](KestraneNegativeParams& p) {
    p.density = 0; p.scale = 0; p.chem = 0; p.dmax = 0; p.baseTint = 0.3f; p.chemicalLinkage = 0.15f;
    p.stability = 1; p.nBias = 0.2f; p.inertia = 0.4f; p.edgeKnee = 0.75f; p.shine = 0.5f; p.shadowProt = 0.2f;
    p.hudSize = 1; p.hudOnOff = 1;
  }, fieldOf);
}

std::vector<float> engineAt(const KestraneNegativeParams& p, int x, int y, float r, float g, float b, float a) {
  return ktest::transformPixel<std::vector<float>>(kestrane_negative_transform, p, x, y, r, g, b, a);
}

khost::Image engineImage(const khost::Image& src, const KestraneNegativeParams& p) {
  return ktest::runEngine(src, [&](int x, int y, const float* in, float* out) {
    kestrane_negative_transform(x, y, in[0], in[1], in[2], in[3], &p, &out[0], &out[1], &out[2], &out[3]);
  });
}

// ---- Description ---------------------------------------------------------------

TEST(NegativeDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  // No control carries a number: one text for all three labels.
  const std::vector<P> page{
      {"density", D, "Film Density", "", "", 0, 0, 2},
      {"densityScale", C, "Density Scaling", "", "", 0, 0, 0, {"Linear", "Density Units"}},
      {"emulsionChem", C, "Emulsion Chemistry", "", "", 0, 0, 0, {"Kodak", "Fuji"}},
      {"dmaxArch", C, "DMax Architecture", "", "", 0, 0, 0, {"Kodak Architecture", "Fuji Architecture"}},
      {"baseTint", D, "Base Tint", "", "", 0.3, 0, 1},
      {"chemicalLinkage", D, "Chemical Linkage", "", "", 0.15, 0, 0.5},
      {"stability", D, "Neutral Stability", "", "", 1, 0, 1},
      {"neutralBias", D, "Neutral Dye Bias", "", "", 0.2, 0, 1},
      {"inertia", D, "Density Inertia", "", "", 0.4, 0.1, 1.5},
      {"edgeKnee", D, "Compression Pivot", "", "", 0.75, 0.1, 0.9},
      {"shine", D, "Luma Independence", "", "", 0.5, 0, 1},
      {"shadowProt", D, "Shadow Protection", "", "", 0.2, 0, 1},
      {"hudSize", D, "HUD Scale", "", "", 1, 0.5, 2},
      {"hudOnOff", B, "Show HUD", "", "", 1},
  };
  ktest::expectDescription(
      harness(),
      {".negative", 5, 0, "Kestrane Negative",
       "Pure Emulsion Physics v5.0 — Kodak/Fuji spectral chemistry, DMax architecture, inter-image linkage, "
       "shadow protection."},
      page);
}

TEST(NegativeDescription, RecordStartsWithAFloatThenThreeIntsAndFollowsThePage) {
  ktest::expectRecordFields(KTEST_FIELDS(NEGATIVE_PARAMS, KestraneNegativeParams),
                            {"float density", "int scale", "int chem", "int dmax", "float baseTint",
                             "float chemicalLinkage", "float stability", "float nBias", "float inertia",
                             "float edgeKnee", "float shine", "float shadowProt", "float hudSize", "int hudOnOff"});
  EXPECT_EQ(offsetof(KestraneNegativeParams, width), 56u);
  EXPECT_EQ(offsetof(KestraneNegativeParams, height), 60u);
  EXPECT_EQ(sizeof(KestraneNegativeParams), 64u);
  EXPECT_TRUE((std::is_same<decltype(KestraneNegativeParams::density), float>::value));
  EXPECT_TRUE((std::is_same<decltype(KestraneNegativeParams::hudOnOff), int>::value));
}

// Every page parameter lands in its own record field: the bundle's render equals the
// engine run on a record filled by hand, and each change shows on the chart.
TEST(NegativeDescription, EachParameterReachesItsRecordField) {
  // Exact against the engine run by hand, so the bundle renders on the scalar path;
  // the back-end checks hold the vector paths to that one.
  ktest::CpuPathScope scalar("scalar");
  const khost::Image chart = khost::makeChart(1000, 240);
  const Settings base{{"density", 1.3}};
  const ktest::RenderResult baseRender = harness().render(chart, base);
  ASSERT_EQ(baseRender.status, kOfxStatOK);
  const std::pair<std::string, double> changes[] = {
      {"density", 0.7},   {"densityScale", 1},      {"emulsionChem", 1}, {"dmaxArch", 1},    {"baseTint", 0.9},
      {"chemicalLinkage", 0.45}, {"stability", 0.2}, {"neutralBias", 0.9}, {"inertia", 1.2}, {"edgeKnee", 0.3},
      {"shine", 0.9},     {"shadowProt", 0.8},      {"hudSize", 1.7},    {"hudOnOff", 0},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.first);
    Settings s = base;
    s.push_back(change);
    const ktest::RenderResult r = harness().render(chart, s);
    ASSERT_EQ(r.status, kOfxStatOK);
    const khost::Image direct = engineImage(chart, record(s, chart.width(), chart.height()));
    EXPECT_EQ(ktest::compare(r.output, direct).maxAbs, 0.0);
    EXPECT_GT(ktest::compare(r.output, baseRender.output).maxAbs, 1e-3);
  }
}

TEST(NegativeDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(), {
                     {{{"density", 0}, {"hudOnOff", 0}}, true},
                     // Other parameters take no part, though rendering would still move non-grey pixels.
                     {{{"density", 0}, {"hudOnOff", 0}, {"shine", 1}, {"neutralBias", 1}, {"edgeKnee", 0.1},
                       {"densityScale", 1}, {"emulsionChem", 1}},
                      true},
                     {{}, false},  // the defaults: density 0 with the HUD on
                     {{{"density", 0}, {"hudOnOff", 1}}, false},
                     {{{"density", 0.01}, {"hudOnOff", 0}}, false},
                     {{{"density", 2}, {"hudOnOff", 1}}, false},
                 });
}

// ---- Engine values, worked out from the formulas in double precision -------------

const ktest::PixelCase kPixelCases[] = {
#include "negative_cases.inc"
};

// Rendered with the HUD off, so the density-0 rows are real renders of settings the
// host would have been told to skip.
TEST(NegativeEngine, PixelTableThroughTheBundle) {
  ktest::expectPixelTable(harness(), kPixelCases, kPixelTol, {{"hudOnOff", 0}});
}

// Density Units give w0 = (10^density - 1) / 9: 0, 1 and 11 at densities 0, 1 and 2, so
// those renders equal the linear scale at w0; any other scale value is linear.
TEST(NegativeEngine, DensityUnitsMatchTheLinearScaleAtTheirWeight) {
  const khost::Image chart = khost::makeChart(256, 160);
  struct Case {
    Settings units, linear;
  } cases[] = {
      {{{"densityScale", 1}, {"density", 0}}, {{"density", 0}}},
      {{{"densityScale", 1}, {"density", 1}}, {{"density", 1}}},
      {{{"densityScale", 1}, {"density", 2}}, {{"density", 11}}},
      {{{"densityScale", 2}, {"density", 1.5}}, {{"density", 1.5}}},
  };
  for (const Case& c : cases) {
    Settings a = c.units, b = c.linear;
    a.push_back({"hudOnOff", 0});
    b.push_back({"hudOnOff", 0});
    const ktest::RenderResult ra = harness().render(chart, a), rb = harness().render(chart, b);
    EXPECT_EQ(ktest::compare(ra.output, rb.output).maxAbs, 0.0) << "density " << c.units[1].second;
  }
}

// The chemistry and D-Max tables take the Fuji column for any non-zero choice.
TEST(NegativeEngine, AnyNonZeroChoiceActsAsFuji) {
  const khost::Image chart = khost::makeChart(256, 160);
  auto render = [&](Settings s) {
    s.push_back({"density", 1.6});
    s.push_back({"hudOnOff", 0});
    return harness().render(chart, s).output;
  };
  const khost::Image kodak = render({}), fujiChem = render({{"emulsionChem", 1}}),
                     fujiDmax = render({{"dmaxArch", 1}});
  EXPECT_GT(ktest::compare(kodak, fujiChem).maxAbs, 1e-3);
  EXPECT_GT(ktest::compare(kodak, fujiDmax).maxAbs, 1e-3);
  for (int v : {2, -1, 9}) {
    EXPECT_EQ(ktest::compare(render({{"emulsionChem", v}}), fujiChem).maxAbs, 0.0) << "chemistry " << v;
    EXPECT_EQ(ktest::compare(render({{"dmaxArch", v}}), fujiDmax).maxAbs, 0.0) << "D-Max " << v;
  }
}

// At density 0 a grey has no saturation and its own processed hue: every setting
// leaves it where it was (the Rec.709 weights sum to 1, up to float rounding).
TEST(NegativeEngine, GreysPassAtDensityZero) {
  khost::Image ramp(OfxRectI{0, 0, 257, 1});
  for (int x = 0; x < 257; ++x) {
    const float v = static_cast<float>(x) / 256.0f;
    float* p = ramp.at(x, 0);
    p[0] = p[1] = p[2] = v;
    p[3] = 1.0f;
  }
  const Settings cases[] = {
      {},
      {{"shine", 1}, {"neutralBias", 1}, {"stability", 0}, {"edgeKnee", 0.1}},
      {{"emulsionChem", 1}, {"dmaxArch", 1}, {"baseTint", 1}, {"chemicalLinkage", 0.5}, {"densityScale", 1}},
  };
  for (const Settings& c : cases) {
    Settings s = c;
    s.push_back({"hudOnOff", 0});
    const ktest::RenderResult r = harness().render(ramp, s);
    ASSERT_EQ(r.status, kOfxStatOK);
    EXPECT_LE(ktest::compare(r.output, ramp).maxAbs, 2.5e-7);  // two steps of a float near 1
  }
}

// Non-finite and extreme sources never leave the normal write outside [0, 1].
TEST(NegativeEngine, NormalWriteStaysInRangeForHostileInputs) {
  const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 1e-42f, -0.0f};
  const Settings settings[] = {
      {{"hudOnOff", 0}},
      {{"density", 2}, {"densityScale", 1}, {"shadowProt", 0}, {"hudOnOff", 0}},
      {{"density", 2}, {"densityScale", 1}, {"emulsionChem", 1}, {"dmaxArch", 1}, {"stability", 0},
       {"neutralBias", 1}, {"shine", 1}, {"hudOnOff", 0}},
  };
  for (const Settings& s : settings)
    for (float v : bad)
      for (int channel = 0; channel < 3; ++channel) {
        const KestraneNegativeParams p = record(s, 1, 1);
        float in[3] = {0.5f, 0.25f, 0.1f};
        in[channel] = v;
        const std::vector<float> o = engineAt(p, 0, 0, in[0], in[1], in[2], 1.0f);
        for (int i = 0; i < 3; ++i)
          EXPECT_TRUE(o[i] >= 0.0f && o[i] <= 1.0f)
              << "density " << p.density << " in " << v << " at channel " << channel << " out " << o[i];
      }
}

// ---- HUD -------------------------------------------------------------------------

// A flat grey 0.5 at density 0 comes out as 0.5: HUD pixels are white or 0.15.
khost::Image renderFlat(OfxRectI bounds, const Settings& s, Backend backend = Backend::CPU) {
  khost::Image src(bounds);
  src.fill(0.5f, 0.5f, 0.5f, 0.75f);
  ktest::RenderResult r = harness().render(src, s, backend);
  EXPECT_EQ(r.status, kOfxStatOK);
  return r.output;
}

TEST(NegativeHud, BoxGeometryAtTheThresholdWidthsAndScales) {
  // Boxes on a flat grey, rows counted upward from the output's bottom row.
  const std::vector<ktest::HudBoxCase> cases{
      {{0, 0, 800, 300}, 1, Backend::CPU, {}},
      {{0, 0, 800, 300}, 2, Backend::CPU, {}},
      // 801 wide: box 91 x 62, margin 25.
      {{0, 0, 801, 100}, 1, Backend::CPU, {685, 24, 776, 86}},
      // 1920: columns 1640..1860, from the top rows H - 210 .. H - 60.
      {{0, 0, 1920, 300}, 1, Backend::CPU, {1640, 59, 1860, 209}},
      {{0, 0, 1920, 300}, 1, Backend::OpenCL, {1640, 59, 1860, 209}},
      // Scale 2 doubles box and margin: 440 x 300 with a margin of 120.
      {{0, 0, 1920, 480}, 2, Backend::CPU, {1360, 119, 1800, 419}},
      // Scale 0.5: 110 x 75, margin 30.
      {{0, 0, 1920, 300}, 0.5, Backend::CPU, {1780, 29, 1890, 104}},
      // Bounds away from the origin: the box follows the output's own corner.
      {{-300, 200, 1620, 500}, 1, Backend::CPU, {1640, 59, 1860, 209}},
      {{-300, 200, 1620, 500}, 1, Backend::OpenCL, {1640, 59, 1860, 209}},
  };
  ktest::expectHudBoxes(harness(), "hudOnOff", "hudSize", cases, 0.5f,
                        [](const ktest::HudBoxCase& c, const ktest::HudRenders& m) {
                          // Without the HUD the frame keeps the grey.
                          for (size_t i = 0; i < m.off.pixels.size(); i += 4)
                            for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(m.off.pixels[i + k], 0.5f, 1e-7f);
                          if (c.box.empty()) return;
                          // Both ends included and the box filled.
                          const ktest::Box b = m.box();
                          EXPECT_EQ(m.count(b.x1, b.x2), static_cast<long>(c.box.x2 - c.box.x1 + 1) *
                                                             (c.box.y2 - c.box.y1 + 1));
                        });
}

// The knee curve in white over the dimmed result; rows counted upward, box rows 59..209.
TEST(NegativeHud, CurveFollowsTheKneeAndTheRestIsDimmed) {
  struct Column {
    double pivot;
    int x;
    std::vector<int> white;
  } columns[] = {
      {0.75, 1640, {59, 60, 61}},                 // nx 0: the diagonal starts at the bottom
      {0.75, 1750, {132, 133, 134, 135, 136}},    // nx 0.5: still on the diagonal
      {0.75, 1860, {198, 199, 200, 201, 202}},    // nx 1: 0.75 + 0.25 tanh 1 = 0.940
      {0.5, 1805, {167, 168, 169, 170}},          // nx 0.75: 0.5 + 0.5 tanh 0.5 = 0.731
      {0.5, 1860, {189, 190, 191, 192, 193}},     // nx 1: 0.881
  };
  for (const Column& c : columns) {
    SCOPED_TRACE("pivot " + std::to_string(c.pivot) + " column " + std::to_string(c.x));
    const khost::Image out = renderFlat({0, 0, 1920, 300}, {{"edgeKnee", c.pivot}});
    std::vector<int> white;
    for (int y = 59; y <= 209; ++y) {
      const float* p = out.at(c.x, y);
      if (p[0] == 1.0f && p[1] == 1.0f && p[2] == 1.0f) {
        white.push_back(y);
      } else {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], 0.15f, 1e-7f) << "row " << y;
      }
    }
    EXPECT_EQ(white, c.white);
  }
}

// Box pixels show 0.3 times the result before the clamp; out-of-range sources may be
// amplified by the absorption there (bounded by the D-Max), and alpha stays the source's.
TEST(NegativeHud, DimmedResultIsNotClamped) {
  const int W = 1920, H = 300, x = 1700, y = 180;  // inside the box, off the curve
  struct Case {
    float in[3];
    Settings s;
    double out[3];
    double tol;  // relative to values above 1
  } cases[] = {
      {{0.8f, 0.4f, 0.2f}, {}, {0.244199745, 0.119549936, 0.0591374841}, 3e-6},
      {{-0.2f, -0.2f, -0.2f}, {}, {-0.06, -0.06, -0.06}, 3e-6},
      {{3.0f, 3.0f, 3.0f}, {}, {0.9, 0.9, 0.9}, 3e-6},
      // 3 in red absorbs negatively: 4.66 before dimming.
      {{3.0f, 0.1f, 0.1f}, {{"density", 1}, {"shine", 0}}, {1.39826496, 0.025552014, 0.0219534555}, 3e-6},
      // Luma 0.26 out of 10.63 - 10.37 in float, then exp(26): finite, only good to about 1e-4.
      {{50.0f, -14.5f, 0.0f},
       {{"density", 2}, {"densityScale", 1}, {"shine", 0}, {"shadowProt", 0}},
       {3.12398392e12, -0.137911624, 0.0},
       1e-4},
  };
  for (const Case& c : cases) {
    const KestraneNegativeParams p = record(c.s, W, H);
    const std::vector<float> o = engineAt(p, x, y, c.in[0], c.in[1], c.in[2], 0.375f);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(o[i], c.out[i], c.tol * std::max(1.0, std::fabs(c.out[i])))
          << "source " << c.in[0] << " channel " << i;
    EXPECT_EQ(o[3], 0.375f);
  }
  // The HUD switch off: the same pixel takes the normal, clamped write.
  const KestraneNegativeParams off = record({{"hudOnOff", 0}}, W, H);
  EXPECT_EQ(engineAt(off, x, y, 3.0f, 3.0f, 3.0f, 0.375f), (std::vector<float>{1, 1, 1, 0.375f}));
  EXPECT_EQ(engineAt(off, x, y, -0.2f, -0.2f, -0.2f, 0.375f), (std::vector<float>{0, 0, 0, 0.375f}));
}

// ---- Back-ends ------------------------------------------------------------------------

TEST(NegativeBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1100, 620);
  const Settings variants[] = {
      {},
      {{"density", 1.2}},
      {{"density", 1.7}, {"densityScale", 1}, {"emulsionChem", 1}, {"baseTint", 0.8}, {"chemicalLinkage", 0.4},
       {"shadowProt", 0}, {"hudSize", 1.6}},
      {{"density", 2}, {"densityScale", 1}, {"dmaxArch", 1}, {"stability", 0.3}, {"neutralBias", 0.9},
       {"inertia", 0.1}, {"edgeKnee", 0.2}, {"shine", 1}, {"hudSize", 0.5}},
      {{"density", 0.6}, {"emulsionChem", 1}, {"dmaxArch", 1}, {"inertia", 1.5}, {"edgeKnee", 0.9}, {"shine", 0},
       {"shadowProt", 1}, {"hudSize", 2}},
  };
  // No outliers allowed, on the HUD's curve either.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, variants, "hudOnOff",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol);
}

// The vector CPU paths leave the HUD to the scalar one inside a box the engine
// works out per frame: at any HUD size, in its range or not, that box must hold the
// whole HUD, or the vector paths would draw graded pixels where the HUD belongs.
TEST(NegativeBackends, VectorPathsAgreeWithTheScalarOneAtAnyHudSize) {
  const double sizes[] = {0.5, 1, 2, -1, 3.5, 40, 1e15, 1e30, -1e30, NAN, INFINITY, -INFINITY};
  for (int width : {801, 1203}) {
    const khost::Image chart = khost::makeChart(width, 330);
    for (int chem = 0; chem < 2; ++chem)
      for (double size : sizes) {
        SCOPED_TRACE("width " + std::to_string(width) + " chemistry " + std::to_string(chem) + " size " +
                     std::to_string(size));
        ktest::expectCpuPathsAgree(harness(), chart, {{"emulsionChem", chem}, {"density", 1.3}, {"hudSize", size}},
                                   kParityTol, 0);
      }
  }
}

TEST(NegativeBackends, ABrokenProgramIsReportedUnderTheEffectsName) {
  ktest::expectBrokenProgramReported("Negative", "Negative");
}

TEST(NegativeBundle, CarriesTheKernelsUnderTheirNames) {
  ktest::expectBundleContents(harness().bundle(), "KestraneNegativeKernelBuffers", "KestraneNegativeKernelFunc");
}

}  // namespace
