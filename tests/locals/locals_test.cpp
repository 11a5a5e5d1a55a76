// Locals end to end through the stand-in host: description, record, identity,
// engine values, the mask view, the luma compensation, HUD geometry and colours,
// and the three back-ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Fixture.h"
#include "KestraneLocalsEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: one text, one order of operations,
// no contraction; only the math libraries' last bits (pow, sqrt, cos, sin) differ.
const double kParityTol = 2e-5;

KTEST_HARNESS("Locals")

// The record the bundle would fill from these settings over the page defaults.
KestraneLocalsParams record(const Settings& s, int width = 1, int height = 1) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(LOCALS_PARAMS, KestraneLocalsParams);
  return ktest::recordFrom<KestraneLocalsParams>(fields, s, width, height, [](KestraneLocalsParams& p) {
    p.engine = 1; p.sourceHue = 0; p.sourceSat = 0.5f; p.sourceBright = 0.5f; p.zoneRange = 0.3f;
    p.zoneSoft = 0.5f; p.pushHue = 0; p.pushSat = 1; p.density = 0; p.exposure = 0; p.lumaComp = 1;
    p.sync = 0; p.invert = 0; p.showMask = 0; p.shadowGate = 0; p.highlightGate = 1; p.gateSoft = 0.2f;
    p.hudSize = 1; p.showHUD = 1; p.mix = 1;
  });
}

std::vector<float> enginePixel(const KestraneLocalsParams& p, int x, int y, float r, float g, float b,
                               float a = 1.0f) {
  return ktest::transformPixel<std::vector<float>>(kestrane_locals_transform, p, x, y, r, g, b, a);
}

using ktest::trinity;

// ---- Description -------------------------------------------------------------------

TEST(LocalsDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  auto flag = [&](const char* id, const char* label, const char* bare, double def) {
    return P{id, B, label, bare, bare, def};
  };
  const std::vector<P> page{
      {"engine", C, "0. Dye Engine", "Dye Engine", "Dye Engine", 1, 0, 0,
       {"Vector Additive", "Durallix Stain", "Subtractive Linear"}},
      ktest::doubleParam("sourceHue", "1. Source Hue", "Source Hue", 0, 0, 6),
      ktest::doubleParam("sourceSat", "2. Source Sat", "Source Sat", 0.5, 0, 1),
      ktest::doubleParam("sourceBright", "3. Source Brightness", "Source Brightness", 0.5, 0, 1),
      ktest::doubleParam("zoneRange", "4. Zone Range", "Zone Range", 0.3, 0, 1),
      ktest::doubleParam("zoneSoft", "5. Zone Softness", "Zone Softness", 0.5, 0.01, 1),
      ktest::doubleParam("pushHue", "6. Push Hue Offset", "Push Hue Offset", 0, -3, 3),
      ktest::doubleParam("pushSat", "7. Push Sat Scale", "Push Sat Scale", 1, 0, 2),
      ktest::doubleParam("density", "8. Push Density", "Push Density", 0, -1, 1),
      ktest::doubleParam("exposure", "9. Local Exposure EV", "Local Exposure EV", 0, -2, 2),
      flag("lumaComp", "10. Luma Compensation", "Luma Compensation", 1),
      flag("sync", "11. Sync Source and Push", "Sync Source and Push", 0),
      flag("invert", "12. Invert Selection", "Invert Selection", 0),
      flag("showMask", "13. Show Source Mask", "Show Source Mask", 0),
      ktest::doubleParam("shadowGate", "14. Shadow Gate", "Shadow Gate", 0, 0, 1),
      ktest::doubleParam("highlightGate", "15. Highlight Gate", "Highlight Gate", 1, 0, 1),
      ktest::doubleParam("gateSoft", "16. Gate Softness", "Gate Softness", 0.2, 0.01, 0.5),
      {"showHUD", B, "Show HUD", "", "", 1},
      {"hudSize", D, "HUD Scale", "", "", 1, 0.5, 1.5},
      {"mix", D, "Master Mix", "", "", 1, 0, 1},
  };
  ktest::expectDescription(
      harness(),
      {".locals", 17, 6, "Kestrane Locals",
       "Zadozazadu Revizi v17.6 — triple-core dye engine (Vector / Stain / Subtractive) with volumetric color "
       "selection, local exposure, shadow/highlight gating, and dynamic HUD."},
      page);
}

TEST(LocalsDescription, RecordAndKernelArgumentOrder) {
  // The HUD size ahead of the HUD switch, unlike the page. Both kernels take p_Width,
  // p_Height, these twenty fields, p_Input and p_Output: 24 arguments.
  const std::vector<ktest::Field> fields = KTEST_FIELDS(LOCALS_PARAMS, KestraneLocalsParams);
  ktest::expectRecordFields(fields, {"int engine", "float sourceHue", "float sourceSat", "float sourceBright",
                                     "float zoneRange", "float zoneSoft", "float pushHue", "float pushSat",
                                     "float density", "float exposure", "int lumaComp", "int sync", "int invert",
                                     "int showMask", "float shadowGate", "float highlightGate", "float gateSoft",
                                     "float hudSize", "int showHUD", "float mix"});
  EXPECT_EQ(2 + fields.size() + 2, 24u);
  EXPECT_EQ(offsetof(KestraneLocalsParams, width), 80u);
  EXPECT_EQ(offsetof(KestraneLocalsParams, height), 84u);
  EXPECT_EQ(sizeof(KestraneLocalsParams), 88u);
}

TEST(LocalsDescription, IdentityTruthTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ktest::expectIdentityTable(
      harness(), {
                     {{{"mix", 0}, {"showHUD", 0}, {"showMask", 0}}, true},
                     // Nothing else is consulted.
                     {{{"mix", 0}, {"showHUD", 0}, {"exposure", 2}, {"density", 1}, {"engine", 2}, {"invert", 1}},
                      true},
                     {{{"mix", 0}, {"showHUD", 0}, {"showMask", 1}}, false},
                     {{{"mix", 0}, {"showHUD", 1}}, false},
                     {{{"mix", 0.01}, {"showHUD", 0}}, false},
                     {{{"mix", nan}, {"showHUD", 0}}, false},
                     {{}, false},
                 });
}

// The identity answer skips the final clamp a render at mix 0 still applies.
TEST(LocalsDescription, IdentitySettingsStillClampWhenRendered) {
  const Settings s{{"mix", 0}, {"showHUD", 0}};
  ASSERT_TRUE(harness().isIdentity(s));
  const ktest::PixelCase c{"mix 0 clamps", {1.4f, -0.2f, 0.5f}, {}, {1.0f, 0.0f, 0.5f}};
  ktest::expectPixel(harness().render(ktest::pixel(1.4f, -0.2f, 0.5f, 0.625f), s).output, c, 0.0);
}

// ---- Engine values, worked out from the formulas in double precision --------------

const ktest::PixelCase kPixelCases[] = {
#include "locals_cases.inc"
};

TEST(LocalsEngine, PixelTableOnEveryBackend) {
  ktest::expectPixelTableOnEveryBackend(harness(), kPixelCases, kPixelTol, {{"showHUD", 0}},
                                        [](const Settings& s) { return record(s); });
}

// Dark greens pushed toward blue: Vector Additive drives their green below zero. The
// luma compensation then divides by the luma of the channels that remain, so the
// result keeps the exposed luma (here the source's, at 0 EV) and the push's blue,
// where the dyed luma itself, near zero or below, would blow the red and blue up to 1.
TEST(LocalsEngine, LumaCompensationKeepsTheLumaWhenAChannelGoesNegative) {
  const Settings push{{"engine", 0}, {"sourceHue", 1}, {"sourceSat", 0.9}, {"sourceBright", 0.17},
                      {"zoneRange", 1}, {"zoneSoft", 1}, {"pushHue", 4}, {"showHUD", 0}};
  const int n = 12;
  khost::Image src(OfxRectI{0, 0, n, n});
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float* p = src.at(i, j);
      p[0] = p[2] = 0.02f + 0.008f * static_cast<float>(i);  // 0.02 .. 0.108
      p[1] = 0.15f + 0.02f * static_cast<float>(j);          // 0.15 .. 0.37
      p[3] = 1.0f;
    }
  Settings off = push;
  off.push_back({"lumaComp", 0});
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    SCOPED_TRACE(b == Backend::CPU ? "CPU" : "OpenCL");
    const ktest::RenderResult on = harness().render(src, push, b);
    const ktest::RenderResult plain = harness().render(src, off, b);
    ASSERT_EQ(on.status, kOfxStatOK);
    ASSERT_EQ(plain.status, kOfxStatOK);
    int negative = 0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const float* in = src.at(i, j);
        const float* o = on.output.at(i, j);
        const float* u = plain.output.at(i, j);
        // Without compensation the green falls to 0: the dye engine drove it negative.
        if (u[1] != 0.0f) continue;
        ++negative;
        EXPECT_EQ(o[1], 0.0f) << i << "," << j;
        // Blue, not a clipped magenta: blue stays the largest channel, red well below it.
        EXPECT_GT(o[2], o[0] * 3.0f) << i << "," << j;
        EXPECT_LT(o[0], 0.5f) << i << "," << j;
        // Where nothing clips at 1 the exposed luma (0 EV: the source's) is kept.
        if (o[2] < 1.0f) {
          EXPECT_NEAR(trinity(o), trinity(in), 2e-6f) << i << "," << j;
        }
        EXPECT_LE(trinity(o), trinity(in) + 2e-6f) << i << "," << j;
      }
    EXPECT_GT(negative, n * n / 4);
  }
}

// The mask view ends every pixel with its selection: no correction, mix, HUD or clamp,
// on a wide frame with the HUD switched on.
TEST(LocalsEngine, MaskViewShowsTheSelectionOnly) {
  const khost::Image chart = khost::makeChart(1000, 300);
  const Settings s{{"showMask", 1}, {"sourceHue", 3}, {"sourceSat", 0.8}, {"exposure", 2}, {"mix", 0}};
  ASSERT_FALSE(harness().isIdentity(s));
  const KestraneLocalsParams p = record(s, 1000, 300);
  const ktest::RenderResult r = harness().render(chart, s);
  ASSERT_EQ(r.status, kOfxStatOK);
  long grey = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 1000; ++x) {
      const float* in = chart.at(x, y);
      const float* o = r.output.at(x, y);
      ASSERT_TRUE(o[0] == o[1] && o[1] == o[2]) << x << "," << y;
      ASSERT_TRUE(o[0] >= 0.0f && o[0] <= 1.0f) << x << "," << y;
      EXPECT_EQ(o[3], in[3]);
      const std::vector<float> e = enginePixel(p, x, y, in[0], in[1], in[2], in[3]);
      EXPECT_EQ(o[0], e[0]) << x << "," << y;
      grey += o[0] > 0.0f && o[0] < 1.0f;
    }
  EXPECT_GT(grey, 1000);
}

// ---- HUD ----------------------------------------------------------------------------

// Where the HUD changes a flat 0.45 grey frame (no HUD colour equals it), relative to
// the output's origin, rows counted upward.
ktest::Box hudBox(OfxRectI bounds, const Settings& s, Backend backend = Backend::CPU) {
  return ktest::hudRenders(harness(), "showHUD", bounds, s, backend, 0.45f).box();
}

TEST(LocalsHud, GeometryAtTheThresholdWidthsAndSizes) {
  // The source wheel's first column is start_x + 1; the gate box ends at W - m_g.
  const std::vector<ktest::HudBoxCase> cases{
      // 801: b_sc 0.41719, bh 66, m_g 16, gaps 12, bars 14, gate 91: start_x 486, rows 15 to 81.
      {{0, 0, 801, 300}, 1.0, Backend::CPU, {487, 15, 785, 81}},
      {{0, 0, 801, 300}, 1.0, Backend::OpenCL, {487, 15, 785, 81}},
      // 1001: bh 83 (radius 41.5), m_g 20, gaps 15, bars 18, gate 114: start_x 605; the
      // half-pixel radius puts the exposure bar at 834 and the gate box's right edge at 981.
      {{0, 0, 1001, 400}, 1.0, Backend::CPU, {606, 19, 981, 102}},
      {{0, 0, 1001, 400}, 1.0, Backend::OpenCL, {606, 19, 981, 102}},
      // 1920: start_x 1150, right edge 1880, p_Y from H - 200 to H - 40.
      {{0, 0, 1920, 400}, 1.0, Backend::CPU, {1151, 39, 1880, 199}},
      {{0, 0, 1920, 400}, 1.0, Backend::OpenCL, {1151, 39, 1880, 199}},
      // HUD size 1.5: wheels 240, gate box 330, bars and gaps unchanged: start_x 880.
      {{0, 0, 1920, 400}, 1.5, Backend::CPU, {881, 39, 1880, 279}},
      {{0, 0, 1920, 400}, 1.5, Backend::OpenCL, {881, 39, 1880, 279}},
  };
  ktest::expectHudBoxes(harness(), "showHUD", "hudSize", cases, 0.45f);
  EXPECT_TRUE(hudBox(OfxRectI{0, 0, 800, 300}, {}).empty());
  // The mask view ends the pixel before the HUD.
  khost::Image src(OfxRectI{0, 0, 1920, 1080});
  src.fill(0.45f, 0.45f, 0.45f, 0.75f);
  const ktest::RenderResult on = harness().render(src, {{"showMask", 1}, {"showHUD", 1}});
  const ktest::RenderResult off = harness().render(src, {{"showMask", 1}, {"showHUD", 0}});
  EXPECT_TRUE(ktest::changedBox(on.output, off.output).empty());
}

TEST(LocalsHud, FollowsTheOutputOriginWhenBoundsDoNotStartAtZero) {
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    const ktest::Box box = hudBox(OfxRectI{-300, 200, 1620, 600}, {}, b);
    EXPECT_EQ(box.x1, 1151);
    EXPECT_EQ(box.x2, 1880);
    EXPECT_EQ(box.y1, 39);
  }
}

// Panels at 1920 x 1080, HUD size 1, rows counted upward (y = 1079 - p_Y): the panels'
// top row p_Y 880 is y 199, their bottom row p_Y 1040 is y 39, the wheels' centre row
// y 119. Source wheel centre 1230, luma bar 1340-1375, push wheel centre 1485,
// exposure bar 1595-1630, gate box 1660-1880.
TEST(LocalsHud, PanelColours) {
  struct Case {
    const char* name;
    Settings s;
    int x, y;
    float in;  // grey source
    float r, g, b;
  } cases[] = {
      // Source dot of hue 0 at half saturation: angle 5.23599, (20, -34.64) from the centre.
      {"source dot", {}, 1250, 84, 0.45f, 1, 1, 1},
      {"range ring, radius 0.3 x 80 x 0.5 = 12", {}, 1262, 84, 0.45f, 0.6f, 0.6f, 0.6f},
      {"no ring at radius 6", {}, 1256, 84, 0.45f, 0.09f, 0.09f, 0.09f},
      {"hue marker 0 at (36, -62.35)", {}, 1266, 57, 0.45f, 0.3f, 0.3f, 0.3f},
      {"hue marker 3 opposite it", {}, 1194, 181, 0.45f, 0.3f, 0.3f, 0.3f},
      {"source wheel elsewhere: out x 0.2", {{"mix", 0}}, 1230, 119, 0.45f, 0.09f, 0.09f, 0.09f},
      {"source dot at the centre for saturation 0", {{"sourceSat", 0}}, 1230, 119, 0.45f, 1, 1, 1},
      {"source brightness line", {}, 1350, 119, 0.45f, 1, 1, 1},
      {"the pixel's own luma on the bar", {}, 1350, 71, 0.2f, 0.4f, 0.4f, 0.4f},
      {"bar fill", {}, 1350, 150, 0.45f, 0.05f, 0.05f, 0.05f},
      // Push dot, sync off: half the push saturation's distance, 20 from the centre.
      {"push dot", {}, 1495, 102, 0.45f, 1, 0.2f, 0.2f},
      {"push dot with sync: on the source dot's place", {{"sync", 1}}, 1505, 84, 0.45f, 1, 0.2f, 0.2f},
      {"no push dot there without sync", {{"mix", 0}}, 1505, 84, 0.45f, 0.09f, 0.09f, 0.09f},
      {"push wheel marker 0", {}, 1521, 57, 0.45f, 0.3f, 0.3f, 0.3f},
      {"tick at 0.25", {}, 1600, 79, 0.45f, 0.5f, 0.5f, 0.5f},
      {"tick at 0.75", {}, 1600, 159, 0.45f, 0.5f, 0.5f, 0.5f},
      {"centre tick hides the 0 EV marker", {}, 1600, 119, 0.45f, 0.8f, 0.8f, 0.8f},
      {"exposure marker at -1.5 EV", {{"exposure", -1.5}}, 1600, 59, 0.45f, 1, 1, 1},
      {"exposure fill", {}, 1600, 103, 0.45f, 0.1f, 0.1f, 0.1f},
      {"gate curve 0.5 at nx 0", {}, 1660, 119, 0.45f, 1, 1, 1},
      {"gate curve 1 at nx 0.5", {}, 1770, 199, 0.45f, 1, 1, 1},
      {"the pixel's own luma in the gate box", {}, 1759, 150, 0.45f, 0.4f, 0.4f, 0.4f},
      {"gate box elsewhere: out x 0.3", {{"mix", 0}}, 1800, 150, 0.45f, 0.135f, 0.135f, 0.135f},
      // Not clamped: out = 3 + (1 - 3) x 0.5 = 2 dims to 0.4 and 0.6.
      {"a dimmed wheel carries out above 1", {{"mix", 0.5}}, 1230, 119, 3.0f, 0.4f, 0.4f, 0.4f},
      {"a dimmed gate box carries out above 1", {{"mix", 0.5}}, 1800, 150, 3.0f, 0.6f, 0.6f, 0.6f},
      {"outside every panel", {{"mix", 0.5}}, 1320, 119, 3.0f, 1, 1, 1},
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

// The wheels are discs of radius bh / 2: dx^2 + dy^2 < r^2, the rim itself outside.
TEST(LocalsHud, WheelsAreDiscsAboutTheirCentres) {
  const KestraneLocalsParams p = record({{"mix", 0}}, 1920, 1080);
  auto drawn = [&](int x, int y) { return enginePixel(p, x, y, 0.45f, 0.45f, 0.45f)[0] != 0.45f; };
  for (int cx : {1230, 1485}) {
    EXPECT_TRUE(drawn(cx - 79, 119));
    EXPECT_FALSE(drawn(cx - 80, 119));
    EXPECT_TRUE(drawn(cx + 79, 119));
    EXPECT_FALSE(drawn(cx + 80, 119));
    EXPECT_TRUE(drawn(cx, 119 + 79));
    EXPECT_FALSE(drawn(cx, 119 + 80));
    EXPECT_FALSE(drawn(cx + 57, 119 + 57));  // 57^2 x 2 = 6498 > 6400
    EXPECT_TRUE(drawn(cx + 56, 119 + 56));
  }
}

// Every pixel of both wheels within 2.5 t_sc of a hue marker, and no other, is grey
// 0.3: markers at 0.9 r_rad, angle 5.23599 - i x 1.0472 (worked out here in double).
TEST(LocalsHud, SixHueMarkersOnEachWheel) {
  for (double size : {1.0, 1.5}) {
    SCOPED_TRACE("HUD size " + std::to_string(size));
    // Source dot at the centre with no ring to speak of, push dot on it too.
    const KestraneLocalsParams p = record({{"sourceSat", 0}, {"zoneRange", 0}, {"mix", 0}, {"hudSize", size}}, 1920,
                                          1080);
    const double bh = std::floor(160.0 * size), gate_w = std::floor(220.0 * size), r = bh / 2.0, t = size;
    const double start_x = 1920 - (2 * bh + 4 * 30 + 2 * 35 + gate_w) - 40;
    const double by = 1080 - bh - 40;  // top row, counted downward
    const double cy = 1079 - (by + r);  // centre row, counted upward
    for (double cx : {start_x + r, start_x + bh + 30 + 35 + 30 + r}) {
      long marked = 0;
      for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r) + 1; ++y)
        for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r) + 1; ++x) {
          const double dx = x - cx, dy = y - cy;
          if (dx * dx + dy * dy >= r * r) continue;
          double nearest = 1e9;
          for (int i = 0; i < 6; ++i) {
            const double a = 5.23599 - i * 1.0472;
            nearest = std::min(nearest, std::hypot(dx - std::cos(a) * 0.9 * r, dy - std::sin(a) * 0.9 * r));
          }
          if (std::fabs(nearest - 2.5 * t) < 1e-3) continue;  // too close to call in float
          if (dx * dx + dy * dy < (3.5 * t + 1) * (3.5 * t + 1)) continue;  // the dot at the centre
          const float o = enginePixel(p, x, y, 0.45f, 0.45f, 0.45f)[1];
          EXPECT_EQ(o == 0.3f, nearest < 2.5 * t) << x << "," << y << " " << nearest;
          marked += o == 0.3f;
        }
      // Six discs of radius 2.5 t_sc: about 6 x pi x 6.25 t_sc^2 pixels.
      EXPECT_NEAR(static_cast<double>(marked), 6 * M_PI * 6.25 * t * t, 12 * t);
    }
  }
}

// ---- Back-ends ----------------------------------------------------------------------

TEST(LocalsBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1100, 620);
  const Settings variants[] = {
      {},
      {{"engine", 0}, {"sourceHue", 3}, {"sourceSat", 0.8}, {"zoneRange", 0.6}, {"pushHue", 2}, {"density", 0.4},
       {"exposure", 1}},
      {{"engine", 1}, {"sourceHue", 1}, {"sourceSat", 0.9}, {"sourceBright", 0.17}, {"zoneRange", 1},
       {"zoneSoft", 1}, {"pushHue", 4}, {"pushSat", 2}, {"density", -0.5}, {"exposure", -1.5}},
      {{"engine", 2}, {"sourceHue", 4.5}, {"zoneRange", 0.8}, {"pushHue", -2.5}, {"density", 0.8},
       {"lumaComp", 0}, {"invert", 1}, {"shadowGate", 0.2}, {"highlightGate", 0.7}, {"gateSoft", 0.1},
       {"hudSize", 1.5}, {"mix", 0.6}},
      {{"engine", 0}, {"sourceHue", 1}, {"sourceSat", 0.9}, {"sourceBright", 0.17}, {"zoneRange", 1},
       {"zoneSoft", 1}, {"pushHue", 4}, {"sync", 1}, {"density", 0.5}, {"exposure", 2}, {"hudSize", 0.5}},
      {{"showMask", 1}, {"sourceHue", 2}, {"invert", 1}, {"zoneRange", 0}},
  };
  // HUD line edges are threshold tests on computed distances: a last-bit difference
  // may flip a pixel between line and background there, a handful at most.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, variants, "showHUD",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol, 8);
}

TEST(LocalsBackends, CudaLaunchCoversTheImageInBlocksOf16) {
  const KestraneLocalsParams p = record({{"exposure", 1}}, 17, 3);
  ktest::expectCudaLaunchCoversTheImage(&p);
}

TEST(LocalsBackends, ABrokenProgramIsReportedWithTheLocalsMessages) {
  ktest::expectBrokenProgramReported("Locals", "Locals");
}

TEST(LocalsBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestraneLocalsKernelBuffers", "KestraneLocalsKernelFunc");
}

}  // namespace
