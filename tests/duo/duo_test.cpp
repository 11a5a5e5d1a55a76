// Duo end to end through the stand-in host: description, record, identity, engine
// values, the pull and the crossover, HUD geometry and colours, render rules and the
// three back-ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Fixture.h"
#include "KestraneDuoEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

// Expected values come from the formulas in double precision; the engine runs in float.
const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: one text, one order of operations,
// no contraction; only the math libraries' last bits (cos, sin) differ, in the HUD.
const double kParityTol = 1e-5;

KTEST_HARNESS("Duo")

// The record the bundle would fill from these settings over the page defaults.
KestraneDuoParams record(const Settings& s) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(DUO_PARAMS, KestraneDuoParams);
  return ktest::recordFrom<KestraneDuoParams>(fields, s, [](KestraneDuoParams& p) {
    p.gamut = 0; p.hueA = 3.8f; p.satA = 0.4f; p.rangeA = 0.3f; p.dyeA = 0.4f; p.pivot = 0.35f; p.smooth = 0.5f;
    p.hueB = 1.0f; p.satB = 0.3f; p.rangeB = 0.5f; p.dyeB = 0.2f; p.mix = 1.0f; p.hudSize = 1.0f; p.hudOnOff = 1;
  });
}

std::array<float, 4> enginePixel(const KestraneDuoParams& p, int W, int H, int x, int y, float r, float g, float b,
                                 float a = 1.0f) {
  return ktest::transformPixelWH<std::array<float, 4>>(kestrane_duo_transform, p, W, H, x, y, r, g, b, a);
}

using ktest::trinity;

// ---- Description -------------------------------------------------------------------

TEST(DuoDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"gamut", C, "Color Space", "", "", 0, 0, 0, {"Rec.709/sRGB", "Rec.2020", "DaVinci Wide Gamut"},
       "Working color space gamut"},
      ktest::doubleParam("hueA", "1. Z1 Target Hue", "Z1 Target Hue", 3.8, 0, 6, "Hue direction for Zone 1 (shadows)"),
      ktest::doubleParam("satA", "2. Z1 Saturation", "Z1 Saturation", 0.4, 0, 1, "Saturation for Zone 1 target"),
      ktest::doubleParam("rangeA", "3. Z1 Range", "Z1 Range", 0.3, 0, 1, "Chromaticity funnel range for Zone 1"),
      ktest::doubleParam("dyeA", "4. Z1 Dye Density", "Z1 Dye Density", 0.4, 0, 1, "Reciprocal dye density for Zone 1"),
      ktest::doubleParam("pivot", "5. Split Pivot", "Split Pivot", 0.35, 0, 1,
                         "Luminance pivot for the shadow/highlight split"),
      ktest::doubleParam("smooth", "6. Split Smooth", "Split Smooth", 0.5, 0.01, 1,
                         "Smoothness of the crossover blend between zones"),
      ktest::doubleParam("hueB", "7. Z2 Target Hue", "Z2 Target Hue", 1.0, 0, 6,
                         "Hue direction for Zone 2 (highlights)"),
      ktest::doubleParam("satB", "8. Z2 Saturation", "Z2 Saturation", 0.3, 0, 1, "Saturation for Zone 2 target"),
      ktest::doubleParam("rangeB", "9. Z2 Range", "Z2 Range", 0.5, 0, 1, "Chromaticity funnel range for Zone 2"),
      ktest::doubleParam("dyeB", "10. Z2 Dye Density", "Z2 Dye Density", 0.2, 0, 1,
                         "Reciprocal dye density for Zone 2"),
      {"mix", D, "Master Mix", "", "", 1.0, 0, 1, {}, "Blend between original and processed image"},
      {"hudOnOff", B, "Show HUD", "", "", 1, 0, 0, {}, "Toggle the dual-target HUD overlay"},
      {"hudSize", D, "HUD Scale", "", "", 1.0, 0.5, 1.5, {}, "Scale factor for the HUD overlay"},
  };
  ktest::expectDescription(
      harness(),
      {".duo", 13, 0, "Kestrane Duo",
       "Dual-Anchor Trinity Pull with Luma-Crossover Blend v13.0 — dual-zone split toning with Trinity luma "
       "invariant reconstruction, clinical knee, and HUD overlay."},
      page);
}

TEST(DuoDescription, RecordAndKernelArgumentOrder) {
  // Record order: the HUD size ahead of the HUD switch, unlike the page. Both kernels
  // take p_Width, p_Height, these fields (the kernel list's p_Gamut, p_H_A ... p_VizHUD),
  // p_Input, p_Output.
  ktest::expectRecordFields(KTEST_FIELDS(DUO_PARAMS, KestraneDuoParams),
                            {"int gamut", "float hueA", "float satA", "float rangeA", "float dyeA", "float pivot",
                             "float smooth", "float hueB", "float satB", "float rangeB", "float dyeB", "float mix",
                             "float hudSize", "int hudOnOff"});
  // No trailing width and height: the engine takes them as arguments.
  EXPECT_EQ(sizeof(KestraneDuoParams), 56u);
}

TEST(DuoDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(harness(), {
                                            {{{"mix", 0}, {"hudOnOff", 0}}, true},
                                            // Nothing else takes part.
                                            {{{"mix", 0}, {"hudOnOff", 0}, {"satA", 1}, {"dyeB", 1}, {"gamut", 2},
                                              {"pivot", 0.9}},
                                             true},
                                            {{}, false},
                                            {{{"mix", 0}}, false},  // the HUD is on by default
                                            {{{"mix", 1e-9}, {"hudOnOff", 0}}, false},
                                            {{{"mix", 1}, {"hudOnOff", 0}}, false},
                                        });
}

// The identity answer skips what a render at the same settings does: the Clinical
// Knee (1.0 renders as 0.96) and the floor at 0.
TEST(DuoDescription, IdentitySettingsStillKneeAndFloorWhenRendered) {
  const Settings s{{"mix", 0}, {"hudOnOff", 0}};
  ASSERT_TRUE(harness().isIdentity(s));
  const ktest::RenderResult r = harness().render(ktest::pixel(1.0f, -0.5f, 0.5f), s);
  ASSERT_EQ(r.status, kOfxStatOK);
  EXPECT_NEAR(r.output.pixels[0], 0.96f, 1e-7);
  EXPECT_EQ(r.output.pixels[1], 0.0f);
  EXPECT_EQ(r.output.pixels[2], 0.5f);
}

// ---- Engine values, worked out from the formulas in double precision --------------

const ktest::PixelCase kPixelCases[] = {
#include "duo_cases.inc"
};

TEST(DuoEngine, PixelTableOnEveryBackend) {
  ktest::expectPixelTableOnEveryBackend(harness(), kPixelCases, kPixelTol, {{"hudOnOff", 0}},
                                        [](const Settings& s) { return record(s); });
}

// Saturation 0 puts the target at zero chroma: every pixel within the range of
// neutral goes to grey at its own Trinity luma (no dye sink at density 0).
TEST(DuoEngine, SaturationZeroPullsNearNeutralsToGreyAtTheirLuma) {
  const KestraneDuoParams p = record({{"satA", 0}, {"satB", 0}, {"dyeA", 0}, {"dyeB", 0}, {"hudOnOff", 0}});
  const float pixels[][3] = {{0.52f, 0.5f, 0.47f}, {0.2f, 0.22f, 0.25f}, {0.7f, 0.66f, 0.68f}, {0.05f, 0.04f, 0.07f},
                             {0.41f, 0.35f, 0.3f}};
  for (const float* c : pixels) {
    const float L = trinity(c[0], c[1], c[2]);
    const std::array<float, 4> o = enginePixel(p, 1, 1, 0, 0, c[0], c[1], c[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(o[i], L, 2e-6) << c[0] << " channel " << i;
  }
}

// Range 0: the full pull shrinks to nothing, and the pull falls from 1 to 0 over a
// chroma distance of 0.4 g_m (g_m 1, 1.8 and 2.5 by colour space).
TEST(DuoEngine, RangeZeroPullFallsOverFourTenthsOfTheGamutScale) {
  const float gm[] = {1.0f, 1.8f, 2.5f};
  for (int gamut = 0; gamut < 3; ++gamut) {
    const KestraneDuoParams p = record({{"gamut", gamut}, {"rangeA", 0}, {"rangeB", 0}, {"satA", 0}, {"satB", 0},
                                        {"dyeA", 0}, {"dyeB", 0}, {"hudOnOff", 0}});
    // Chroma (delta, 0) about the luma 0.45: red L + delta, blue L, green for the luma.
    for (float delta = 0.01f; delta <= 0.45f; delta += 0.02f) {
      const float L = 0.45f, R = L + delta, B = L;
      const float G = (L - 0.236f * R - 0.146f * B) / 0.618f;
      const float r_lum = trinity(R, G, B);
      const float u = R - r_lum, v = B - r_lum;
      const float dist = std::sqrt(u * u + v * v + 1e-10f);
      const float q = 1.0f - std::min(std::max(dist / (0.4f * gm[gamut]), 0.0f), 1.0f);
      const float expected = q * q * (3.0f - 2.0f * q);
      const std::array<float, 4> o = enginePixel(p, 1, 1, 0, 0, R, G, B);
      // With a neutral target the moved red is r_lum + u (1 - pull).
      const float pull = 1.0f - (o[0] - r_lum) / u;
      EXPECT_NEAR(pull, expected, 2e-4) << "gamut " << gamut << " delta " << delta;
      if (gamut == 0 && delta >= 0.4f) {
        EXPECT_NEAR(o[0], R, 1e-5) << delta;  // out of reach: left alone
      }
    }
  }
}

// The crossover: pivot 0.2 with smoothness 0.5 starts below black, so zone 2 already
// contributes about 0.163 there; smoothness 0.01 is a near step at the pivot.
TEST(DuoEngine, CrossoverBlend) {
  EXPECT_NEAR(duo_q_sm(0.2f - 0.5f, 0.2f + 0.5f, 0.00001f), 0.1630933f, 1e-6);
  EXPECT_NEAR(duo_q_sm(0.35f - 0.5f, 0.35f + 0.5f, 0.00001f), 0.0266168f, 1e-6);
  EXPECT_EQ(duo_q_sm(0.35f - 0.01f, 0.35f + 0.01f, 0.34f), 0.0f);
  EXPECT_EQ(duo_q_sm(0.35f - 0.01f, 0.35f + 0.01f, 0.36f), 1.0f);
  // The pixel table's black row at pivot 0.2 carries that weight through both zones.
}

// Output: floored at 0, and the knee holds it at 1 at most (the float limit of
// 0.92 + 0.08 d / (1 + d)), whatever comes in.
TEST(DuoEngine, FloorsAtZeroAndTheKneeStaysBelowOne) {
  const Settings strong[] = {{{"satA", 1}, {"satB", 1}, {"rangeA", 1}, {"rangeB", 1}, {"dyeA", 1}, {"dyeB", 1}},
                             {{"gamut", 2}, {"satA", 1}, {"satB", 1}, {"rangeA", 0}, {"rangeB", 1}},
                             {{"gamut", 1}, {"pivot", 0}, {"smooth", 0.01}, {"hueB", 3}, {"satB", 1}}};
  for (const Settings& s : strong)
    for (const std::array<float, 3>& c : {std::array<float, 3>{-0.5f, 0.2f, 0.1f}, {0.05f, 0.0f, 0.9f},
                                          {4.0f, 2.5f, 3.0f}, {0.0f, 0.0f, 0.0f}, {1e6f, 1e6f, 1e6f}}) {
      Settings t = s;
      t.push_back({"hudOnOff", 0});
      const std::array<float, 4> o = enginePixel(record(t), 1, 1, 0, 0, c[0], c[1], c[2], 0.3f);
      for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(o[i])) << c[0] << " " << i;
        EXPECT_GE(o[i], 0.0f) << c[0] << " " << i;
        EXPECT_LE(o[i], 1.0f) << c[0] << " " << i;
      }
      EXPECT_EQ(o[3], 0.3f);
    }
}

// ---- HUD ----------------------------------------------------------------------------

TEST(DuoHud, GeometryAtTheThresholdWidthsAndSizes) {
  {
    EXPECT_TRUE(ktest::hudRenders(harness(), "hudOnOff", {0, 0, 800, 300}, {{"hudSize", 1.5}}).box().empty());
  }
  const ktest::BoxAndWheelLayout layouts[] = {
      // 801 wide: scale 0.4172, margin 25, box 91 x 62, gap 12, disc radius 31.
      {801, 400, 1.0, 685, 91, 62, 313, 642.0f, 344.0f, 31.0f},
      // 1920 x 1080: margin 60, box 220 x 150 at column 1640, disc radius 75 centred at x 1535.
      {1920, 1080, 1.0, 1640, 220, 150, 870, 1535.0f, 945.0f, 75.0f},
      // HUD scale 0.5 halves box, disc and gap, not the margin: box 110 x 75, gap 15.
      {1920, 1080, 0.5, 1750, 110, 75, 945, 1697.5f, 982.5f, 37.5f},
      // HUD scale 1.5: box 330 x 225, gap 45.
      {1920, 1080, 1.5, 1530, 330, 225, 795, 1372.5f, 907.5f, 112.5f},
  };
  const ktest::Box boxes[] = {{612, 24, 776, 86}, {1461, 59, 1860, 209}, {1661, 59, 1860, 134},
                              {1261, 59, 1860, 284}};
  ktest::expectHudLayouts(harness(), "hudOnOff", "hudSize", layouts, boxes);
}

TEST(DuoHud, FollowsTheOutputWhenBoundsDoNotStartAtZero) {
  const OfxRectI bounds{-300, 200, 1620, 1280};
  const ktest::BoxAndWheelLayout L{1920, 1080, 1.0, 1640, 220, 150, 870, 1535.0f, 945.0f, 75.0f};
  ktest::expectHudPanels(harness(), "hudOnOff", bounds, {}, L.panels(), ktest::HudOff::SameBackend, /*channels=*/1);
}

enum Colour { kWhite, kGrey4, kGrey7, kDim, kOther };

// A HUD pixel of a flat source at 1920 x 1080, classified; `dim` is the engine's
// output for that source times 0.4.
struct Probe {
  KestraneDuoParams p;
  float src;
  float dim[3];
  explicit Probe(const KestraneDuoParams& params, float v = 0.5f) : p(params), src(v) {
    KestraneDuoParams off = p;
    off.hudOnOff = 0;
    const std::array<float, 4> o = enginePixel(off, 1920, 1080, 0, 0, v, v, v);
    for (int i = 0; i < 3; ++i) dim[i] = o[i] * 0.4f;
  }
  Colour at(int x, int y) const {
    const std::array<float, 4> o = enginePixel(p, 1920, 1080, x, y, src, src, src, 0.3f);
    EXPECT_EQ(o[3], 0.3f);
    auto is = [&](float r, float g, float b) { return o[0] == r && o[1] == g && o[2] == b; };
    if (is(1.0f, 1.0f, 1.0f)) return kWhite;
    if (is(0.4f, 0.4f, 0.4f)) return kGrey4;
    if (is(0.7f, 0.7f, 0.7f)) return kGrey7;
    if (is(dim[0], dim[1], dim[2])) return kDim;
    return kOther;
  }
};

std::vector<int> span(int a, int b) {
  std::vector<int> v;
  for (int i = a; i <= b; ++i) v.push_back(i);
  return v;
}

// Box rows (upward) 59 (ny 0) to 209 (ny 1) of one column, in one colour.
std::vector<int> rowsOf(const Probe& pr, int x, Colour c) {
  std::vector<int> rows;
  for (int y = 59; y <= 209; ++y)
    if (pr.at(x, y) == c) rows.push_back(y);
  return rows;
}

TEST(DuoHud, CrossoverBoxCurveAndLumaMarker) {
  const Probe pr(record({}));
  // The curve starts above 0 at nx 0: q(-0.15, 0.85, 0) = 0.0266, rows 62-64.
  EXPECT_EQ(rowsOf(pr, 1640, kWhite), span(62, 64));
  // At nx 0.5 (column 1750) it is 0.7648: rows 172-175; the rest of that column is
  // the marker of grey 0.5's own luma, which also covers the columns 1749 and 1751
  // (|nx - 0.5| = 0.0045) but not 1748 or 1752 (0.0091).
  EXPECT_EQ(rowsOf(pr, 1750, kWhite), span(172, 175));
  EXPECT_EQ(rowsOf(pr, 1750, kGrey4).size(), 151u - 4);
  EXPECT_EQ(rowsOf(pr, 1749, kGrey4).size(), 151u - rowsOf(pr, 1749, kWhite).size());
  EXPECT_EQ(rowsOf(pr, 1751, kGrey4).size(), 151u - rowsOf(pr, 1751, kWhite).size());
  EXPECT_TRUE(rowsOf(pr, 1748, kGrey4).empty());
  EXPECT_TRUE(rowsOf(pr, 1752, kGrey4).empty());
  // Elsewhere the engine's output dimmed.
  EXPECT_EQ(pr.at(1800, 100), kDim);
  // The marker moves with the pixel's luma: grey 0.2 marks nx 0.2 (column 1684).
  const Probe dark(record({}), 0.2f);
  EXPECT_EQ(dark.at(1684, 100), kGrey4);
  EXPECT_EQ(dark.at(1750, 100), kDim);
}

TEST(DuoHud, TargetDiscRingAndTargets) {
  // Disc centre (1535, 134) in rows upward, radius 75; dy counts upward.
  const Probe pr(record({}));
  auto at = [&](const Probe& p, int dx, int dy) { return p.at(1535 + dx, 134 + dy); };
  EXPECT_EQ(at(pr, 74, 0), kGrey4);  // ring: |74 - 75| < 1.5
  EXPECT_EQ(at(pr, 0, -74), kGrey4);
  EXPECT_EQ(at(pr, 72, 0), kDim);
  EXPECT_EQ(at(pr, 0, 0), kDim);     // no hue markers, no dot at the centre
  // Target A (hue 3.8, saturation 0.4) at 72 degrees, 30 out: (9.27, 28.53).
  EXPECT_EQ(at(pr, 9, 29), kWhite);
  EXPECT_EQ(at(pr, 9, 32), kWhite);  // 3.5 from its centre
  EXPECT_EQ(at(pr, 9, 33), kDim);    // 4.5
  // Target B (hue 1, saturation 0.3) at 240 degrees, 22.5 out: (-11.25, -19.49), radius 3.
  EXPECT_EQ(at(pr, -11, -19), kGrey7);
  EXPECT_EQ(at(pr, -11, -22), kGrey7);
  EXPECT_EQ(at(pr, -11, -23), kDim);
  // Saturation 0 puts a target at the centre.
  EXPECT_EQ(at(Probe(record({{"satA", 0}})), 0, 0), kWhite);
  EXPECT_EQ(at(Probe(record({{"satB", 0}})), 0, 0), kGrey7);
  // Saturation 1 puts target A on the rim (hue 5 at 0 degrees): the ring covers the
  // part within 1.5 of the rim, the part outside the disc is not drawn.
  const Probe rim(record({{"satA", 1}, {"hueA", 5}}));
  EXPECT_EQ(at(rim, 72, 0), kWhite);
  EXPECT_EQ(at(rim, 74, 0), kGrey4);
  EXPECT_FALSE(rim.at(1535 + 76, 134) == kWhite);
  // HUD size 0.5 halves the ring width and the target radii: the disc is centred at
  // (1697.5, 96.5) with radius 37.5, target A at (4.64, 14.27) from it.
  const Probe half(record({{"hudSize", 0.5}}));
  EXPECT_EQ(half.at(1702, 111), kWhite);  // 0.27 from target A
  EXPECT_EQ(half.at(1702, 112), kWhite);  // 1.24
  EXPECT_EQ(half.at(1702, 113), kDim);    // 2.23: outside the radius 4 x 0.5
  EXPECT_EQ(half.at(1734, 105), kGrey4);  // 0.02 inside the rim
  EXPECT_EQ(half.at(1734, 97), kDim);     // 1.0 inside: beyond the ring's 1.5 x 0.5
}

// Every disc pixel against the drawing rules worked out directly, both targets tested
// at each pixel: the engine works a target's position out only near its circle,
// which must change no pixel.
TEST(DuoHud, DiscMatchesTheDrawingRulesAtEveryPixel) {
  struct Case {
    int W, H;
    Settings s;
  } cases[] = {
      {1920, 1080, {}},
      {1920, 1080, {{"satA", 1}, {"hueA", 5}, {"satB", 0.97}, {"hueB", 4.9}}},
      {1920, 1080, {{"satA", 0}, {"satB", 0.02}}},
      {3840, 2160, {{"hudSize", 1.5}, {"hueA", 0.1}, {"satA", 0.66}, {"hueB", 5.95}, {"satB", 0.7}}},
      {801, 500, {{"satA", 0.5}, {"satB", 0.55}, {"hueB", 3.8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W));
    const KestraneDuoParams p = record(c.s);
    const float b_sc = (float)c.W / 1920.0f, t_sc = b_sc * p.hudSize;
    const int m_g = (int)(60.0f * b_sc), bh = (int)(150.0f * t_sc), bw = (int)(220.0f * t_sc);
    const int by_s = c.H - m_g - bh, box_x = c.W - m_g - bw, circ_x = box_x - (int)(30.0f * t_sc) - bh;
    const float rad = (float)bh / 2.0f, cx = (float)circ_x + rad, cy = (float)by_s + rad;
    const float rot_off = 1.5708f + 0.5236f + 3.14159f;
    const float a1 = rot_off - (p.hueA / 6.0f) * 6.283185f, a2 = rot_off - (p.hueB / 6.0f) * 6.283185f;
    auto near = [&](float dx, float dy, float a, float sat, float size) {
      const float tx = dx - std::cos(a) * rad * sat, ty = dy - std::sin(a) * rad * sat;
      return std::sqrt(tx * tx + ty * ty) < size;
    };
    long wrong = 0, pixels = 0, drawn = 0;
    for (int pY = by_s; pY <= by_s + bh; ++pY)
      for (int x = circ_x; x <= circ_x + bh; ++x) {
        const float dx = (float)x - cx, dy = cy - (float)pY;
        const float d2 = dx * dx + dy * dy;
        if (!(d2 < rad * rad)) continue;
        std::array<float, 3> want{-1, -1, -1};  // dimmed
        if (std::fabs(std::sqrt(d2) - rad) < 1.5f * t_sc) want = {0.4f, 0.4f, 0.4f};
        else if (near(dx, dy, a1, p.satA, 4.0f * t_sc)) want = {1, 1, 1};
        else if (near(dx, dy, a2, p.satB, 3.0f * t_sc)) want = {0.7f, 0.7f, 0.7f};
        const std::array<float, 4> o = enginePixel(p, c.W, c.H, x, c.H - 1 - pY, 0.05f, 0.05f, 0.05f);
        // A dark grey source: dimmed, it matches none of the disc's colours.
        const bool solid = o[0] == o[1] && o[1] == o[2] && (o[0] == 0.4f || o[0] == 1.0f || o[0] == 0.7f);
        const bool same = want[0] < 0 ? !solid : (o[0] == want[0] && o[1] == want[1] && o[2] == want[2]);
        wrong += !same;
        ++pixels;
        drawn += want[0] >= 0;
      }
    EXPECT_EQ(wrong, 0) << "of " << pixels;
    EXPECT_GT(drawn, 20);
  }
}

// Where the two targets overlap, target A (white, radius 4) wins over B (radius 3).
TEST(DuoHud, TargetAWinsWhereTheTargetsOverlap) {
  auto count = [](const Probe& p) {
    std::array<long, 5> n{};
    for (int dy = -75; dy <= 75; ++dy)
      for (int dx = -75; dx <= 75; ++dx) ++n[p.at(1535 + dx, 134 + dy)];
    return n;
  };
  const std::array<long, 5> apart = count(Probe(record({})));
  EXPECT_GT(apart[kWhite], 30);
  EXPECT_GT(apart[kGrey7], 20);
  const std::array<long, 5> same = count(Probe(record({{"hueB", 3.8}, {"satB", 0.4}})));
  EXPECT_EQ(same[kWhite], apart[kWhite]);
  EXPECT_EQ(same[kGrey7], 0);
  // Half overlapped: target B's pixels within 4 of A's centre turn white.
  const std::array<long, 5> half = count(Probe(record({{"hueB", 3.8}, {"satB", 0.4 + 4.0 / 75.0}})));
  EXPECT_GT(half[kGrey7], 0);
  EXPECT_LT(half[kGrey7], apart[kGrey7]);
}

// Mix 0 with the HUD on is no identity: outside the panels the source comes back
// through the Clinical Knee and the floor (1.0 as 0.96, negatives as 0).
TEST(DuoHud, MixZeroWithTheHudRendersTheKneedSource) {
  const Settings s{{"mix", 0}};
  ASSERT_FALSE(harness().isIdentity(s));
  khost::Image src = khost::makeChart(1000, 300);
  src.at(10, 290)[0] = 1.0f;
  src.at(10, 290)[1] = -0.7f;
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    const ktest::RenderResult r = harness().render(src, s, b);
    ASSERT_EQ(r.status, kOfxStatOK);
    EXPECT_NEAR(r.output.at(10, 290)[0], 0.96f, 1e-7);
    EXPECT_EQ(r.output.at(10, 290)[1], 0.0f);
    long hud = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 1000; ++x) {
        const float* in = src.at(x, y);
        const float* o = r.output.at(x, y);
        bool same = true;
        for (int c = 0; c < 3; ++c) same = same && o[c] == std::max(ks_highlight_cushion(in[c], 0.92f, 0.08f), 0.0f);
        if (!same) {
          ++hud;
          // Only the panels differ: rows 30 to 108 at this width (margin 31, height 78).
          EXPECT_TRUE(y >= 30 && y <= 108) << x << "," << y;
        }
      }
    EXPECT_GT(hud, 1000);
  }
}

// ---- Back-ends ----------------------------------------------------------------------

TEST(DuoBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1100, 400);
  const Settings variants[] = {
      {},
      {{"gamut", 1}, {"satA", 1}, {"satB", 0.8}, {"rangeA", 1}, {"rangeB", 0}, {"dyeA", 1}, {"dyeB", 1}},
      {{"gamut", 2}, {"hueA", 0.3}, {"hueB", 5.7}, {"pivot", 0.1}, {"smooth", 0.01}, {"mix", 0.7}},
      {{"pivot", 0.9}, {"smooth", 1}, {"satA", 0}, {"satB", 0}, {"hudSize", 1.5}},
      {{"hudSize", 0.5}, {"hueA", 6}, {"hueB", 0}, {"rangeA", 0.5}, {"mix", 0}},
  };
  // HUD edges are threshold tests on trigonometry: a last-bit difference may flip
  // a pixel between a target and the background there.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, variants, "hudOnOff",
                                       [&](const Settings& s) { return record(s); }, kParityTol, 12);
}

// Every parameter away from its default: the bundle's record must carry each value
// into its own field, the HUD size included, and render as the engine does.
TEST(DuoBackends, TheSetupStepChangesNoOutput) {
  const Settings s{{"gamut", 1},  {"hueA", 4.4},  {"satA", 0.55}, {"rangeA", 0.25}, {"dyeA", 0.6},
                   {"pivot", 0.3}, {"smooth", 0.4}, {"hueB", 1.6},  {"satB", 0.35},   {"rangeB", 0.45},
                   {"dyeB", 0.3}, {"mix", 0.85},  {"hudOnOff", 1}, {"hudSize", 1.2}};
  const khost::Image chart = khost::makeChart(1100, 300);
  ktest::CpuPathScope scalar("scalar");
  const KestraneDuoParams p = record(s);
  ktest::expectRenderMatchesEngine(harness(), chart, s, [&](int x, int y, const float* in, float* out) {
    kestrane_duo_transform(1100, 300, x, y, in[0], in[1], in[2], in[3], &p, &out[0], &out[1], &out[2], &out[3]);
  });
}

TEST(DuoBackends, CudaLaunchCoversTheImageInBlocksOf16) {
  const KestraneDuoParams p = record({});
  ktest::expectCudaLaunchCoversTheImage(&p);
}

TEST(DuoBackends, ABrokenProgramIsReportedWithTheDuoMessages) { ktest::expectBrokenProgramReported("Duo", "Duo"); }

TEST(DuoBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestraneDuoKernelBuffers", "KestraneDuoKernel");
}

// ---- Render rules -----------------------------------------------------------------

TEST(DuoRender, RefusesBadFormatsBeforeAndInsideTheSetupStep) {
  ktest::expectBadImagesRefused(harness());
}

}  // namespace
