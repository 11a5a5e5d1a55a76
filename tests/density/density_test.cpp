// Density end to end through the stand-in host: description, record, identity,
// engine values, HUD geometry and colours, and the three back-ends.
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
#include "KestraneDensityEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: the same text, the same order of
// operations, no contraction; only the math libraries' last bits may differ.
const double kParityTol = 2e-5;

KTEST_HARNESS("Density")

// The page's defaults, then the settings, for direct engine and CUDA cases.
KestraneDensityGlobalParams record(const Settings& s, int width, int height) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(DENSITY_PARAMS, KestraneDensityGlobalParams);
  return ktest::recordFrom<KestraneDensityGlobalParams>(fields, s, width, height, [](KestraneDensityGlobalParams& p) {
    p.gamut = 2; p.engine = 0; p.hiComp = 0; p.density = 0; p.redPigment = 0; p.greenPigment = 0;
    p.bluePigment = 0; p.chemicalLinkage = 0.15f; p.inertia = 0.5f; p.satWeight = 0.5f;
    p.neutralProtection = 1; p.shadowGate = 0; p.highlightGate = 1; p.gateSmoothness = 0.5f;
    p.hudScale = 1; p.mix = 1; p.showHud = 1;
  });
}

std::vector<float> engineAt(const KestraneDensityGlobalParams& p, int x, int y, float r, float g, float b,
                            float a = 0.5f) {
  return ktest::transformPixel<std::vector<float>>(kestrane_density_global_transform, p, x, y, r, g, b, a);
}

// ---- Description ---------------------------------------------------------------

TEST(DensityDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  auto numbered = [](const std::string& id, const std::string& type, const std::string& label,
                     const std::string& bare, double def, double min, double max, const std::string& hint,
                     std::vector<std::string> options = {}) {
    return P{id, type, label, bare, bare, def, min, max, std::move(options), hint};
  };
  const std::vector<P> page{
      numbered("gamut", C, "0. Color Space", "Color Space", 2, 0, 0, "Working color space for luma normalization",
               {"Rec.709 sRGB", "Rec.2020", "DaVinci Wide Gamut", "ARRI LogC3", "ARRI LogC4"}),
      numbered("engine", C, "1. Engine Mode", "Engine Mode", 0, 0, 0,
               "Master Subtractive (global density) or RGB Pigment (per-channel Beer-Lambert dye)",
               {"Master Subtractive", "RGB Pigment"}),
      numbered("hiComp", B, "2. Highlight Compression", "Highlight Compression", 0, 0, 0,
               "Soft-knee highlight compression at 0.90 (Master engine only)"),
      numbered("density", D, "3. Global Density", "Global Density", 0, 0, 2,
               "Overall density absorption strength (Master engine)"),
      numbered("redPigment", D, "4. Red Pigment", "Red Pigment", 0, 0, 2,
               "Red dye pigment density (RGB Pigment engine)"),
      numbered("greenPigment", D, "5. Green Pigment", "Green Pigment", 0, 0, 2,
               "Green dye pigment density (RGB Pigment engine)"),
      numbered("bluePigment", D, "6. Blue Pigment", "Blue Pigment", 0, 0, 2,
               "Blue dye pigment density (RGB Pigment engine)"),
      numbered("chemicalLinkage", D, "7. Chemical Linkage", "Chemical Linkage", 0.15, 0, 0.5,
               "Cross-channel dye coupling (RGB Pigment engine)"),
      numbered("inertia", D, "8. Density Inertia", "Density Inertia", 0.5, 0.25, 1.5,
               "Gaussian inertia — controls shadow/highlight falloff"),
      numbered("satWeight", D, "9. Saturation Link", "Saturation Link", 0.5, 0, 1,
               "How much saturation influences density weight"),
      numbered("neutralProtection", D, "10. Neutral Protection", "Neutral Protection", 1, 0, 1,
               "Protect neutral/monochrome areas from pigment effect (RGB Pigment engine)"),
      numbered("shadowGate", D, "11. Shadow Gate", "Shadow Gate", 0, 0, 1, "Lower luma threshold for density gating"),
      numbered("highlightGate", D, "12. Highlight Gate", "Highlight Gate", 1, 0, 1,
               "Upper luma threshold for density gating"),
      numbered("gateSmoothness", D, "13. Gate Smoothness", "Gate Smoothness", 0.5, 0.1, 1,
               "Quintic smoothstep width for gate transitions"),
      P{"hudScale", D, "HUD Scale", "", "", 1, 0.5, 2, {}, "Scale factor for HUD overlay elements"},
      P{"mix", D, "Master Strength", "", "", 1, 0, 1, {}, "Final mix between original and processed image"},
      P{"showHud", B, "Show HUD", "", "", 1, 0, 0, {}, "Show gate curve and pigment triangle overlay"},
  };
  ktest::expectDescription(
      harness(),
      {".density", 13, 3, "Kestrane Density",
       "Dual-Engine Density v13.3.4 — Master Subtractive + RGB Pigment with Beer-Lambert dye physics, chemical "
       "linkage, neutral protection, gating, and HUD."},
      page);
}

TEST(DensityDescription, RecordLayoutAndKernelArgumentOrder) {
  // The record's fields are the kernels' scalar arguments p_Gamut ... p_VizHUD, in this order.
  ktest::expectRecordFields(KTEST_FIELDS(DENSITY_PARAMS, KestraneDensityGlobalParams),
                            {"int gamut", "int engine", "int hiComp", "float density", "float redPigment",
                             "float greenPigment", "float bluePigment", "float chemicalLinkage", "float inertia",
                             "float satWeight", "float neutralProtection", "float shadowGate", "float highlightGate",
                             "float gateSmoothness", "float hudScale", "float mix", "int showHud"});
  EXPECT_EQ(offsetof(KestraneDensityGlobalParams, width), 68u);
  EXPECT_EQ(offsetof(KestraneDensityGlobalParams, height), 72u);
  EXPECT_EQ(sizeof(KestraneDensityGlobalParams), 76u);
}

TEST(DensityDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(),
      {
          {{}, false},                                                          // defaults: the HUD is on
          {{{"showHud", 0}}, true},                                             // master, density 0, HUD off
          {{{"showHud", 0}, {"hiComp", 1}, {"mix", 0.3}}, true},                // master ignores hiComp and mix
          {{{"showHud", 0}, {"redPigment", 2}, {"greenPigment", 1}}, true},     // master ignores the pigments
          {{{"showHud", 0}, {"density", 0.01}}, false},                         // master with density
          {{{"showHud", 0}, {"engine", 1}, {"density", 1.5}}, true},            // pigment, pigments 0, density ignored
          {{{"showHud", 0}, {"engine", 1}, {"hiComp", 1}, {"mix", 0}}, true},   // pigment ignores hiComp and mix
          {{{"showHud", 0}, {"engine", 1}, {"redPigment", 0.01}}, false},       // pigment red
          {{{"showHud", 0}, {"engine", 1}, {"greenPigment", 0.01}}, false},     // pigment green
          {{{"showHud", 0}, {"engine", 1}, {"bluePigment", 0.01}}, false},      // pigment blue
          {{{"engine", 1}}, false},                                             // pigment with the HUD on
          {{{"showHud", 0}, {"engine", 2}}, false},                             // an engine outside the options
      });
}

// ---- Engine values, worked out from the formulas in double precision -------------

const ktest::PixelCase kPixelCases[] = {
#include "density_cases.inc"
};

TEST(DensityEngine, PixelTableThroughTheBundleOnEveryBackEnd) {
  ktest::expectPixelTableOnEveryBackend(harness(), kPixelCases, kPixelTol, {{"showHud", 0}},
                                        [](const Settings& s) { return record(s, 1, 1); });
}

// The middle channel comes from the minimum and maximum, so a grey has no purity at
// all: the pigment engine, at full strength and no protection, leaves it grey.
TEST(DensityEngine, PigmentEngineKeepsGreysGrey) {
  const float greys[] = {0.0005f, 0.01f, 0.013f, 0.05f, 0.1f, 0.2f, 0.3f, 0.4f, 0.45f, 0.6f, 0.7f, 0.8f, 0.9f, 0.97f};
  for (int gamut : {0, 2, 3})
    for (float inertia : {0.25f, 0.5f, 1.5f})
      for (float v : greys) {
        const KestraneDensityGlobalParams p =
            record({{"engine", 1}, {"gamut", gamut}, {"redPigment", 2}, {"greenPigment", 2}, {"bluePigment", 2},
                    {"neutralProtection", 0}, {"chemicalLinkage", 0.5}, {"inertia", inertia}, {"showHud", 0}},
                   1, 1);
        const std::vector<float> o = engineAt(p, 0, 0, v, v, v);
        EXPECT_EQ(o[0], o[1]) << "grey " << v << " gamut " << gamut;
        EXPECT_EQ(o[1], o[2]) << "grey " << v << " gamut " << gamut;
        EXPECT_NEAR(o[0], v, 1e-6f) << "grey " << v << " gamut " << gamut << " inertia " << inertia;
      }
}

TEST(DensityEngine, PigmentAbsorbsOnlyBelowAMaximumOf1) {
  // Ramp = (1 - max)^k: zero from a maximum of 1 up, whichever pigments are set.
  for (float mx : {1.0f, 1.001f, 1.5f, 4.0f}) {
    const KestraneDensityGlobalParams p = record(
        {{"engine", 1}, {"gamut", 0}, {"redPigment", 2}, {"greenPigment", 2}, {"bluePigment", 2},
         {"neutralProtection", 0}, {"mix", 1}, {"showHud", 0}},
        1, 1);
    for (int ch = 0; ch < 3; ++ch) {
      float c[3] = {0.2f, 0.45f, 0.7f};
      c[ch] = mx;
      const std::vector<float> o = engineAt(p, 0, 0, c[0], c[1], c[2]);
      for (int i = 0; i < 3; ++i) {
        if (i == ch) continue;
        EXPECT_NEAR(o[i], c[i], 1e-6f) << "max " << mx << " in channel " << ch;
      }
    }
  }
}

// The pigment ramp's power keeps zero bases off the CPU's slow vector path; it must
// give the plain power bit for bit, at zero, at the smallest floats and beyond 1.
TEST(DensityEngine, ZeroSafePowerIsThePlainPower) {
  const float bases[] = {0.0f, 1e-45f, 1e-40f, 1.17549435e-38f, 1e-30f, 6e-8f, 0.25f, 0.5f, 1.0f, 1.1f, 7.0f, INFINITY};
  const float exps[] = {0.625f, 1.0f, 1.25f, 0.41666666f, 2.5f, 40.0f, INFINITY};
  for (float v : bases)
    for (float y : exps) EXPECT_EQ(ks_pow_nonneg(v, y), powf(v, y)) << v << " ^ " << y;
}

TEST(DensityEngine, StaysFiniteForHostileInputs) {
  const float bad[] = {NAN, INFINITY, -INFINITY, 1e38f, -1e38f, 1e-42f, -0.0f};
  for (int engine = 0; engine < 2; ++engine)
    for (int hiComp = 0; hiComp < 2; ++hiComp)
      for (float v : bad) {
        const KestraneDensityGlobalParams p = record(
            {{"engine", engine}, {"hiComp", hiComp}, {"density", 2}, {"redPigment", 2}, {"greenPigment", 1},
             {"showHud", 0}},
            1, 1);
        const std::vector<float> o = engineAt(p, 0, 0, v, 0.5f, 0.25f);
        for (int i = 0; i < 3; ++i)
          EXPECT_TRUE(o[i] >= 0.0f && o[i] <= 1.0f) << engine << " " << hiComp << " in " << v << " out " << o[i];
      }
}

// ---- HUD -------------------------------------------------------------------------

// A flat source whose normal output (0, 1, 1) no HUD colour can equal.
const float kFlat[4] = {-0.5f, 2.0f, 3.0f, 0.75f};

struct HudBoxes {
  ktest::Box gate, disc;  // rows counted upward
};

// What the HUD changes in a render through the bundle, split at the gate box's left edge.
HudBoxes hudBoxes(int width, int height, int splitX, const Settings& s, Backend backend = Backend::CPU) {
  khost::Image src(OfxRectI{0, 0, width, height});
  src.fill(kFlat[0], kFlat[1], kFlat[2], kFlat[3]);
  Settings on = s;
  on.push_back({"gamut", 0});
  const ktest::HudRenders m = ktest::hudRenders(harness(), "showHud", src, on, backend, backend);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float* p = m.off.at(x, y);
      EXPECT_EQ(std::vector<float>(p, p + 4), (std::vector<float>{0.0f, 1.0f, 1.0f, 0.75f})) << x << "," << y;
    }
  return {m.box(splitX, width - 1), m.box(0, splitX - 1)};
}

TEST(DensityHud, GeometryAtTheThresholdWidthsAndScales) {
  struct Case {
    const char* name;
    int width, height;
    Settings s;
    ktest::Box gate, disc;  // {}: none
  } cases[] = {
      {"600 wide: none", 600, 120, {{"engine", 1}}, {}, {}},
      // 601: scale 0.3130, panel 62, box width 78, margin 12, gap 6.
      {"601 wide, master", 601, 120, {{"engine", 0}}, {511, 11, 589, 73}, {}},
      {"601 wide, pigment", 601, 120, {{"engine", 1}}, {511, 11, 589, 73}, {444, 12, 504, 72}},
      // 1920: box 1630..1880 and rows 39..239; the disc panel 1410..1610, its circle open.
      {"1920, master", 1920, 300, {{"engine", 0}}, {1630, 39, 1880, 239}, {}},
      {"1920, pigment", 1920, 300, {{"engine", 1}}, {1630, 39, 1880, 239}, {1411, 40, 1609, 238}},
      {"1920, engine outside the options: no disc", 1920, 300, {{"engine", 2}}, {1630, 39, 1880, 239}, {}},
      // The HUD scale sizes the panels but not the 40-pixel margin.
      {"1920, scale 2", 1920, 480, {{"engine", 1}, {"hudScale", 2}}, {1380, 39, 1880, 439}, {941, 40, 1339, 438}},
      {"1920, scale 0.5", 1920, 200, {{"engine", 1}, {"hudScale", 0.5}}, {1755, 39, 1880, 139},
       {1646, 40, 1744, 138}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HudBoxes b = hudBoxes(c.width, c.height, c.gate.empty() ? c.width : c.gate.x1, c.s);
    {
      SCOPED_TRACE("gate box");
      ktest::expectBox(b.gate, c.gate);
    }
    SCOPED_TRACE("pigment disc");
    ktest::expectBox(b.disc, c.disc);
  }
}

TEST(DensityHud, GeometryIsTheSameThroughOpenCL) {
  const HudBoxes b = hudBoxes(1920, 300, 1630, {{"engine", 1}}, Backend::OpenCL);
  ktest::expectBox(b.gate, {1630, 39, 1880, 239});
  ktest::expectBox(b.disc, {1411, 40, 1609, 238});
}

// A HUD scale outside its range leaves no panel of even one pixel: nothing is drawn
// (the gate box would otherwise divide by its zero height).
TEST(DensityHud, ScaleWithoutAPanelDrawsNothing) {
  const khost::Image chart = khost::makeChart(1920, 300);
  const float scales[] = {0.0f, -1.0f, 0.004f, NAN};
  for (int engine = 0; engine < 2; ++engine) {
    const KestraneDensityGlobalParams off = record({{"engine", engine}, {"showHud", 0}}, 1920, 300);
    for (float scale : scales) {
      const KestraneDensityGlobalParams on = record({{"engine", engine}, {"hudScale", scale}}, 1920, 300);
      for (int y = 0; y < 300; ++y)
        for (int x = 1300; x < 1920; ++x) {
          const float* s = chart.at(x, y);
          ASSERT_EQ(engineAt(on, x, y, s[0], s[1], s[2]), engineAt(off, x, y, s[0], s[1], s[2]))
              << "scale " << scale << " engine " << engine << " at " << x << "," << y;
        }
    }
  }
  // The same through the host, which passes the value on unclamped.
  const ktest::RenderResult zero = harness().render(chart, {{"engine", 1}, {"hudScale", 0}});
  const ktest::RenderResult off = harness().render(chart, {{"engine", 1}, {"showHud", 0}});
  ASSERT_EQ(zero.status, kOfxStatOK);
  EXPECT_EQ(ktest::compare(zero.output, off.output).maxAbs, 0.0);
}

// The CPU row loops draw the HUD only inside the box the frame declares: every pixel
// outside it must render the same with the HUD compiled away, for both engines, an
// engine value off the page and scales a host sends outside their range.
TEST(DensityHud, BoxCoversEveryHudPixel) {
  const int W = 1300, H = 400;
  const Settings cases[] = {
      {{"engine", 0}},
      {{"engine", 1}},
      {{"engine", 1}, {"hudScale", 2}, {"inertia", 1.5}},
      {{"engine", 2}, {"hudScale", 1.3}},
      {{"engine", 1}, {"hudScale", 0.004}},
      {{"engine", 1}, {"hudScale", -1}},
      {{"engine", 1}, {"hudScale", NAN}},
      {{"engine", 1}, {"hudScale", 1e30}},
  };
  for (const Settings& c : cases) {
    Settings s = c;
    s.push_back({"showHud", 1});
    const KestraneDensityGlobalParams p = record(s, W, H);
    EXPECT_EQ(ktest::changedOutsideHudBox<DensityFrame>(p, W, H, den_frame, den_pixel), 0)
        << "engine " << p.engine << " hudScale " << p.hudScale;
  }
}

TEST(DensityHud, ColoursOfTheGateBoxAndThePigmentDisc) {
  // 1920 x 1080, scale 1: gate box x 1630..1880, nx = (x - 1630) / 250, ny = (y - 39) / 200;
  // disc panel x 1410..1610, uv = ((x - 1410) / 200, (y - 39) / 200); rows counted upward.
  const float g = 0.3f;
  const float src[3] = {0.2f, 0.4f, 0.6f};
  struct Case {
    const char* name;
    Settings s;
    int x, y;
    float in[3];
    float out[3];
  } cases[] = {
      // Gate box, Rec.709 so n = L; default gates: the gate is 0.5 at nx 0 and 1, 1 at nx 0.5.
      {"curve at nx 0.5, ny 1", {}, 1755, 239, {g, g, g}, {1, 1, 1}},
      {"curve at the left edge", {}, 1630, 139, {g, g, g}, {1, 1, 1}},
      {"curve at the right edge", {}, 1880, 139, {g, g, g}, {1, 1, 1}},
      {"luma marker of grey 0.3 at nx 0.3", {}, 1705, 79, {g, g, g}, {0.4f, 0.4f, 0.4f}},
      {"luma marker 0.004 off its luma", {}, 1706, 79, {g, g, g}, {0.4f, 0.4f, 0.4f}},
      {"beside the marker: dimmed", {}, 1707, 79, {g, g, g}, {0.105f, 0.105f, 0.105f}},
      {"curve 0.01 below its value", {}, 1755, 237, {g, g, g}, {1, 1, 1}},
      {"0.015 below the curve: dimmed", {}, 1755, 236, {g, g, g}, {0.105f, 0.105f, 0.105f}},
      {"dimmed, not clamped", {}, 1830, 79, {-1, 2, 3}, {-0.35f, 0.7f, 1.05f}},
      {"dimmed highlight limit stays finite", {{"hiComp", 1}}, 1830, 79, {1e38f, 0.5f, 0.5f},
       {0.35f, 0.175f, 0.175f}},
      // Disc (pigment engine, mix 0 so the dimmed base is 0.35 x source).
      {"red arm, pigment 2 reaches its vertex", {{"redPigment", 2}, {"bluePigment", 1}}, 1510, 233,
       {src[0], src[1], src[2]}, {0.95f, 0.2f, 0.2f}},
      {"red arm shorter at pigment 1.5: outline there", {{"redPigment", 1.5}, {"bluePigment", 1}}, 1510, 233,
       {src[0], src[1], src[2]}, {0.85f, 0.85f, 0.85f}},
      {"red arm midway", {{"redPigment", 2}, {"bluePigment", 1}}, 1510, 199, {src[0], src[1], src[2]},
       {0.95f, 0.2f, 0.2f}},
      {"blue arm at half length", {{"redPigment", 2}, {"bluePigment", 1}}, 1531, 127, {src[0], src[1], src[2]},
       {0.2f, 0.45f, 0.95f}},
      {"past the blue arm's end", {{"redPigment", 2}, {"bluePigment", 1}}, 1562, 109, {src[0], src[1], src[2]},
       {0.07f, 0.14f, 0.21f}},
      {"triangle outline", {{"redPigment", 2}, {"bluePigment", 1}}, 1510, 91, {src[0], src[1], src[2]},
       {0.85f, 0.85f, 0.85f}},
      {"all pigments 0: red point at the centre", {}, 1510, 139, {src[0], src[1], src[2]}, {0.95f, 0.2f, 0.2f}},
      {"all pigments 0: red within 0.012", {}, 1511, 139, {src[0], src[1], src[2]}, {0.95f, 0.2f, 0.2f}},
      {"glow peak at inertia 0.5", {}, 1520, 139, {src[0], src[1], src[2]}, {0.32f, 0.39f, 0.46f}},
      {"glow peak at inertia 0.25", {{"inertia", 0.25}}, 1520, 139, {src[0], src[1], src[2]},
       {0.195f, 0.265f, 0.335f}},
      {"glow 0.0753 at d 0.08, inertia 0.5", {}, 1526, 139, {src[0], src[1], src[2]},
       {0.1452985f, 0.2152985f, 0.2852985f}},
      {"glow 0.0376 at d 0.08, inertia 0.25: not added", {{"inertia", 0.25}}, 1526, 139,
       {src[0], src[1], src[2]}, {0.07f, 0.14f, 0.21f}},
      {"corner of the panel outside the disc", {}, 1412, 42, {src[0], src[1], src[2]}, {0.2f, 0.4f, 0.6f}},
      {"master engine: no disc", {{"engine", 0}}, 1510, 139, {src[0], src[1], src[2]}, {0.2f, 0.4f, 0.6f}},
      {"engine outside the options: no disc", {{"engine", 2}}, 1510, 139, {src[0], src[1], src[2]},
       {0.2f, 0.4f, 0.6f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s{{"gamut", 0}};
    if (c.x < 1630) s.insert(s.end(), {{"engine", 1}, {"mix", 0}});
    s.insert(s.end(), c.s.begin(), c.s.end());
    const KestraneDensityGlobalParams p = record(s, 1920, 1080);
    const std::vector<float> o = engineAt(p, c.x, c.y, c.in[0], c.in[1], c.in[2], 0.25f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(o[i], c.out[i], 2e-6f * std::max(1.0f, std::fabs(c.out[i]))) << i;
    EXPECT_EQ(o[3], 0.25f);
  }
}

// ---- Back-ends ------------------------------------------------------------------------

TEST(DensityBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1000, 560);
  const Settings configs[] = {
      {{"engine", 0}, {"gamut", 2}, {"density", 1.5}, {"hiComp", 1}},
      {{"engine", 0}, {"gamut", 4}, {"density", 2}, {"satWeight", 0.2}, {"mix", 0.5}, {"hudScale", 0.6},
       {"inertia", 1.2}},
      {{"engine", 1}, {"gamut", 0}, {"redPigment", 1.5}, {"greenPigment", 0.7}, {"bluePigment", 2},
       {"chemicalLinkage", 0.4}, {"neutralProtection", 0.6}, {"inertia", 0.8}, {"mix", 0.8}},
      {{"engine", 1}, {"gamut", 3}, {"redPigment", 0.4}, {"greenPigment", 2}, {"bluePigment", 1.1},
       {"shadowGate", 0.2}, {"highlightGate", 0.7}, {"gateSmoothness", 0.2}, {"hudScale", 1.7},
       {"inertia", 0.25}},
  };
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, configs, "showHud",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol);
}

TEST(DensityBackends, ABrokenProgramIsReportedUnderTheKernelsName) {
  ktest::expectBrokenProgramReported("Density", "DensityGlobal");
}

TEST(DensityBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestraneDensityGlobalKernelBuffers",
                              "KestraneDensityGlobalKernelFunc");
}

}  // namespace
