// Neutrals end to end through the stand-in host: description, record, identity,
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
#include "KestraneNeutralsEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

const float kPixelTol = 2e-5f;
// Reference values given to four decimals.
const float kQuotedTol = 1e-4f;
// CPU against OpenCL and the emulated CUDA kernel: the same text, the same order of
// operations, no contraction; only the math libraries' last bits may differ.
const double kParityTol = 2e-5;

KTEST_HARNESS("Neutrals")

// The record the bundle fills from these settings (page defaults for the rest).
KestraneNeutralsParams record(const Settings& s, int width, int height) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(NEUTRALS_PARAMS, KestraneNeutralsParams);
  return ktest::recordFrom<KestraneNeutralsParams>(fields, s, width, height, [](KestraneNeutralsParams& p) {
    p.engine = 1; p.gamut = 0; p.toningStrength = 0; p.colorDirection = 3; p.inertia = 0.382f;
    p.dyeThickness = 0.5f; p.mixParam = 1; p.hudSize = 1; p.hudOnOff = 1;
  }, ktest::renamed({{"mix", "mixParam"}}));
}

std::vector<float> engineAt(const KestraneNeutralsParams& p, int x, int y, float r, float g, float b, float a) {
  return ktest::transformPixel<std::vector<float>>(kestrane_neutrals_transform, p, x, y, r, g, b, a);
}

// ---- Description ---------------------------------------------------------------

TEST(NeutralsDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"engine", C, "Toning Engine", "", "", 1, 0, 0, {"Linear Offset Legacy", "AETHER Dye Planckian"}},
      {"gamut", C, "Color Space", "", "", 0, 0, 0, {"Rec.709", "Rec.2020", "DWG", "LogC3", "LogC4"}},
      {"toningStrength", D, "1. Toning Strength", "Toning Strength", "Toning Strength", 0, 0, 2},
      {"colorDirection", D, "2. Color Direction", "Color Direction", "Color Direction", 3, 0, 6, {},
       "Hue direction (0-6)"},
      {"inertia", D, "3. Dye Inertia", "Dye Inertia", "Dye Inertia", 0.382, 0, 1},
      {"dyeThickness", D, "4. Dye Thickness", "Dye Thickness", "Dye Thickness", 0.5, 0, 1},
      {"mix", D, "5. Master Mix", "Master Mix", "Master Mix", 1, 0, 1},
      {"hudOnOff", B, "Show HUD", "", "", 1},
      {"hudSize", D, "HUD Scale", "", "", 1, 0.5, 2},
  };
  ktest::expectDescription(harness(),
                           {".neutrals", 11, 2, "Kestrane Neutrals",
                            "Neutral Toning v11.2 — dual engine (Linear + AETHER) with Trinity weights, "
                            "PHI-anchored inertia, and HUD overlay."},
                           page);
}

TEST(NeutralsDescription, RecordAndKernelArgumentsPutTheHudSizeBeforeTheSwitch) {
  ktest::expectRecordFields(KTEST_FIELDS(NEUTRALS_PARAMS, KestraneNeutralsParams),
                            {"int engine", "int gamut", "float toningStrength", "float colorDirection",
                             "float inertia", "float dyeThickness", "float mixParam", "float hudSize",
                             "int hudOnOff"});
  EXPECT_EQ(offsetof(KestraneNeutralsParams, width), 36u);
  EXPECT_EQ(offsetof(KestraneNeutralsParams, height), 40u);
  EXPECT_EQ(sizeof(KestraneNeutralsParams), 44u);
}

TEST(NeutralsDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(), {
                     {{{"toningStrength", 0}, {"hudOnOff", 0}}, true},
                     // Mix, knee and clamp are ignored, and so is every other setting.
                     {{{"toningStrength", 0}, {"hudOnOff", 0}, {"mix", 0.3}, {"engine", 0}, {"gamut", 4},
                       {"dyeThickness", 1}, {"colorDirection", 1}, {"hudSize", 2}},
                      true},
                     {{}, false},  // the defaults: strength 0, HUD on
                     {{{"toningStrength", 0}, {"hudOnOff", 1}}, false},
                     {{{"toningStrength", 0.01}, {"hudOnOff", 0}}, false},
                     {{{"toningStrength", 1}, {"hudOnOff", 0}, {"mix", 0}}, false},
                     {{{"toningStrength", 2}, {"hudOnOff", 1}}, false},
                 });
}

// An animated strength: identity and render both follow the value at the time asked for.
TEST(NeutralsDescription, IdentityAndRenderReadTheStrengthAtTheRequestedTime) {
  auto inst = harness().instance({{"hudOnOff", 0}});
  ASSERT_EQ(inst->setKey("toningStrength", 0, 0), kOfxStatOK);
  ASSERT_EQ(inst->setKey("toningStrength", 10, 1), kOfxStatOK);
  struct Case {
    double time;
    bool identity;
    float out[3];  // grey 0.5, AETHER, red
  } cases[] = {
      {0, true, {0.5f, 0.5f, 0.5f}},
      {10, false, {0.5091668f, 0.4775349f, 0.4775349f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("time " + std::to_string(c.time));
    bool identity = !c.identity;
    std::string clip;
    double time = -1;
    ASSERT_TRUE(khost::succeeded(inst->isIdentity(c.time, OfxRectI{0, 0, 1, 1}, &identity, &clip, &time)));
    EXPECT_EQ(identity, c.identity);
    if (c.identity) {
      EXPECT_EQ(clip, kOfxImageEffectSimpleSourceClipName);
      EXPECT_EQ(time, c.time);
    }
    khost::Image src = ktest::pixel(0.5f, 0.5f, 0.5f, 0.625f), out(src.bounds);
    khost::RenderRequest req;
    req.time = c.time;
    req.source = &src;
    req.output = &out;
    ASSERT_EQ(inst->render(req), kOfxStatOK);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out.pixels[i], c.out[i], kPixelTol) << "channel " << i;
    EXPECT_EQ(out.pixels[3], 0.625f);
  }
}

// ---- Engine values -----------------------------------------------------------------

// Worked out from the formulas in double precision (neutrals_expected.py).
const ktest::PixelCase kPixelCases[] = {
#include "neutrals_cases.inc"
};

// One-pixel frames are far below the HUD width, so the HUD stays at its default (on)
// and the frames still render at strength 0. OpenCL runs the same table: settings
// the chart comparison never reaches (an out-of-range engine, inertia 0) included.
TEST(NeutralsEngine, PixelTableThroughTheBundle) {
  for (Backend backend : {Backend::CPU, Backend::OpenCL}) {
    SCOPED_TRACE(backend == Backend::OpenCL ? "OpenCL" : "CPU");
    ktest::expectPixelTable(harness(), kPixelCases, kPixelTol, {}, backend);
  }
}

TEST(NeutralsEngine, ReferenceValuesToFourDecimals) {
  const ktest::PixelCase cases[] = {
      {"white, strength 0, AETHER", {1, 1, 1}, {{"engine", 1}}, {0.985f, 0.985f, 0.985f}},
      {"white, strength 0, Linear", {1, 1, 1}, {{"engine", 0}}, {0.985f, 0.985f, 0.985f}},
      {"0.5 red AETHER", {0.5f, 0.5f, 0.5f}, {{"engine", 1}, {"toningStrength", 1}}, {0.5092f, 0.4775f, 0.4775f}},
      {"0.5 red Linear", {0.5f, 0.5f, 0.5f}, {{"engine", 0}, {"toningStrength", 1}}, {0.5363f, 0.4664f, 0.4664f}},
      {"0.5 direction 0 AETHER", {0.5f, 0.5f, 0.5f}, {{"engine", 1}, {"toningStrength", 1}, {"colorDirection", 0}},
       {0.4608f, 0.4925f, 0.4925f}},
      {"0.5 direction 6 AETHER", {0.5f, 0.5f, 0.5f}, {{"engine", 1}, {"toningStrength", 1}, {"colorDirection", 6}},
       {0.4608f, 0.4925f, 0.4925f}},
      {"0.2 red AETHER", {0.2f, 0.2f, 0.2f}, {{"engine", 1}, {"toningStrength", 1}}, {0.1969f, 0.1931f, 0.1931f}},
      {"0.2 red Linear", {0.2f, 0.2f, 0.2f}, {{"engine", 0}, {"toningStrength", 1}}, {0.2046f, 0.1901f, 0.1901f}},
      {"0.9 strength 2 AETHER", {0.9f, 0.9f, 0.9f}, {{"engine", 1}, {"toningStrength", 2}},
       {0.9923f, 0.8160f, 0.8160f}},
      {"black AETHER", {0, 0, 0}, {{"engine", 1}, {"toningStrength", 1}}, {0, 0, 0}},
      {"black Linear", {0, 0, 0}, {{"engine", 0}, {"toningStrength", 1}}, {0, 0, 0}},
  };
  ktest::expectPixelTable(harness(), cases, kQuotedTol);
}

// The colour-space choice only scales the toning weight: 1.2 for DWG, 1.5 for LogC4.
TEST(NeutralsEngine, GamutScalesTheToningWeight) {
  for (int engine = 0; engine < 2; ++engine) {
    SCOPED_TRACE("engine " + std::to_string(engine));
    auto out = [&](int gamut, double strength) {
      const KestraneNeutralsParams p = record(
          {{"engine", engine}, {"gamut", gamut}, {"toningStrength", strength}, {"colorDirection", 1.3}}, 1, 1);
      return engineAt(p, 0, 0, 0.55f, 0.4f, 0.35f, 1.0f);
    };
    // Above strength 0.5 the thickness blend is saturated, so the gain is the only difference.
    EXPECT_EQ(out(1, 0.8), out(0, 0.8));
    EXPECT_EQ(out(3, 0.8), out(0, 0.8));
    const std::vector<float> dwg = out(2, 0.8), ref96 = out(0, 0.96);
    const std::vector<float> c4 = out(4, 0.8), ref120 = out(0, 1.2);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(dwg[i], ref96[i], 1e-6f);
      EXPECT_NEAR(c4[i], ref120[i], 1e-6f);
    }
  }
}

TEST(NeutralsEngine, StrengthZeroPassesTheChartBelowTheKnee) {
  const khost::Image chart = khost::makeChart(640, 360);
  // 640 wide: below the HUD width, so the default HUD switch only makes the host render.
  for (int engine = 0; engine < 2; ++engine) {
    SCOPED_TRACE("engine " + std::to_string(engine));
    ktest::RenderResult r = harness().render(chart, {{"engine", engine}, {"toningStrength", 0}});
    ASSERT_EQ(r.status, kOfxStatOK);
    long checked = 0;
    for (size_t i = 0; i < chart.pixels.size(); i += 4) {
      const float* s = &chart.pixels[i];
      const bool below = s[0] >= 0 && s[0] <= 0.97f && s[1] >= 0 && s[1] <= 0.97f && s[2] >= 0 && s[2] <= 0.97f &&
                         0.236f * s[0] + 0.618f * s[1] + 0.146f * s[2] >= 0.000001f;
      if (!below) continue;
      ++checked;
      for (int c = 0; c < 4; ++c) ASSERT_NEAR(r.output.pixels[i + c], s[c], 1e-6f) << "pixel " << i / 4;
    }
    EXPECT_GT(checked, 1000);
  }
}

TEST(NeutralsEngine, MixZeroRendersTheSourceClamped) {
  const khost::Image chart = khost::makeChart(640, 360);
  for (int engine = 0; engine < 2; ++engine) {
    ktest::RenderResult r =
        harness().render(chart, {{"engine", engine}, {"toningStrength", 1.7}, {"mix", 0}, {"hudOnOff", 0}});
    ASSERT_EQ(r.status, kOfxStatOK);
    for (size_t i = 0; i < chart.pixels.size(); ++i) {
      const float s = chart.pixels[i];
      const float expected = (i % 4 == 3) ? s : std::min(std::max(s, 0.0f), 1.0f);
      ASSERT_EQ(r.output.pixels[i], expected) << "engine " << engine << " element " << i;
    }
  }
}

// The luma floor of 0.000001 is handed back by the Linear engine's luma correction:
// black comes out at 0.96e-6 (times the dye thickness once toning), AETHER keeps 0.
TEST(NeutralsEngine, BlackKeepsTheLumaFloorInTheLinearEngine) {
  struct Case {
    int engine;
    double strength;
    float out;
  } cases[] = {{0, 0, 0.96e-6f}, {0, 1, 0.96e-6f * 0.97f}, {1, 0, 0.0f}, {1, 1, 0.0f}};
  for (const Case& c : cases) {
    const KestraneNeutralsParams p = record({{"engine", c.engine}, {"toningStrength", c.strength}}, 1, 1);
    const std::vector<float> o = engineAt(p, 0, 0, 0.0f, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(o[i], c.out, 1e-9f) << "engine " << c.engine << " strength " << c.strength << " channel " << i;
  }
}

// Non-finite and extreme sources never leave the normal write outside [0, 1].
TEST(NeutralsEngine, NormalWriteStaysInRangeForHostileInputs) {
  const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 1e-42f, -0.0f};
  for (int engine = 0; engine < 2; ++engine)
    for (double strength : {0.0, 2.0})
      for (float v : bad) {
        const KestraneNeutralsParams p =
            record({{"engine", engine}, {"toningStrength", strength}, {"hudOnOff", 0}}, 1, 1);
        const std::vector<float> o = engineAt(p, 0, 0, v, 0.5f, 0.25f, 1.0f);
        for (int i = 0; i < 3; ++i)
          EXPECT_TRUE(o[i] >= 0.0f && o[i] <= 1.0f)
              << "engine " << engine << " strength " << strength << " in " << v << " out " << o[i];
      }
}

// ---- HUD -------------------------------------------------------------------------

enum class Hud { Outside, Rim, Dot, Inside, Unsure };

struct HudSettings {
  double scale, strength, direction;
};

// Where a pixel falls, worked out in double precision from the geometry; pixels within
// 0.001 of an edge are left open.
Hud expectedHud(int W, int H, int x, int y, const HudSettings& h) {
  if (W <= 800) return Hud::Outside;
  const double w = W / 1920.0, b = w * h.scale, bh = 150.0 * b, mg = 60.0 * w, r = bh / 2.0;
  const double dx = x - (W - mg - r), dy = (H - 1 - y) - (H - mg - r);
  const double dist = std::sqrt(dx * dx + dy * dy);
  const double eps = 1e-3;
  if (std::fabs(dist - r) < eps) return Hud::Unsure;
  if (dist >= r) return Hud::Outside;
  if (std::fabs(dist - (r - 2.0 * b)) < eps) return Hud::Unsure;
  if (dist > r - 2.0 * b) return Hud::Rim;
  const double ang = -(0.666667 * 3.14159) + ((h.direction - 3.0) / 6.0) * 6.28318;
  const double tr = std::min(h.strength / 1.5, 1.1);
  const double tx = std::cos(ang) * (bh / 2.5) * tr, ty = std::sin(ang) * (bh / 2.5) * tr;
  const double dd = std::sqrt((dx - tx) * (dx - tx) + (dy - ty) * (dy - ty));
  if (std::fabs(dd - 5.0 * b) < eps) return Hud::Unsure;
  return dd < 5.0 * b ? Hud::Dot : Hud::Inside;
}

// A flat 0.8 frame at mix 0 comes out unchanged, so each HUD element shows its own value.
const float kFlat = 0.8f;
Hud seen(const float* p) {
  if (p[0] == kFlat && p[1] == kFlat && p[2] == kFlat) return Hud::Outside;
  if (p[0] == 0.5f && p[1] == 0.5f && p[2] == 0.5f) return Hud::Rim;
  if (p[0] == 1.0f && p[1] == 1.0f && p[2] == 1.0f) return Hud::Dot;
  if (p[0] == kFlat * 0.3f && p[1] == kFlat * 0.3f && p[2] == kFlat * 0.3f) return Hud::Inside;
  return Hud::Unsure;
}

Settings settingsOf(const HudSettings& h) {
  return {{"hudSize", h.scale}, {"toningStrength", h.strength}, {"colorDirection", h.direction}, {"mix", 0}};
}

khost::Image renderFlat(OfxRectI bounds, const HudSettings& h, Backend backend = Backend::CPU) {
  Settings s = settingsOf(h);
  s.push_back({"hudOnOff", 1});
  ktest::RenderResult r = harness().render(ktest::flatFrame(bounds, kFlat), s, backend);
  EXPECT_EQ(r.status, kOfxStatOK);
  return r.output;
}

TEST(NeutralsHud, EveryPixelMatchesTheGeometry) {
  struct Case {
    OfxRectI bounds;
    HudSettings h;
    Backend backend;
  } cases[] = {
      {{0, 0, 1920, 1080}, {1, 1.5, 3}, Backend::CPU},
      {{0, 0, 1920, 1080}, {2, 2, 5}, Backend::CPU},      // dot distance capped at 1.1
      {{0, 0, 1920, 1080}, {0.5, 0, 0.7}, Backend::CPU},  // dot at the centre
      {{0, 0, 801, 200}, {1, 1, 4}, Backend::CPU},
      {{0, 0, 2000, 400}, {2, 0.9, 0.4}, Backend::CPU},
      {{-300, 200, 1620, 1280}, {1.3, 1.2, 2.2}, Backend::CPU},  // bounds not at the origin
      {{-300, 200, 1620, 1280}, {1.3, 1.2, 2.2}, Backend::OpenCL},
  };
  for (const Case& c : cases) {
    const int W = c.bounds.x2 - c.bounds.x1, H = c.bounds.y2 - c.bounds.y1;
    SCOPED_TRACE(std::to_string(W) + "x" + std::to_string(H) + " scale " + std::to_string(c.h.scale) +
                 " strength " + std::to_string(c.h.strength) + " direction " + std::to_string(c.h.direction) +
                 (c.backend == Backend::OpenCL ? " OpenCL" : " CPU"));
    const khost::Image out = renderFlat(c.bounds, c.h, c.backend);
    long counts[5] = {0, 0, 0, 0, 0}, wrong = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const float* p = out.at(c.bounds.x1 + x, c.bounds.y1 + y);
        ASSERT_EQ(p[3], 0.75f);
        const Hud want = expectedHud(W, H, x, y, c.h);
        ++counts[static_cast<int>(want)];
        if (want == Hud::Unsure) continue;
        if (seen(p) != want && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " expected class " << static_cast<int>(want) << " got "
                        << p[0];
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(counts[static_cast<int>(Hud::Rim)], 0);
    EXPECT_GT(counts[static_cast<int>(Hud::Dot)], 0);
    EXPECT_GT(counts[static_cast<int>(Hud::Inside)], 0);
    // Edge pixels (exact ties on the integer circles among them) stay a sliver of the HUD.
    const long hudPixels = counts[static_cast<int>(Hud::Rim)] + counts[static_cast<int>(Hud::Dot)] +
                           counts[static_cast<int>(Hud::Inside)];
    EXPECT_LT(counts[static_cast<int>(Hud::Unsure)] * 100, hudPixels);
  }
}

TEST(NeutralsHud, NothingAtTheThresholdWidthAndACircleJustAboveIt) {
  const khost::Image at800 = renderFlat({0, 0, 800, 300}, {2, 1, 3});
  for (size_t i = 0; i < at800.pixels.size(); ++i)
    ASSERT_EQ(at800.pixels[i], (i % 4 == 3) ? 0.75f : kFlat) << "element " << i;
  // 801 wide, scale 1: diameter 62.578125, centre 56.3203125 in from the right and bottom.
  const ktest::HudRenders m =
      ktest::hudRenders(harness(), "hudOnOff", {0, 0, 801, 200}, settingsOf({1, 0, 3}), Backend::CPU, kFlat);
  for (size_t i = 0; i < m.off.pixels.size(); ++i)
    ASSERT_EQ(m.off.pixels[i], (i % 4 == 3) ? 0.75f : kFlat) << "element " << i;
  const ktest::Box b = m.box();
  ASSERT_FALSE(b.empty());
  ktest::expectBox(b, {714, 25, 775, 86});
}

TEST(NeutralsHud, RimDotAndCentreAtFullHdWidth) {
  struct Case {
    double scale;
    int x, y;
    Hud want;
  } cases[] = {
      // Scale 1: centre (1785, 945) from the top, row 134 from the bottom; rim above 73 up to 75; dot radius 5.
      {1, 1785, 134, Hud::Dot},    {1, 1789, 134, Hud::Dot},     {1, 1790, 134, Hud::Inside},
      {1, 1858, 134, Hud::Inside}, {1, 1859, 134, Hud::Rim},     {1, 1860, 134, Hud::Outside},
      {1, 1785, 207, Hud::Inside}, {1, 1785, 208, Hud::Rim},     {1, 1785, 60, Hud::Rim},
      {1, 1785, 59, Hud::Outside},
      // Scale 2: the margin stays 60, centre (1710, 870), row 209; rim width 4, dot radius 10.
      {2, 1710, 209, Hud::Dot},    {2, 1719, 209, Hud::Dot},     {2, 1720, 209, Hud::Inside},
      {2, 1856, 209, Hud::Inside}, {2, 1857, 209, Hud::Rim},     {2, 1859, 209, Hud::Rim},
      {2, 1860, 209, Hud::Outside}, {2, 1710, 358, Hud::Rim},    {2, 1710, 359, Hud::Outside},
      {2, 1561, 209, Hud::Rim},    {2, 1560, 209, Hud::Outside}, {2, 1710, 60, Hud::Rim},
  };
  const khost::Image s1 = renderFlat({0, 0, 1920, 1080}, {1, 0, 3});
  const khost::Image s2 = renderFlat({0, 0, 1920, 1080}, {2, 0, 3});
  for (const Case& c : cases) {
    const khost::Image& img = c.scale == 1 ? s1 : s2;
    EXPECT_EQ(seen(img.at(c.x, c.y)), c.want) << "scale " << c.scale << " at " << c.x << "," << c.y;
  }
}

TEST(NeutralsHud, DotFollowsDirectionAndStrength) {
  // Scale 1 at 1920 x 1080: centre (1785, 945) from the top; strength 1.5 puts the dot
  // 60 pixels out, from 1.65 on it stays at 66.
  struct Case {
    double strength, direction;
    int x, y;  // the pixel nearest the dot's centre, rows from the bottom
  } cases[] = {
      {1.5, 3, 1755, 186},  // red: -120 degrees, up and to the left
      {1.5, 4, 1815, 186},  // up and to the right
      {1.5, 5, 1845, 134},  // straight right
      {1.5, 0, 1815, 82},   // directions 0 and 6 coincide, down and to the right
      {1.5, 6, 1815, 82},
      {2.0, 5, 1851, 134},  // capped at 66
      {1.65, 5, 1851, 134},
      {0.0, 2, 1785, 134},  // strength 0: the centre
  };
  for (const Case& c : cases) {
    const khost::Image img = renderFlat({0, 0, 1920, 1080}, {1, c.strength, c.direction});
    EXPECT_EQ(seen(img.at(c.x, c.y)), Hud::Dot) << "strength " << c.strength << " direction " << c.direction;
    if (c.strength > 0) {
      EXPECT_EQ(seen(img.at(1785, 134)), Hud::Inside) << "strength " << c.strength;
    }
  }
  // Past the cap the dot does not move: 80 pixels out would be off the rim.
  const khost::Image capped = renderFlat({0, 0, 1920, 1080}, {1, 2, 5});
  EXPECT_EQ(seen(capped.at(1845, 134)), Hud::Inside);
}

TEST(NeutralsHud, InsideShowsTheMixedResultDimmedAndUnclamped) {
  const int W = 1920, H = 1080, x = 1825, y = 134;  // 40 pixels right of the centre
  struct Case {
    float in;
    Settings s;
    float out[3];
  } cases[] = {
      // 0.3 times the graded grey 0.5 of the pixel table (AETHER, strength 1, red).
      {0.5f, {{"toningStrength", 1}}, {0.3f * 0.5091668f, 0.3f * 0.4775349f, 0.3f * 0.4775349f}},
      // Half mixed: (0.5 + 0.5091668) / 2 and so on.
      {0.5f, {{"toningStrength", 1}, {"mix", 0.5}}, {0.3f * 0.5045834f, 0.3f * 0.4887675f, 0.3f * 0.4887675f}},
      {-0.5f, {{"toningStrength", 1}, {"mix", 0}}, {-0.15f, -0.15f, -0.15f}},
      {5.0f, {{"toningStrength", 1}, {"mix", 0}}, {1.5f, 1.5f, 1.5f}},
  };
  for (const Case& c : cases) {
    const KestraneNeutralsParams p = record(c.s, W, H);
    const std::vector<float> o = engineAt(p, x, y, c.in, c.in, c.in, 0.375f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(o[i], c.out[i], 1e-5f) << "source " << c.in << " channel " << i;
    EXPECT_EQ(o[3], 0.375f);
  }
  // The HUD switch off: the same pixel takes the normal, clamped write.
  const KestraneNeutralsParams off = record({{"toningStrength", 1}, {"mix", 0}, {"hudOnOff", 0}}, W, H);
  EXPECT_EQ(engineAt(off, x, y, 5.0f, 5.0f, 5.0f, 0.375f), (std::vector<float>{1, 1, 1, 0.375f}));
}

// ---- Back-ends ------------------------------------------------------------------------

TEST(NeutralsBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1100, 620);
  const Settings variants[] = {
      {{"gamut", 4}, {"toningStrength", 1.3}, {"colorDirection", 4.4}, {"inertia", 0.6}, {"dyeThickness", 0.8},
       {"mix", 0.75}, {"hudSize", 1.6}},
      {{"gamut", 2}, {"toningStrength", 0.4}, {"colorDirection", 1.2}, {"inertia", 0.1}, {"dyeThickness", 0.3},
       {"mix", 1}, {"hudSize", 0.7}},
  };
  // Each variant on both engines.
  std::vector<Settings> cases;
  for (int engine = 0; engine < 2; ++engine)
    for (Settings s : variants) {
      s.push_back({"engine", engine});
      cases.push_back(s);
    }
  // The HUD's edges are float comparisons on the same text: no outliers allowed.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, cases, "hudOnOff",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol);
}

// The vector CPU paths leave the HUD to the scalar one inside a box the engine
// works out per frame: at any HUD size, in its range or not, that box must hold the
// whole HUD, or the vector paths would draw graded pixels where the HUD belongs.
TEST(NeutralsBackends, VectorPathsAgreeWithTheScalarOneAtAnyHudSize) {
  const double sizes[] = {0.5, 1, 2, -1.5, 3.5, 40, 1e15, 1e30, -1e30, NAN, INFINITY, -INFINITY};
  for (int width : {801, 1203}) {
    const khost::Image chart = khost::makeChart(width, 330);
    for (int engine = 0; engine < 2; ++engine)
      for (double size : sizes) {
        SCOPED_TRACE("width " + std::to_string(width) + " engine " + std::to_string(engine) + " size " +
                     std::to_string(size));
        ktest::expectCpuPathsAgree(harness(), chart,
                                   {{"engine", engine}, {"toningStrength", 1.2}, {"hudSize", size}}, kParityTol, 0);
      }
  }
}

TEST(NeutralsBackends, ABrokenProgramIsReportedAndKeepsFailing) {
  ktest::expectBrokenProgramReported("Neutrals", "Neutrals");
}

TEST(NeutralsBundle, ExportsOnlyTheEntryPointsAndCarriesTheKernels) {
  ktest::expectBundleContents(harness().bundle(), "KestraneNeutralsKernelBuffers", "KestraneNeutralsKernelFunc");
}

}  // namespace
