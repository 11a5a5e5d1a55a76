// Tone end to end through the stand-in host: description, record, identity, engine
// values, the overflow it must not produce, HUD geometry, the setup-step skeleton
// and the three back-ends.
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
#include <vector>

#include "Fixture.h"
#include "KestraneToneEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

// Expected values come from the formulas in double precision; the engine runs in float.
const double kPixelTol = 2e-5;
// CPU against OpenCL and the emulated CUDA kernel: the same text and order of
// operations without contraction; only the math libraries' last bits may differ.
const double kParityTol = 1e-5;

KTEST_HARNESS("Tone")

KestraneToneParams record(const Settings& s, int width, int height) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(TONE_PARAMS, KestraneToneParams);
  return ktest::recordFrom<KestraneToneParams>(fields, s, width, height, [](KestraneToneParams& p) {
    // Defaults of the page.
    p.engine = 0; p.gamut = 0; p.skinSafe = 1; p.hiComp = 1; p.toningStrength = 0; p.colorDirection = 3;
    p.edgeKnee = 0.85f; p.axisProtection = 0; p.inertia = 0.3f; p.densityLink = 0.3f; p.shadowGate = 0;
    p.highlightGate = 1; p.gateSmoothness = 0.5f; p.mix = 1; p.hudSize = 1; p.hudOnOff = 1;
  });
}

std::array<float, 4> engine(const KestraneToneParams& p, float r, float g, float b, float a = 1.0f, int x = 0,
                            int y = 0) {
  return ktest::transformPixel<std::array<float, 4>>(kestrane_tone_transform, p, x, y, r, g, b, a);
}

using ktest::trinity;

// ---- Description ---------------------------------------------------------------

TEST(ToneDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"engine", C, "Dye Engine", "", "", 0, 0, 0,
       {"Subtractive Linear", "Liquid Delta", "Exponential Ratio", "Soft Mask Volume", "Full Dye Stain"},
       "Select the toning algorithm"},
      {"gamut", C, "Color Space", "", "", 0, 0, 0, {"Rec.709", "Rec.2020", "DWG"}, "Working color space gamut"},
      {"skinSafe", B, "Skin Safe", "", "", 1, 0, 0, {}, "Reduce toning effect on skin tones"},
      {"hiComp", B, "Highlight Compression", "", "", 1, 0, 0, {}, "Soft-knee compression for highlights above 0.92"},
      {"toningStrength", D, "1. Toning Strength", "Toning Strength", "Toning Strength", 0, 0, 2, {},
       "Intensity of the toning effect"},
      {"colorDirection", D, "2. Color Direction", "Color Direction", "Color Direction", 3, 0, 6, {},
       "Hue direction on the color wheel (0-6)"},
      {"edgeKnee", D, "3. Gamut Soft Knee", "Gamut Soft Knee", "Gamut Soft Knee", 0.85, 0.5, 1, {},
       "Saturation threshold for tanh compression"},
      {"axisProtection", D, "4. Axis Protection", "Axis Protection", "Axis Protection", 0, 0, 1, {},
       "Reduce toning on desaturated pixels (neutral axis)"},
      {"inertia", D, "5. Dye Inertia", "Dye Inertia", "Dye Inertia", 0.3, 0, 1, {},
       "Shadow-reactive inertia — stronger effect in darker regions"},
      {"densityLink", D, "6. Density Link", "Density Link", "Density Link", 0.3, 0, 1, {},
       "Subtractive density compensation linked to dye weight"},
      {"shadowGate", D, "7. Shadow Gate", "Shadow Gate", "Shadow Gate", 0, 0, 1, {},
       "Lower luminance threshold for toning effect"},
      {"highlightGate", D, "8. Highlight Gate", "Highlight Gate", "Highlight Gate", 1, 0, 1, {},
       "Upper luminance threshold for toning effect"},
      {"gateSmoothness", D, "9. Gate Smoothness", "Gate Smoothness", "Gate Smoothness", 0.5, 0.1, 1, {},
       "Smoothness of the shadow/highlight gate transitions"},
      {"mix", D, "10. Master Mix", "Master Mix", "Master Mix", 1, 0, 1, {},
       "Blend between original and processed image"},
      {"hudOnOff", B, "Show HUD", "", "", 1, 0, 0, {}, "Toggle the heads-up display overlay"},
      {"hudSize", D, "HUD Scale", "", "", 1, 0.5, 1.5, {}, "Scale factor for the HUD overlay"},
  };
  ktest::expectDescription(harness(),
                           {".tone", 13, 0, "Kestrane Tone",
                            "5-Way Spectral Toning Engine v13.0 — subtractive volume mapping with Trinity weights, "
                            "axis protection, gamut knee, density link, and HUD overlay."},
                           page);
}

TEST(ToneDescription, RecordPutsTheHudSizeAheadOfTheSwitch) {
  // The kernels take these scalars between (p_Width, p_Height) and the buffers.
  ktest::expectRecordFields(KTEST_FIELDS(TONE_PARAMS, KestraneToneParams),
                            {"int engine", "int gamut", "int skinSafe", "int hiComp", "float toningStrength",
                             "float colorDirection", "float edgeKnee", "float axisProtection", "float inertia",
                             "float densityLink", "float shadowGate", "float highlightGate", "float gateSmoothness",
                             "float mix", "float hudSize", "int hudOnOff"});
  EXPECT_EQ(offsetof(KestraneToneParams, width), 64u);
  EXPECT_EQ(offsetof(KestraneToneParams, height), 68u);
  EXPECT_EQ(sizeof(KestraneToneParams), 72u);
}

TEST(ToneDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(), {
                     {{{"toningStrength", 0}, {"hudOnOff", 0}}, true},
                     // Nothing else takes part, although each of these changes a render.
                     {{{"toningStrength", 0}, {"hudOnOff", 0}, {"mix", 0.3}, {"edgeKnee", 0.5}, {"hiComp", 0},
                       {"engine", 4}, {"densityLink", 1}, {"gamut", 2}},
                      true},
                     {{{"toningStrength", 0}, {"hudOnOff", 1}}, false},
                     {{{"toningStrength", 1e-6}, {"hudOnOff", 0}}, false},
                     {{{"toningStrength", 2}, {"hudOnOff", 0}}, false},
                     {{{"toningStrength", 2}, {"hudOnOff", 1}}, false},
                     // Mix 0 is no identity by itself: the render floors the source at 0.
                     {{{"toningStrength", 1}, {"hudOnOff", 0}, {"mix", 0}}, false},
                 });

  // What the host skips: a render at those settings knee-compresses a saturated
  // pixel, cushions highlights and lifts black to the luma floor.
  const Settings skipped{{"toningStrength", 0}, {"hudOnOff", 0}};
  for (const std::array<float, 3>& in : {std::array<float, 3>{0.9f, 0.1f, 0.05f}, {1.5f, 1.2f, 1.0f}, {0, 0, 0}}) {
    ktest::RenderResult r = harness().render(ktest::pixel(in[0], in[1], in[2]), skipped);
    ASSERT_EQ(r.status, kOfxStatOK);
    EXPECT_GT(std::fabs(r.output.pixels[0] - in[0]), 1e-6) << in[0];
  }
}

// ---- Engine values, worked out from the formulas in double precision -------------

const ktest::PixelCase kPixelCases[] = {
#include "tone_cases.inc"
};

TEST(ToneEngine, PixelTableThroughTheBundle) {
  ktest::expectPixelTable(harness(), kPixelCases, kPixelTol, {{"hudOnOff", 0}}, Backend::CPU, /*relative=*/true);
}

TEST(ToneEngine, DyeFromHueAndCushion) {
  struct Dye {
    float H, r, g, b;
  } dyes[] = {{3, 1, 0, 0}, {0, 0, 1, 1}, {1.5f, 0.5f, 1, 0}, {6, 0, 1, 1},
              {2, 1, 1, 0}, {4.5f, 0.5f, 0, 1}, {5, 0, 0, 1},  {4, 1, 0, 1}};
  for (const Dye& d : dyes) {
    float r, g, b;
    ks_dye_from_hue(d.H, &r, &g, &b);
    EXPECT_FLOAT_EQ(r, d.r) << "H " << d.H;
    EXPECT_FLOAT_EQ(g, d.g) << "H " << d.H;
    EXPECT_FLOAT_EQ(b, d.b) << "H " << d.H;
  }
  struct Cushion {
    float in, out;
  } cushions[] = {{0.5f, 0.5f}, {0.92f, 0.92f}, {1.0f, 0.96f}, {2.0f, 0.994482759f}, {-3.0f, -3.0f},
                  // An infinite excess gives the limit, not inf/inf.
                  {INFINITY, 1.0f}};
  for (const Cushion& c : cushions) EXPECT_NEAR(ks_highlight_cushion(c.in, 0.92f, 0.08f), c.out, 1e-6) << c.in;
}

TEST(ToneEngine, LiquidDeltaAndExponentialRatioKeepTheTrinityLuma) {
  // Knee at 1, no cushion, no density link, no channel driven below the floor: the
  // engine's own result reaches the output.
  const float pixels[][3] = {{0.4f, 0.3f, 0.2f}, {0.2f, 0.5f, 0.3f}, {0.7f, 0.65f, 0.2f}, {0.25f, 0.25f, 0.6f}};
  for (float H : {0.0f, 1.5f, 3.0f, 4.2f})
    for (const float* c : pixels) {
      const float L = trinity(c[0], c[1], c[2]);
      std::array<float, 3> changed{};
      for (int eng : {1, 2, 0}) {
        const KestraneToneParams p = record({{"engine", eng}, {"toningStrength", 1}, {"colorDirection", H},
                                             {"edgeKnee", 1}, {"hiComp", 0}, {"densityLink", 0}, {"hudOnOff", 0}},
                                            1, 1);
        const std::array<float, 4> o = engine(p, c[0], c[1], c[2]);
        const float Lo = trinity(o[0], o[1], o[2]);
        if (eng != 0) {
          EXPECT_NEAR(Lo, L, 2e-6) << "engine " << eng << " H " << H;
          EXPECT_GT(std::fabs(o[0] - c[0]) + std::fabs(o[1] - c[1]) + std::fabs(o[2] - c[2]), 1e-3);
        } else {
          // Subtractive Linear takes dye away and with it luma.
          EXPECT_LT(Lo, L - 1e-3) << "H " << H;
        }
      }
    }
}

TEST(ToneEngine, SubtractiveSparesChannelsAboveOneSoftMaskDyesThem) {
  const Settings base{{"toningStrength", 1}, {"edgeKnee", 1}, {"hiComp", 0}, {"densityLink", 0},
                      {"skinSafe", 0},       {"hudOnOff", 0}};
  auto run = [&](int eng, float r) {
    Settings s = base;
    s.push_back({"engine", eng});
    return engine(record(s, 1, 1), r, 0.2f, 0.1f);
  };
  for (float r : {1.0f, 1.5f, 3.0f}) {
    EXPECT_NEAR(run(0, r)[0], r, 1e-6 * r) << r;       // 1 - min(c, 1) = 0
    if (r > 1.0f) {
      EXPECT_GT(run(3, r)[0], r + 1e-3) << r;  // 1 - c < 0 adds dye colour
    }
  }
  // Below 1 both take red away (dye (1, 0, 0) at the default direction).
  EXPECT_LT(run(0, 0.6f)[0], 0.6f - 1e-3);
  EXPECT_LT(run(3, 0.6f)[0], 0.6f - 1e-3);
}

TEST(ToneEngine, OutOfRangeEngineValuesRunFullDyeStain) {
  const float px[3] = {0.3f, 0.5f, 0.6f};
  const std::array<float, 4> full = engine(record({{"engine", 4}, {"toningStrength", 1.5}}, 1, 1), px[0], px[1], px[2]);
  for (int eng : {5, 17, -1}) {
    const std::array<float, 4> o = engine(record({{"engine", eng}, {"toningStrength", 1.5}}, 1, 1), px[0], px[1], px[2]);
    EXPECT_EQ(o, full) << eng;
  }
}

TEST(ToneEngine, FloorsAtZeroButNeverClampsAtOne) {
  // Every engine, strong dye, out-of-range inputs: no negative output, values above
  // 1 pass through when the cushion is off.
  for (int eng = 0; eng < 5; ++eng)
    for (const std::array<float, 3>& c : {std::array<float, 3>{-0.5f, 0.2f, 0.1f}, {0.05f, 0.0f, 0.9f}, {4.0f, 2.5f, 3.0f}}) {
      const KestraneToneParams p = record({{"engine", eng}, {"toningStrength", 2}, {"gamut", 2}, {"densityLink", 1},
                                           {"colorDirection", 0.7}, {"hiComp", 0}, {"hudOnOff", 0}},
                                          1, 1);
      const std::array<float, 4> o = engine(p, c[0], c[1], c[2], 0.3f);
      for (int i = 0; i < 3; ++i) EXPECT_GE(o[i], 0.0f) << eng << " " << i;
      EXPECT_EQ(o[3], 0.3f);
    }
  const std::array<float, 4> bright =
      engine(record({{"engine", 4}, {"hiComp", 0}, {"hudOnOff", 0}}, 1, 1), 4.0f, 2.5f, 3.0f);
  EXPECT_GT(bright[0], 3.9f);
}

// ---- The density link's boost stays finite ---------------------------------------

TEST(ToneFaults, DensityLinkBoostNeverOverflows) {
  // A channel far above 1.1 under a strong weight: exp(+d_w (res - 1.1)) alone would be
  // +inf, and NaN at mix 0. The exponent is bounded so the channel stays finite.
  const Settings s{{"toningStrength", 2}, {"gamut", 2}, {"densityLink", 1}, {"hiComp", 0}, {"hudOnOff", 0}};
  struct Case {
    float in[3];
  } cases[] = {{{1000.0f, -381.0f, 0.0f}}, {{1.0e6f, -381877.0f, 0.0f}}, {{3.0e4f, -11456.0f, 5.0f}}};
  for (const Case& c : cases)
    for (double mix : {1.0, 0.5, 0.0}) {
      SCOPED_TRACE("in " + std::to_string(c.in[0]) + " mix " + std::to_string(mix));
      Settings m = s;
      m.push_back({"mix", mix});
      const khost::Image src = ktest::pixel(c.in[0], c.in[1], c.in[2]);
      const KestraneToneParams p = record(m, 1, 1);
      const ktest::RenderResult cpu = harness().render(src, m, Backend::CPU);
      const ktest::RenderResult cl = harness().render(src, m, Backend::OpenCL);
      const khost::Image cuda = ktest::runEmulatedCuda(src, &p);
      ASSERT_EQ(cpu.status, kOfxStatOK);
      ASSERT_EQ(cl.status, kOfxStatOK);
      for (const khost::Image* img : {&cpu.output, &cl.output, &cuda})
        for (int i = 0; i < 3; ++i) {
          EXPECT_TRUE(std::isfinite(img->pixels[i])) << "channel " << i << " = " << img->pixels[i];
          EXPECT_GE(img->pixels[i], 0.0f);
        }
      if (mix == 0.0) {
        EXPECT_EQ(cpu.output.pixels[0], c.in[0]);
        EXPECT_EQ(cpu.output.pixels[1], 0.0f);
      }
    }
  // The first case's red channel: 724.08 * exp(103.8) overflows; bounded, it is exp(88).
  // The other channels are darkened as usual.
  const std::array<float, 4> o = engine(record(s, 1, 1), 1000.0f, -381.0f, 0.0f);
  EXPECT_NEAR(o[0] / 1.6516362549940018e38, 1.0, 1e-4);
  EXPECT_EQ(o[1], 0.0f);
  EXPECT_NEAR(o[2], 0.1305441209619487, kPixelTol);
}

TEST(ToneFaults, CushionOfAnOverflowingExcessGivesItsLimit) {
  // (v - 0.92) / 0.08 overflows to +inf for these channels; the cushion gives its limit
  // 1.0 there, not inf/inf, so the mix still blends with the source instead of the
  // floor turning a NaN into 0.
  const float inputs[][3] = {{1e38f, 1e38f, 1e38f}, {1e38f, 5e37f, 2e37f}, {4e37f, 4e37f, 4e37f}};
  for (const auto& in : inputs)
    for (double mix : {0.0, 0.5, 1.0}) {
      SCOPED_TRACE("in " + std::to_string(in[0]) + " mix " + std::to_string(mix));
      const Settings s{{"toningStrength", 1}, {"hudOnOff", 0}, {"mix", mix}};
      const khost::Image src = ktest::pixel(in[0], in[1], in[2]);
      const KestraneToneParams p = record(s, 1, 1);
      const ktest::RenderResult cpu = harness().render(src, s, Backend::CPU);
      const ktest::RenderResult cl = harness().render(src, s, Backend::OpenCL);
      const khost::Image cuda = ktest::runEmulatedCuda(src, &p);
      ASSERT_EQ(cpu.status, kOfxStatOK);
      ASSERT_EQ(cl.status, kOfxStatOK);
      for (const khost::Image* img : {&cpu.output, &cl.output, &cuda})
        for (int i = 0; i < 3; ++i) {
          EXPECT_TRUE(std::isfinite(img->pixels[i])) << "channel " << i << " = " << img->pixels[i];
          EXPECT_GE(img->pixels[i], 0.0f);
          // At mix 1 the float sum c + (1 - c) cancels to 0; below it the blend shows.
          if (mix < 1.0) {
            const double expected = in[i] + (1.0 - in[i]) * mix;
            EXPECT_NEAR(img->pixels[i], expected, 1e-6 * expected) << "channel " << i;
          }
        }
    }
}

// ---- HUD -------------------------------------------------------------------------

TEST(ToneHud, GeometryAtTheThresholdWidths) {
  {
    const ktest::HudRenders narrow = ktest::hudRenders(harness(), "hudOnOff", {0, 0, 800, 300}, {});
    EXPECT_TRUE(narrow.box().empty());
  }

  // 801 wide, HUD scale 0.5: margin 25, box 45 x 31, wheel radius 15.5 left of it.
  ktest::HudRenders m = ktest::hudRenders(harness(), "hudOnOff", {0, 0, 801, 400}, {{"hudSize", 0.5}});
  ktest::expectBoxBesideWheel(m, 726, {731, 24, 776, 55}, 46 * 32, {695, 25, 724, 54});

  // 1920 x 1080 at scale 1: box columns 1640..1860, rows 59..209; wheel centre
  // (1535, 134) with radius 75; nothing in the gap between them.
  for (Backend backend : {Backend::CPU, Backend::OpenCL}) {
    SCOPED_TRACE(backend == Backend::CPU ? "CPU" : "OpenCL");
    m = ktest::hudRenders(harness(), "hudOnOff", {0, 0, 1920, 1080}, {}, backend);
    ktest::expectBoxBesideWheel(m, 1612, {1640, 59, 1860, 209}, 221 * 151, {1461, 60, 1609, 208});
    EXPECT_TRUE(m.changed(1535, 134));
    EXPECT_TRUE(m.changed(1535, 208));
    EXPECT_FALSE(m.changed(1535, 209));
    EXPECT_FALSE(m.changed(1609, 208));  // outside the circle's corner
  }

  // Scale 1.5 grows the panels but not the margin: box 330 x 225.
  m = ktest::hudRenders(harness(), "hudOnOff", {0, 0, 1920, 1080}, {{"hudSize", 1.5}});
  ktest::expectBox(m.box(1500, 1919), {1530, 59, 1860, 284});
}

TEST(ToneHud, PanelColours) {
  const Settings s{{"toningStrength", 1}};
  const KestraneToneParams p = record(s, 1920, 1080);
  auto at = [&](const KestraneToneParams& q, int x, int y, float r, float g, float b) {
    return engine(q, r, g, b, 0.5f, x, y);
  };
  const std::array<float, 4> white{1, 1, 1, 0.5f}, grey{0.4f, 0.4f, 0.4f, 0.5f};
  auto dimmed = [&](float r, float g, float b) {
    KestraneToneParams off = p;
    off.hudOnOff = 0;
    const std::array<float, 4> o = engine(off, r, g, b);
    return std::array<float, 4>{o[0] * 0.4f, o[1] * 0.4f, o[2] * 0.4f, 0.5f};
  };
  // Gate box. nx 0.5 (column 1750): the default gate is 1 there, so the top row is curve.
  EXPECT_EQ(at(p, 1750, 209, 0.6f, 0.3f, 0.2f), white);
  // Luma trace of grey 0.25 at nx 0.25 (column 1695), away from the curve.
  EXPECT_EQ(at(p, 1695, 79, 0.25f, 0.25f, 0.25f), grey);
  // A pixel on both the curve and its own trace is white: the curve comes first.
  EXPECT_EQ(at(p, 1750, 209, 0.5f, 0.5f, 0.5f), white);
  // Elsewhere in the box: the graded pixel dimmed.
  EXPECT_EQ(at(p, 1800, 79, 0.6f, 0.3f, 0.2f), dimmed(0.6f, 0.3f, 0.2f));

  // Wheel: outline, the hue-5 marker at 0 degrees, the target at 120 degrees for H 3.
  EXPECT_EQ(at(p, 1535 + 74, 134, 0.6f, 0.3f, 0.2f), grey);
  EXPECT_EQ(at(p, 1602, 134, 0.6f, 0.3f, 0.2f), grey);
  EXPECT_EQ(at(p, 1505, 186, 0.6f, 0.3f, 0.2f), white);
  EXPECT_EQ(at(p, 1555, 154, 0.6f, 0.3f, 0.2f), dimmed(0.6f, 0.3f, 0.2f));

  // Strength 0 puts the target at the centre; from 1 upward it stays at 0.8 r.
  KestraneToneParams q = record({{"toningStrength", 0}}, 1920, 1080);
  EXPECT_EQ(at(q, 1535, 134, 0.6f, 0.3f, 0.2f), white);
  q = record({{"toningStrength", 2}}, 1920, 1080);
  EXPECT_EQ(at(q, 1505, 186, 0.6f, 0.3f, 0.2f), white);
  // Directions 0 and 6 share a place: 300 degrees, lower right of the centre.
  for (double H : {0.0, 6.0}) {
    q = record({{"toningStrength", 1}, {"colorDirection", H}}, 1920, 1080);
    EXPECT_EQ(at(q, 1565, 82, 0.6f, 0.3f, 0.2f), white) << H;
    EXPECT_NE(at(q, 1505, 186, 0.6f, 0.3f, 0.2f), white) << H;
  }
  // The target's centre is cos t x 0.8 x r x min(P, 1), multiplied in that order. This
  // pixel lies on the disc's edge: 3.9999979 from the centre in 32-bit floats, inside
  // the radius 4; scaling r by the strength before the cosine puts it at 4.0000024.
  q = record({{"toningStrength", 0.84}, {"colorDirection", 2.79}}, 1920, 1080);
  EXPECT_EQ(at(q, 1500, 175, 0.6f, 0.3f, 0.2f), white);
}

// ---- The skeleton with a setup step ----------------------------------------------

TEST(ToneSkeleton, ReadsParametersInPageOrder) {
  khost::Host host;
  ktest::paramlog::install(host);
  std::string err;
  std::shared_ptr<khost::Bundle> bundle = khost::Bundle::open(ktest::bundlePath("Tone"), &err);
  ASSERT_TRUE(bundle) << err;
  {
    khost::Effect effect(host, bundle, 0);
    ASSERT_EQ(effect.describeInContext(kOfxImageEffectContextFilter), kOfxStatOK);
    std::unique_ptr<khost::Instance> inst = effect.createInstance(kOfxImageEffectContextFilter);
    ASSERT_TRUE(inst);
    ASSERT_EQ(inst->setDouble("toningStrength", 0.7), kOfxStatOK);

    ktest::paramlog::take();
    ktest::paramlog::recording(true);
    khost::Image src = khost::makeChart(64, 32), out(src.bounds);
    khost::RenderRequest req;
    req.source = &src;
    req.output = &out;
    ASSERT_EQ(inst->render(req), kOfxStatOK);
    const std::vector<std::string> renderReads = ktest::paramlog::take().reads;
    bool identity = true;
    std::string clip;
    double time = 0;
    ASSERT_TRUE(khost::succeeded(inst->isIdentity(0.0, OfxRectI{0, 0, 64, 32}, &identity, &clip, &time)));
    const std::vector<std::string> identityReads = ktest::paramlog::take().reads;
    ktest::paramlog::recording(false);

    EXPECT_EQ(renderReads, (std::vector<std::string>{"engine", "gamut", "skinSafe", "hiComp", "toningStrength",
                                                     "colorDirection", "edgeKnee", "axisProtection", "inertia",
                                                     "densityLink", "shadowGate", "highlightGate",
                                                     "gateSmoothness", "mix", "hudOnOff", "hudSize"}));
    EXPECT_FALSE(identity);
    EXPECT_EQ(identityReads, (std::vector<std::string>{"toningStrength", "hudOnOff"}));
  }
}

TEST(ToneSkeleton, TheSetupStepChangesNoOutput) {
  // Every parameter away from its default: the bundle's record must carry each value
  // into its own field, the HUD size included.
  const Settings s{{"engine", 2},      {"gamut", 1},           {"skinSafe", 0},     {"hiComp", 0},
                   {"toningStrength", 1.3}, {"colorDirection", 1.7}, {"edgeKnee", 0.7}, {"axisProtection", 0.4},
                   {"inertia", 0.6},   {"densityLink", 0.8},   {"shadowGate", 0.1}, {"highlightGate", 0.9},
                   {"gateSmoothness", 0.3}, {"mix", 0.8},      {"hudOnOff", 1},     {"hudSize", 1.3}};
  const khost::Image chart = khost::makeChart(1100, 300);
  // Exact against the engine run by hand, so the bundle renders on the scalar path;
  // the back-end checks hold the vector paths to that one.
  ktest::CpuPathScope scalar("scalar");
  const KestraneToneParams p = record(s, chart.width(), chart.height());
  ktest::expectRenderMatchesEngine(harness(), chart, s, [&](int x, int y, const float* in, float* out) {
    kestrane_tone_transform(x, y, in[0], in[1], in[2], in[3], &p, &out[0], &out[1], &out[2], &out[3]);
  });
}

TEST(ToneRender, RefusesBadFormatsBeforeAndInsideTheSetupStep) {
  ktest::expectBadImagesRefused(harness(), {{"toningStrength", 1}});
}

// ---- Back-ends ------------------------------------------------------------------------

TEST(ToneBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1100, 300);
  struct Case {
    const char* name;
    Settings s;
  } cases[] = {
      {"subtractive", {{"engine", 0}, {"toningStrength", 1.2}}},
      {"liquid delta", {{"engine", 1}, {"toningStrength", 2}, {"colorDirection", 1.5}, {"gamut", 1}}},
      {"exponential", {{"engine", 2}, {"toningStrength", 1.6}, {"colorDirection", 5.2}, {"densityLink", 1}}},
      {"soft mask", {{"engine", 3}, {"toningStrength", 2}, {"gamut", 2}, {"axisProtection", 0.8}, {"edgeKnee", 0.5}}},
      {"full dye", {{"engine", 4}, {"toningStrength", 0.9}, {"skinSafe", 0}, {"hiComp", 0}, {"mix", 0.6},
                    {"shadowGate", 0.2}, {"highlightGate", 0.7}, {"gateSmoothness", 0.15}, {"hudSize", 1.5}}},
      {"strength 0", {{"toningStrength", 0}, {"hudSize", 0.5}}},
  };
  // No outliers are allowed, not even on the HUD's threshold edges (gate curve,
  // circle, discs), where none occur on this chart.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, cases, "hudOnOff",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol);
}

// The vector CPU paths leave the HUD to the scalar one inside a box the engine
// works out per frame: at any HUD size, in its range or not, that box must hold the
// gate box and the whole wheel, or the vector paths would draw graded pixels where
// the HUD belongs.
TEST(ToneBackends, VectorPathsAgreeWithTheScalarOneAtAnyHudSize) {
  const double sizes[] = {0.5, 1, 1.5, -0.5, 2.5, 40, 1e15, 1e30, -1e30, NAN, INFINITY, -INFINITY};
  for (int width : {801, 1203}) {
    const khost::Image chart = khost::makeChart(width, 330);
    for (int engine : {0, 4})
      for (double size : sizes) {
        SCOPED_TRACE("width " + std::to_string(width) + " engine " + std::to_string(engine) + " size " +
                     std::to_string(size));
        ktest::expectCpuPathsAgree(harness(), chart,
                                   {{"engine", engine}, {"toningStrength", 1.2}, {"hudSize", size}}, kParityTol, 0);
      }
  }
}

TEST(ToneBackends, CudaGridCoversWidths16And17) {
  unsigned gx = 0, gy = 0;
  ktest::emulatedCudaGrid(16, 16, &gx, &gy);
  EXPECT_EQ(gx, 1u);
  EXPECT_EQ(gy, 1u);
  ktest::emulatedCudaGrid(17, 16, &gx, &gy);
  EXPECT_EQ(gx, 2u);
  EXPECT_EQ(gy, 1u);
  ktest::emulatedCudaGrid(1920, 1080, &gx, &gy);
  EXPECT_EQ(gx, 120u);
  EXPECT_EQ(gy, 68u);
  // Width 17: the second block's first column is written, nothing past the image is.
  // Exact against the CPU's scalar path, which runs the same text as the kernel.
  ktest::CpuPathScope scalar("scalar");
  for (int width : {16, 17}) {
    const khost::Image src = khost::makeChart(width, 3);
    const KestraneToneParams p = record({{"toningStrength", 1}, {"engine", 3}}, width, 3);
    std::vector<float> out(static_cast<size_t>(width) * 3 * 4 + 64, -7.0f);
    ASSERT_EQ(ktest::emulatedCudaRun(nullptr, width, 3, &p, src.pixels.data(), out.data()), 0);
    const ktest::RenderResult cpu = harness().render(src, {{"toningStrength", 1}, {"engine", 3}});
    for (size_t i = 0; i < cpu.output.pixels.size(); ++i) ASSERT_EQ(out[i], cpu.output.pixels[i]) << width << " " << i;
    for (size_t i = cpu.output.pixels.size(); i < out.size(); ++i) ASSERT_EQ(out[i], -7.0f) << width;
  }
}

TEST(ToneBackends, ABrokenProgramIsReportedUnderTheToneName) {
  ktest::expectBrokenProgramReported("Tone", "Tone");
}

TEST(ToneBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestraneToneKernelBuffers", "KestraneToneKernel");
#if defined(KESTRANE_HAVE_CUDA)
  // The OpenCL kernel's name contains the CUDA kernel's, so look for the device
  // function's mangled name, which also spells its argument list: width, height, four
  // ints, eleven floats, the HUD switch, source and output.
  std::ifstream f(harness().bundle().binaryPath(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("_Z18KestraneToneKerneliiiiiifffffffffffiPKfPf"), std::string::npos);
#endif
}

}  // namespace
