// Elements end to end through the stand-in host and on its engine directly:
// description, record, identity, engine values, the density-link and cushion
// guards, HUD geometry and colours, and the three back-ends.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "Fixture.h"
#include "KestraneElementsEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: the same text, the same order of
// operations, no contraction; only the math libraries' last bits may differ.
const double kParityTol = 2e-5;

KTEST_HARNESS("Elements")

// Page identifier -> record field, as the page binds them, in page order.
const std::vector<std::pair<std::string, std::string>> kBindings{
    {"engine", "p_Engine"},          {"gamut", "p_Gamut"},          {"hiComp", "p_HiComp"},
    {"temperature", "p_Temp"},       {"tint", "p_Tint"},            {"shadowBias", "p_ShadowBias"},
    {"dyeThickness", "p_DyeThickness"}, {"inertia", "p_Inertia"},   {"exposureEV", "p_Exp"},
    {"contrast", "p_Contrast"},      {"contrastPivot", "p_Pivot"},  {"spectralVolume", "p_SVC"},
    {"compPivot", "p_EdgeKnee"},     {"densityLink", "p_DensLink"}, {"lumaIndep", "p_Shine"},
    {"mix", "p_Mix"},                {"showHUD", "p_VizHUD"},
};

// The record the bundle fills for these settings on a width x height output.
KestraneElementsParams record(const Settings& s, int width, int height) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(ELEMENTS_PARAMS, KestraneElementsParams);
  static const ktest::FieldOf fieldOf = ktest::renamed(kBindings);
  return ktest::recordFrom<KestraneElementsParams>(fields, s, width, height, [](KestraneElementsParams& p) {
    p.p_Engine = 1; p.p_Gamut = 0; p.p_HiComp = 1; p.p_Temp = 0; p.p_Tint = 0; p.p_ShadowBias = 0.5f;
    p.p_DyeThickness = 0.5f; p.p_Inertia = 0.382f; p.p_Exp = 0; p.p_Contrast = 1; p.p_Pivot = 0.4f;
    p.p_SVC = 0; p.p_EdgeKnee = 0; p.p_DensLink = 0; p.p_Shine = 1; p.p_Mix = 1; p.p_VizHUD = 1;
  }, fieldOf);
}

ElementsGrade grade(const Settings& s, float r, float g, float b) {
  const KestraneElementsParams p = record(s, 1, 1);
  ElementsGrade o;
  elem_grade(r, g, b, &p, &o);
  return o;
}

std::vector<float> enginePixel(const KestraneElementsParams& p, int x, int y, float v, float a) {
  return ktest::transformPixel<std::vector<float>>(kestrane_elements_transform, p, x, y, v, v, v, a);
}

// ---- Description ---------------------------------------------------------------

TEST(ElementsDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"engine", C, "Balance Engine", "", "", 1, 0, 0, {"Linear Offset Legacy", "AETHER Dye Planckian"}},
      {"gamut", C, "Color Space", "", "", 0, 0, 0, {"Rec.709", "Rec.2020", "DWG", "LogC3", "LogC4"}},
      {"hiComp", B, "Highlight Compression", "", "", 1},
      {"temperature", D, "1. Temperature", "Temperature", "Temperature", 0, -1, 1},
      {"tint", D, "2. Tint", "Tint", "Tint", 0, -1, 1},
      {"shadowBias", D, "3. Shadow Bias", "Shadow Bias", "Shadow Bias", 0.5, 0, 1},
      {"dyeThickness", D, "4. Dye Thickness", "Dye Thickness", "Dye Thickness", 0.5, 0, 1},
      {"inertia", D, "5. Balance Inertia", "Balance Inertia", "Balance Inertia", 0.382, 0, 1},
      {"exposureEV", D, "6. Exposure Index EV", "Exposure Index EV", "Exposure Index EV", 0, -2, 2},
      {"contrast", D, "7. Organic Contrast", "Organic Contrast", "Organic Contrast", 1, 1, 2},
      {"contrastPivot", D, "8. Contrast Pivot", "Contrast Pivot", "Contrast Pivot", 0.4, 0, 1},
      {"spectralVolume", D, "9. Spectral Volume", "Spectral Volume", "Spectral Volume", 0, 0, 2},
      {"compPivot", D, "10. Compression Pivot", "Compression Pivot", "Compression Pivot", 0, 0, 1},
      {"densityLink", D, "11. Density Link", "Density Link", "Density Link", 0, 0, 1},
      {"lumaIndep", D, "12. Luma Independence", "Luma Independence", "Luma Independence", 1, 0, 1},
      {"mix", D, "Master Mix", "", "", 1, 0, 1},
      {"showHUD", B, "Show HUD", "", "", 1},
  };
  ktest::expectDescription(
      harness(),
      {".elements", 13, 0, "Kestrane Elements",
       "Elements v13.0 — Unified Balance + Prime. Dual engine (Linear Offset Legacy / AETHER Dye Planckian) with "
       "subtractive exposure, organic contrast, spectral volume, density link, and 3-part HUD."},
      page);
}

TEST(ElementsDescription, RecordAndKernelArgumentsFollowTheTable) {
  const std::vector<ktest::Field> fields = KTEST_FIELDS(ELEMENTS_PARAMS, KestraneElementsParams);
  ktest::expectRecordFields(fields,
                            {"int p_Engine", "int p_Gamut", "int p_HiComp", "float p_Temp", "float p_Tint",
                             "float p_ShadowBias", "float p_DyeThickness", "float p_Inertia", "float p_Exp",
                             "float p_Contrast", "float p_Pivot", "float p_SVC", "float p_EdgeKnee",
                             "float p_DensLink", "float p_Shine", "float p_Mix", "int p_VizHUD"});
  EXPECT_EQ(offsetof(KestraneElementsParams, width), 68u);
  EXPECT_EQ(offsetof(KestraneElementsParams, height), 72u);
  EXPECT_EQ(sizeof(KestraneElementsParams), 76u);
  // The page binds its identifiers to the fields in page order.
  ASSERT_EQ(kBindings.size(), fields.size());
  for (std::size_t i = 0; i < kBindings.size(); ++i)
    EXPECT_EQ(kBindings[i].second, fields[i].name()) << kBindings[i].first;
}

TEST(ElementsDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(),
      {
          {{{"mix", 0}, {"showHUD", 0}}, true},
          // No other parameter takes part.
          {{{"mix", 0}, {"showHUD", 0}, {"temperature", 1}, {"exposureEV", 2}, {"contrast", 2}, {"engine", 0}}, true},
          {{{"mix", 0}, {"showHUD", 1}}, false},
          {{{"mix", 0.001}, {"showHUD", 0}}, false},
          {{{"mix", 1}, {"showHUD", 0}}, false},
          {{}, false},
      });
}

// ---- Engine values, worked out from the formulas in double precision -------------

const ktest::PixelCase kPixelCases[] = {
#include "elements_cases.inc"
};

// The mixed result before the output write: what the HUD panels show, dimmed.
const ktest::PixelCase kRawCases[] = {
#include "elements_raw_cases.inc"
};

TEST(ElementsEngine, PixelTableThroughTheBundle) { ktest::expectPixelTable(harness(), kPixelCases, kPixelTol); }

// The same values from the GPU kernels, among them the density-link pixels far
// above 1.1, whose guard rests on each platform's exp overflowing to inf.
TEST(ElementsEngine, PixelTableOnTheGpuKernels) {
  ktest::expectPixelTable(harness(), kPixelCases, kPixelTol, {}, Backend::OpenCL);
  ktest::expectPixelTableOnCuda(kPixelCases, kPixelTol, {}, [](const Settings& s) { return record(s, 1, 1); });
}

TEST(ElementsEngine, MixedResultBeforeTheWrite) {
  for (const ktest::PixelCase& c : kRawCases) {
    SCOPED_TRACE(c.name);
    const ElementsGrade g = grade(c.settings, c.in[0], c.in[1], c.in[2]);
    const float got[3] = {g.R, g.G, g.B};
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(got[i], c.out[i], kPixelTol * std::fmax(1.0f, std::fabs(c.out[i]))) << "channel " << i;
  }
}

TEST(ElementsEngine, GreysPassUnchangedWithHighlightCompressionOff) {
  const float greys[] = {0.00005f, 0.0001f, 0.001f, 0.01f, 0.05f, 0.18f, 0.3f, 0.5f, 0.75f, 0.9f, 0.97f, 0.999f};
  for (int engine = 0; engine < 2; ++engine)
    for (float v : greys) {
      const ElementsGrade g = grade({{"engine", engine}, {"hiComp", 0}}, v, v, v);
      EXPECT_NEAR(g.R, v, 1e-6f * std::fmax(v, 0.05f)) << "engine " << engine << " grey " << v;
      EXPECT_EQ(g.R, g.G);
      EXPECT_EQ(g.R, g.B);
    }
}

// Kept as designed: the AETHER density floor turns every channel at or above 1
// into 0.999999 before the exposure, so 1.0 and 7.0 grade alike and stay below 1.
TEST(ElementsEngine, AetherFloorsChannelsAtOrAboveOneBeforeExposure) {
  for (float v : {1.0f, 1.5f, 7.0f}) {
    const ElementsGrade g = grade({{"hiComp", 0}}, v, v, v);
    EXPECT_LT(g.R, 1.0f) << v;
    EXPECT_GT(g.R, 0.9999985f) << v;
    ktest::RenderResult r = harness().render(ktest::pixel(v, v, v), {{"hiComp", 0}});
    EXPECT_LT(r.output.pixels[0], 1.0f) << v;
  }
  const ElementsGrade one = grade({{"hiComp", 0}, {"exposureEV", 1}}, 1.0f, 0.4f, 0.2f);
  const ElementsGrade seven = grade({{"hiComp", 0}, {"exposureEV", 1}}, 7.0f, 0.4f, 0.2f);
  // Equal up to the rounding of the mix with the differing source.
  EXPECT_NEAR(one.R, seven.R, 1e-6f);
  EXPECT_NEAR(one.G, seven.G, 1e-6f);
  // The Linear engine keeps them apart.
  const ElementsGrade lin1 = grade({{"engine", 0}, {"hiComp", 0}, {"exposureEV", 1}}, 1.0f, 0.4f, 0.2f);
  const ElementsGrade lin7 = grade({{"engine", 0}, {"hiComp", 0}, {"exposureEV", 1}}, 7.0f, 0.4f, 0.2f);
  EXPECT_GT(lin7.R, lin1.R + 1.0f);
}

// ---- Faults mended ----------------------------------------------------------------

// exp(-d_w (1.1 - res)) overflowed for res far above 1.1, and with luma independence 1
// the blend gave inf * 0 = NaN: the Linear engine at contrast 2, density link 1 turned
// (100, -38, 0) into NaN, written as 0. Now the exponent is held where the product
// would overflow; finite results are untouched.
// Without link weight (contrast 1, no density link) the engine skips the link's exp
// and log: its shortcut must give the link's own values, bit for bit, for the weights
// such a frame can produce (0 times a value in [0, inf]) and any channel.
TEST(ElementsEngine, UnweightedDensityLinkIsTheLinkItself) {
  const float values[] = {0.0f, -0.0f, 1e-45f, 0.25f, 1.0f, 1.1f, 7.0f, -3.0f, 1e30f, -1e30f, FLT_MAX, -FLT_MAX,
                          INFINITY, -INFINITY, NAN};
  for (float m : {0.0f, 0.5f, 1.1f, 1e38f, INFINITY}) {
    const float dw = 0.0f * m;
    for (float v : values) {
      const float got = elem_link_unweighted(v, dw), want = ks_density_link(v, dw);
      EXPECT_TRUE(std::memcmp(&got, &want, sizeof got) == 0 || (std::isnan(got) && std::isnan(want)))
          << v << " with weight " << dw << ": " << got << " against " << want;
    }
  }
  // The frame takes the shortcut only for a zero weight.
  for (const auto& [contrast, link, on] : {std::tuple{1.0, 0.0, 0}, {1.0, 0.5, 1}, {1.5, 0.0, 1}, {2.0, 1.0, 1}}) {
    const KestraneElementsParams p = record({{"contrast", contrast}, {"densityLink", link}, {"engine", 1}}, 1, 1);
    ElementsFrame f;
    elements_frame(&p, 1920, 1080, &f);
    EXPECT_EQ(f.path & 1, on) << "contrast " << contrast << " link " << link;
    EXPECT_EQ(f.path >> 1, 1);
  }
}

TEST(ElementsFaults, DensityLinkAboveOnePointOneStaysFinite) {
  struct Case {
    double lumaIndep;
    int hiComp;
    float G, B;  // from the double-precision formulas
  } cases[] = {
      {1.0, 1, -38.08236f, -0.08236f},   {1.0, 0, -38.08236f, -0.08236f},
      {0.5, 1, -19.04118f, -0.04211753f}, {0.5, 0, -19.04118f, -0.04211753f},
      {0.0, 1, 0.0f, -0.00187505f},       {0.0, 0, 0.0f, -0.00187505f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("luma independence " + std::to_string(c.lumaIndep) + " hiComp " + std::to_string(c.hiComp));
    const Settings s{{"engine", 0}, {"contrast", 2}, {"densityLink", 1}, {"lumaIndep", c.lumaIndep},
                     {"hiComp", c.hiComp}};
    const ElementsGrade g = grade(s, 100.0f, -38.0f, 0.0f);
    EXPECT_TRUE(std::isfinite(g.R)) << g.R;
    EXPECT_GT(g.R, 1.0f);
    EXPECT_NEAR(g.G, c.G, 1e-4f);
    EXPECT_NEAR(g.B, c.B, 1e-6f);
    // Written: red saturates at 1 (a NaN would have been written as 0).
    ktest::RenderResult r = harness().render(ktest::pixel(100.0f, -38.0f, 0.0f), s);
    EXPECT_EQ(r.output.pixels[0], 1.0f);
    // HUD pixels show the mixed result unclamped: finite there too.
    const KestraneElementsParams p = record(s, 1920, 1080);
    float o[4];
    kestrane_elements_transform(1510, 119, 100.0f, -38.0f, 0.0f, 1.0f, &p, &o[0], &o[1], &o[2], &o[3]);
    EXPECT_TRUE(std::isfinite(o[0]) && std::isfinite(o[1]) && std::isfinite(o[2]));
  }
  // Below the overflow nothing changed: the capped helper equals the plain formula.
  for (float res : {-5.0f, 0.2f, 1.1f, 3.0f, 20.0f}) {
    const float d_w = 3.0f;
    EXPECT_EQ(ks_density_link(res, d_w), res * expf(-d_w * (1.1f - res))) << res;
  }
}

// Sweep of out-of-range but finite inputs over both engines and the extremes of the
// stages that can blow up: the mixed result stays finite.
TEST(ElementsFaults, FiniteInputsGiveFiniteResults) {
  const float values[] = {-1000.0f, -38.0f, -1.0f, 0.0f, 0.5f, 1.0f, 1.2f, 10.0f, 100.0f, 1000.0f, 10000.0f};
  for (int engine = 0; engine < 2; ++engine)
    for (double contrast : {1.0, 2.0})
      for (double link : {0.0, 1.0})
        for (double indep : {0.0, 0.5, 1.0})
          for (int hiComp = 0; hiComp < 2; ++hiComp)
            for (double pivot : {0.0, 0.4}) {
              const Settings s{{"engine", engine},     {"contrast", contrast}, {"densityLink", link},
                               {"lumaIndep", indep},   {"hiComp", hiComp},     {"contrastPivot", pivot},
                               {"spectralVolume", 2},  {"compPivot", 0.5},     {"exposureEV", 2},
                               {"temperature", -1},    {"tint", 1},            {"gamut", 4}};
              const KestraneElementsParams p = record(s, 1, 1);
              for (float r : values)
                for (float g : values)
                  for (float b : values) {
                    ElementsGrade o;
                    elem_grade(r, g, b, &p, &o);
                    if (!(std::isfinite(o.R) && std::isfinite(o.G) && std::isfinite(o.B)))
                      FAIL() << "engine " << engine << " contrast " << contrast << " link " << link << " indep "
                             << indep << " hiComp " << hiComp << " pivot " << pivot << " in (" << r << ", " << g
                             << ", " << b << ") -> (" << o.R << ", " << o.G << ", " << o.B << ")";
                  }
            }
}

// The 0.90/0.10 cushion of an infinite excess is its limit 1.0, not inf/inf.
TEST(ElementsFaults, HighlightCushionOfAnInfiniteExcessIsItsLimit) {
  EXPECT_EQ(ks_highlight_cushion(INFINITY, 0.90f, 0.10f), 1.0f);
  // FLT_MAX is finite, but its excess over 0.10 overflows.
  EXPECT_EQ(elem_highlight(FLT_MAX, 0.0f), 1.0f);
  EXPECT_TRUE(std::isfinite(elem_highlight(1e38f, 0.05f)));
  // Below the threshold and in the knee, the plain formula.
  EXPECT_EQ(elem_highlight(0.5f, 0.05f), 0.5f);
  EXPECT_NEAR(elem_highlight(0.95f, 0.005f), 0.9334167f, 1e-6f);
}

// ---- HUD -------------------------------------------------------------------------

struct Rect {
  int x1, x2, y1, y2;  // inclusive; rows counted upward from the bottom row
  bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Compares the pixels a HUD-on render changed (against a HUD-off render of the same
// flat grey frame) with the expected panels.
void expectPanels(int width, int height, const std::vector<Rect>& panels, Backend backend = Backend::CPU) {
  SCOPED_TRACE("width " + std::to_string(width));
  const ktest::HudRenders m = ktest::hudRenders(harness(), "showHUD", {0, 0, width, height}, {}, backend);
  ktest::expectSamePixels(
      width, height, [&](int x, int y) { return m.changed(x, y); },
      [&](int x, int y) {
        for (const Rect& r : panels)
          if (r.contains(x, y)) return true;
        return false;
      });
}

TEST(ElementsHud, NoPanelsAtTheThresholdWidth) { expectPanels(800, 120, {}); }

TEST(ElementsHud, PanelGeometryJustAboveTheThreshold) {
  // 801: scale 0.4171875, side 66, margin 16, gap 8, bar 16, box 91, from column 596.
  const std::vector<Rect> panels{{596, 662, 15, 81}, {670, 686, 15, 81}, {694, 785, 15, 81}};
  expectPanels(801, 100, panels);
  expectPanels(801, 100, panels, Backend::OpenCL);
}

TEST(ElementsHud, PanelGeometryAt1920And1000) {
  expectPanels(1920, 1080, {{1420, 1580, 39, 199}, {1600, 1640, 39, 199}, {1660, 1880, 39, 199}});
  // 1000: side 83, margin 20, gap 10, bar 20, box 114 (all truncated).
  expectPanels(1000, 200, {{743, 826, 19, 102}, {836, 856, 19, 102}, {866, 980, 19, 102}});
}

struct HudCase {
  const char* name;
  Settings settings;
  float source;  // grey
  int x, y;      // rows counted upward from the bottom row of a 1920 x 1080 frame
  float rgb[3];
};

const float kDim1 = 0.5f * 0.3f, kDim3 = 0.5f * 0.25f;

// Worked out by hand from the panel layout at 1920 x 1080: crosshair centre (1500,
// p_Y 960 = row 119), EV bar column 1620, curve box uv_x = 0.5 at column 1770;
// p_Y = 880 + (1 - uv_y) * 160 and row = 1079 - p_Y.
const HudCase kHudCases[] = {
    {"crosshair frame, left edge", {}, 0.5f, 1420, 119, {0.4f, 0.4f, 0.4f}},
    {"crosshair frame, second column", {}, 0.5f, 1421, 119, {0.4f, 0.4f, 0.4f}},
    {"crosshair inside the frame", {}, 0.5f, 1422, 119, {kDim1, kDim1, kDim1}},
    {"crosshair frame, right edge", {}, 0.5f, 1580, 119, {0.4f, 0.4f, 0.4f}},
    {"crosshair inside, right", {}, 0.5f, 1578, 119, {kDim1, kDim1, kDim1}},
    {"crosshair frame, top", {}, 0.5f, 1500, 199, {0.4f, 0.4f, 0.4f}},
    {"crosshair inside, top", {}, 0.5f, 1500, 197, {kDim1, kDim1, kDim1}},
    {"dot at the centre", {}, 0.5f, 1500, 119, {1, 1, 1}},
    {"dot radius 4 excluded", {}, 0.5f, 1504, 119, {kDim1, kDim1, kDim1}},
    {"dot radius 3 included", {}, 0.5f, 1503, 119, {1, 1, 1}},
    {"temperature 1 lifts the dot by 68", {{"temperature", 1}}, 0.5f, 1500, 187, {1, 1, 1}},
    {"temperature 1 dims the balanced grey", {{"temperature", 1}}, 0.5f, 1500, 119,
     {0.5153245f * 0.3f, 0.4836925f * 0.3f, 0.4415166f * 0.3f}},
    {"temperature -1 lowers the dot", {{"temperature", -1}}, 0.5f, 1500, 51, {1, 1, 1}},
    {"tint 1 moves the dot right", {{"tint", 1}}, 0.5f, 1568, 119, {1, 1, 1}},
    {"tint -1 moves the dot left", {{"tint", -1}}, 0.5f, 1432, 119, {1, 1, 1}},
    {"EV 0.5 tick before the centre line", {}, 0.5f, 1620, 119, {0.8f, 0.8f, 0.8f}},
    {"EV centre line below the tick", {}, 0.5f, 1620, 118, {1, 1, 1}},
    {"EV centre line above the tick", {}, 0.5f, 1620, 120, {1, 1, 1}},
    {"EV beyond the centre line", {}, 0.5f, 1620, 117, {0.15f, 0.15f, 0.15f}},
    {"EV beyond the centre line, above", {}, 0.5f, 1620, 121, {0.15f, 0.15f, 0.15f}},
    {"EV top tick", {}, 0.5f, 1620, 199, {0.8f, 0.8f, 0.8f}},
    {"EV 0.75 tick", {}, 0.5f, 1620, 159, {0.8f, 0.8f, 0.8f}},
    {"EV 0.25 tick", {}, 0.5f, 1620, 79, {0.8f, 0.8f, 0.8f}},
    {"EV bottom tick", {}, 0.5f, 1620, 39, {0.8f, 0.8f, 0.8f}},
    {"EV 0 has no fill", {}, 0.5f, 1620, 198, {0.15f, 0.15f, 0.15f}},
    {"EV +2 fills up to the top tick", {{"exposureEV", 2}}, 0.5f, 1620, 198, {0.6f, 0.6f, 0.6f}},
    {"EV +2 fill, left edge", {{"exposureEV", 2}}, 0.5f, 1600, 179, {0.6f, 0.6f, 0.6f}},
    {"EV +2 fill, right edge", {{"exposureEV", 2}}, 0.5f, 1640, 179, {0.6f, 0.6f, 0.6f}},
    {"EV +2 leaves the lower half", {{"exposureEV", 2}}, 0.5f, 1620, 69, {0.15f, 0.15f, 0.15f}},
    {"EV -1 fills down to 0.25", {{"exposureEV", -1}}, 0.5f, 1620, 89, {0.6f, 0.6f, 0.6f}},
    {"EV -1 stops at 0.25", {{"exposureEV", -1}}, 0.5f, 1620, 69, {0.15f, 0.15f, 0.15f}},
    {"EV -1 leaves the upper half", {{"exposureEV", -1}}, 0.5f, 1620, 149, {0.15f, 0.15f, 0.15f}},
    {"EV bar hides a bright image", {{"engine", 0}, {"hiComp", 0}}, 2.0f, 1620, 69, {0.15f, 0.15f, 0.15f}},
    {"defaults: tone curve on the diagonal, white wins", {}, 0.5f, 1770, 119, {1, 1, 1}},
    {"defaults: curve box background", {}, 0.5f, 1770, 139, {kDim3, kDim3, kDim3}},
    {"spectral volume 1: cyan at 0.75", {{"spectralVolume", 1}}, 0.5f, 1770, 159, {0, 0.8f, 1}},
    {"Rec.2020 volume gain: cyan at 0.875", {{"spectralVolume", 1}, {"gamut", 1}}, 0.5f, 1770, 179, {0, 0.8f, 1}},
    {"contrast 2: tone curve at 0.625", {{"contrast", 2}}, 0.5f, 1770, 139, {1, 1, 1}},
    {"contrast 2: volume curve keeps the diagonal", {{"contrast", 2}}, 0.5f, 1770, 119, {0, 0.8f, 1}},
    {"exposure 1: tone curve at 0.6754", {{"exposureEV", 1}}, 0.5f, 1770, 147, {1, 1, 1}},
    {"compression pivot 1: volume knee at tanh(1)", {{"spectralVolume", 2}, {"compPivot", 1}}, 0.5f, 1770, 161,
     {0, 0.8f, 1}},
    {"compression pivot 0: volume curve at 1", {{"spectralVolume", 2}}, 0.5f, 1770, 199, {0, 0.8f, 1}},
    {"crosshair shows a mixed result above 1 unclamped", {{"engine", 0}, {"hiComp", 0}}, 2.0f, 1510, 119,
     {0.6f, 0.6f, 0.6f}},
    {"curve box shows a mixed result above 1 unclamped", {{"engine", 0}, {"hiComp", 0}}, 2.0f, 1770, 139,
     {0.5f, 0.5f, 0.5f}},
};

void expectHudTable(const HudCase* cases, std::size_t count, int width, int height) {
  for (std::size_t n = 0; n < count; ++n) {
    const HudCase& c = cases[n];
    SCOPED_TRACE(c.name);
    const KestraneElementsParams p = record(c.settings, width, height);
    const std::vector<float> o = enginePixel(p, c.x, c.y, c.source, 0.6f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(o[i], c.rgb[i], 1e-5f) << "channel " << i;
    EXPECT_EQ(o[3], 0.6f);
  }
}

TEST(ElementsHud, PanelColours) { expectHudTable(kHudCases, std::size(kHudCases), 1920, 1080); }

// An odd square side: at 1000 x 200 the side is 83, so the centre sits at the integer
// half (column 784, p_Y 138 = row 61) while the dot travels 0.85 of the half side
// taken as a float, 41.5 (35.275 px at full tint), not 41 (34.85 px). The dot radius
// is 4 * 1000/1920 = 2.083 px, so columns 37 and 33 px from the centre tell them apart.
const HudCase kOddSideHudCases[] = {
    {"frame, left edge", {}, 0.5f, 743, 61, {0.4f, 0.4f, 0.4f}},
    {"frame, 40 px left of the centre", {}, 0.5f, 744, 61, {0.4f, 0.4f, 0.4f}},
    {"inside, 39 px left of the centre", {}, 0.5f, 745, 61, {kDim1, kDim1, kDim1}},
    {"inside, 39 px right of the centre", {}, 0.5f, 823, 61, {kDim1, kDim1, kDim1}},
    {"frame, 40 px right of the centre", {}, 0.5f, 824, 61, {0.4f, 0.4f, 0.4f}},
    {"dot at the centre", {}, 0.5f, 784, 61, {1, 1, 1}},
    {"tint 1: dot reaches 37 px right", {{"tint", 1}}, 0.5f, 821, 61, {1, 1, 1}},
    {"tint 1: 33 px right is off the dot", {{"tint", 1}}, 0.5f, 817, 61,
     {0.151364565f, 0.141874978f, 0.151364565f}},
    {"temperature 1: dot reaches 37 px up", {{"temperature", 1}}, 0.5f, 784, 98, {1, 1, 1}},
    {"temperature 1: 33 px up is off the dot", {{"temperature", 1}}, 0.5f, 784, 94,
     {0.5153245f * 0.3f, 0.4836925f * 0.3f, 0.4415166f * 0.3f}},
};

TEST(ElementsHud, OddSquareSideMovesTheDotByTheFloatHalf) {
  expectHudTable(kOddSideHudCases, std::size(kOddSideHudCases), 1000, 200);
}

// Master mix 0 with the HUD on renders: outside the panels the source comes out
// clamped to [0, 1], and the crosshair dims the unclamped source.
TEST(ElementsHud, MixZeroShowsTheSourceAroundAndUnderThePanels) {
  const int W = 801, H = 100;
  khost::Image src = khost::makeChart(W, H);
  // Out-of-range values under the crosshair too.
  for (int y = 0; y < H; ++y)
    for (int x = 560; x < W; x += 3) {
      float* px = src.at(x, y);
      px[0] = 1.75f + 0.01f * static_cast<float>(y);
      px[1] = -0.3f;
    }
  const Settings s{{"mix", 0}, {"temperature", 1}, {"exposureEV", 2}, {"contrast", 2}, {"spectralVolume", 2}};
  // At 801 wide: side 66, margin 16, gap 8, bar 16, box 91; crosshair centre column
  // 629, p_Y 51 (row 48), frame beyond 31 px from the centre; at temperature 1 the
  // dot (radius 1.67 px) sits 0.85 * 33 = 28.05 px above the centre.
  const std::vector<Rect> panels{{596, 662, 15, 81}, {670, 686, 15, 81}, {694, 785, 15, 81}};
  for (Backend backend : {Backend::CPU, Backend::OpenCL}) {
    SCOPED_TRACE(backend == Backend::CPU ? "CPU" : "OpenCL");
    const ktest::RenderResult r = harness().render(src, s, backend);
    ASSERT_EQ(r.status, kOfxStatOK);
    long wrong = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const float* in = src.at(x, y);
        const float* out = r.output.at(x, y);
        ASSERT_EQ(out[3], in[3]);
        bool inPanel = false;
        for (const Rect& p : panels) inPanel = inPanel || p.contains(x, y);
        const int dx = x - 629, dy = (H - 1 - y) - 51;
        const bool crosshairInside = panels[0].contains(x, y) && std::abs(dx) <= 31 && std::abs(dy) <= 31 &&
                                     dx * dx + (dy + 28) * (dy + 28) > 9;
        for (int c = 0; c < 3; ++c) {
          float want;
          if (!inPanel)
            want = std::fmin(std::fmax(in[c], 0.0f), 1.0f);
          else if (crosshairInside)
            want = in[c] * 0.3f;
          else
            continue;
          if (out[c] != want && ++wrong <= 5)
            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << out[c] << ", want " << want;
        }
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ElementsHud, SwitchedOffOrNarrowFramesDrawNothing) {
  const KestraneElementsParams off = record({{"showHUD", 0}}, 1920, 1080);
  for (int x : {1420, 1500, 1620, 1770})
    for (int y : {39, 119, 199})
      EXPECT_EQ(enginePixel(off, x, y, 0.25f, 1.0f), enginePixel(off, 0, 0, 0.25f, 1.0f)) << x << "," << y;
  // Where the panels of an 801-wide frame would be.
  const KestraneElementsParams narrow = record({}, 800, 100);
  for (int x : {596, 670, 700, 785})
    for (int y : {15, 50, 81})
      EXPECT_EQ(enginePixel(narrow, x, y, 0.25f, 1.0f), enginePixel(narrow, 0, 0, 0.25f, 1.0f)) << x << "," << y;
}

// ---- Back-ends ------------------------------------------------------------------------

TEST(ElementsBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const int W = 1100, H = 400;
  const khost::Image chart = khost::makeChart(W, H);
  const Settings sets[] = {
      {},
      {{"engine", 0}, {"gamut", 2}, {"temperature", 0.7}, {"tint", -0.4}, {"shadowBias", 0.2},
       {"dyeThickness", 0.9}, {"inertia", 0.1}, {"exposureEV", 1.2}, {"contrast", 1.6}, {"contrastPivot", 0.3},
       {"spectralVolume", 1.5}, {"compPivot", 0.6}, {"densityLink", 0.7}, {"lumaIndep", 0.2}, {"mix", 0.8}},
      {{"engine", 1}, {"gamut", 4}, {"temperature", -0.9}, {"tint", 0.6}, {"shadowBias", 0.8}, {"inertia", 0.9},
       {"exposureEV", -1.3}, {"contrast", 1.2}, {"contrastPivot", 0.6}, {"spectralVolume", 2}, {"compPivot", 1},
       {"lumaIndep", 0.5}, {"hiComp", 0}},
      {{"engine", 1}, {"gamut", 1}, {"temperature", 0.3}, {"exposureEV", 0.5}, {"contrast", 2},
       {"contrastPivot", 0}, {"densityLink", 1}, {"lumaIndep", 0}, {"spectralVolume", 0.7}, {"compPivot", 0.3}},
      {{"engine", 0}, {"gamut", 3}, {"tint", 1}, {"contrast", 2}, {"densityLink", 1}, {"lumaIndep", 0.3}},
  };
  // The curve box (panel 3) at this width: its curve edges are threshold tests on
  // computed heights, so a last-bit difference may flip a pixel there and only there.
  const float b_sc = static_cast<float>(W) / 1920.0f;
  const int cv_w = static_cast<int>(220.0f * b_sc), m_g = static_cast<int>(40.0f * b_sc);
  const int bh = static_cast<int>(160.0f * b_sc);
  const Rect curveBox{W - cv_w - m_g, W - m_g, m_g - 1, m_g + bh - 1};
  double worstCl = 0;
  for (std::size_t i = 0; i < std::size(sets); ++i)
    for (int hud = 0; hud < 2; ++hud) {
      Settings s = sets[i];
      s.push_back({"showHUD", hud});
      SCOPED_TRACE("settings " + std::to_string(i) + " hud " + std::to_string(hud));
      const KestraneElementsParams p = record(s, W, H);
      const double cl = ktest::expectBackendsAgree(harness(), chart, s, &p, kParityTol, hud ? 12 : 0);
      worstCl = std::fmax(worstCl, cl);
      // Agreement alone would let all three write the same NaN.
      const ktest::RenderResult cpu = harness().render(chart, s, Backend::CPU);
      long nans = 0;
      for (float v : cpu.output.pixels) nans += std::isnan(v) ? 1 : 0;
      EXPECT_EQ(nans, 0);
      if (!(cl > kParityTol)) continue;
      // Some OpenCL pixels are apart: they must all lie on the curve box.
      const ktest::RenderResult gpu = harness().render(chart, s, Backend::OpenCL);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          for (int c = 0; c < 4; ++c) {
            const float a = cpu.output.at(x, y)[c], b = gpu.output.at(x, y)[c];
            const double d = (std::isnan(a) || std::isnan(b)) ? INFINITY : std::fabs(double(a) - double(b));
            if (d > kParityTol) {
              EXPECT_TRUE(hud && curveBox.contains(x, y)) << "OpenCL differs by " << d << " at " << x << "," << y
                                                          << " c" << c;
            }
          }
    }
  RecordProperty("max_opencl_diff", std::to_string(worstCl));
}

// The vector CPU paths leave the HUD to the scalar one inside a box the engine
// works out per frame: at the threshold and other widths that box must hold every
// panel, or the vector paths would draw graded pixels where the HUD belongs.
TEST(ElementsBackends, VectorPathsAgreeWithTheScalarOneAroundTheHud) {
  for (int width : {801, 1000, 1203, 1920})
    for (int engine = 0; engine < 2; ++engine) {
      SCOPED_TRACE("width " + std::to_string(width) + " engine " + std::to_string(engine));
      const khost::Image chart = khost::makeChart(width, 200);
      ktest::expectCpuPathsAgree(harness(), chart,
                                 {{"engine", engine}, {"temperature", 0.4}, {"exposureEV", -1}, {"showHUD", 1}},
                                 kParityTol, 0);
    }
}

TEST(ElementsBackends, ABrokenProgramIsReportedAndKeepsFailing) {
  ktest::expectBrokenProgramReported("Elements", "Elements");
}

TEST(ElementsBundle, ExportsOnlyTheEntryPointsAndCarriesBothKernels) {
  ktest::expectBundleContents(harness().bundle(), "KestraneElementsKernelBuffers", "KestraneElementsKernelFunc");
}

}  // namespace
