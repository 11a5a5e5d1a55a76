// Pass end to end through the stand-in host: description, record, identity, engine
// values, HUD geometry and ring, the setup-step skeleton and the three back-ends.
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
#include "KestranePassEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

// Expected values come from the formulas in double precision; the engine runs in float.
const double kPixelTol = 2e-5;
// CPU against OpenCL and the emulated CUDA kernel: the same text and order of
// operations without contraction; only the math libraries' last bits may differ.
const double kParityTol = 1e-5;

KTEST_HARNESS("Pass")

// The record the bundle would fill from these settings over the page defaults. The
// colour space is on the page only: it is accepted and has no field.
KestranePassParams record(const Settings& s, int width, int height) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(PASS_PARAMS, KestranePassParams);
  return ktest::recordFrom<KestranePassParams>(fields, s, width, height, [](KestranePassParams& p) {
    p.band1Enable = 0; p.band1Hue = 0; p.band1Width = 0.5f; p.band1Soft = 0.5f;
    p.band2Enable = 0; p.band2Hue = 2; p.band2Width = 0.5f; p.band2Soft = 0.5f;
    p.band3Enable = 0; p.band3Hue = 4; p.band3Width = 0.5f; p.band3Soft = 0.5f;
    p.inverse = 0; p.shadowGate = 0; p.highlightGate = 1; p.gateSmoothness = 0.1f; p.dyeDensity = 0;
    p.masterStrength = 1; p.hudOnOff = 0;
  }, ktest::renamed({{"gamut", ""}}));
}

std::array<float, 4> engine(const KestranePassParams& p, float r, float g, float b, float a = 1.0f, int x = 0,
                            int y = 0) {
  return ktest::transformPixel<std::array<float, 4>>(kestrane_pass_transform, p, x, y, r, g, b, a);
}

using ktest::trinity;

// ---- Description ---------------------------------------------------------------

TEST(PassDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  std::vector<P> page{{"gamut", C, "Color Space", "", "", 0, 0, 0, {"Rec.709", "Rec.2020", "DWG", "LogC3", "LogC4"},
                       "Working color space gamut"}};
  const double hues[] = {0, 2, 4};
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i), band = "band" + n, label = "Band " + n;
    page.push_back({band + "Enable", B, label + " Enable", "", "", 0, 0, 0, {}, "Enable hue band " + n});
    page.push_back({band + "Hue", D, label + " Hue", "", "", hues[i - 1], 0, 6, {},
                    "Center hue for band " + n + " (0-6 on color wheel)"});
    page.push_back({band + "Width", D, label + " Width", "", "", 0.5, 0, 2, {}, "Width of hue band " + n});
    page.push_back({band + "Soft", D, label + " Soft", "", "", 0.5, 0.01, 1, {}, "Softness of hue band " + n + " edge"});
  }
  const std::vector<P> rest{
      {"inverse", B, "Inverse Pass Logic", "", "", 0, 0, 0, {}, "Invert the combined band mask"},
      {"shadowGate", D, "Shadow Gate", "", "", 0, 0, 1, {}, "Lower luminance threshold for the effect"},
      {"highlightGate", D, "Highlight Gate", "", "", 1, 0, 1, {}, "Upper luminance threshold for the effect"},
      {"gateSmoothness", D, "Gate Softness", "", "", 0.1, 0, 1, {}, "Smoothness of the shadow/highlight gate transitions"},
      {"dyeDensity", D, "Dye Density", "", "", 0, 0, 2, {}, "Reciprocal dye density applied to passed colors"},
      {"masterStrength", D, "Master Strength", "", "", 1, 0, 1, {},
       "Overall effect strength (0 = full color, 1 = full mono on rejected hues)"},
      {"hudOnOff", B, "Show HUD", "", "", 0, 0, 0, {}, "Toggle the heads-up display overlay"},
  };
  page.insert(page.end(), rest.begin(), rest.end());
  ktest::expectDescription(harness(),
                           {".pass", 13, 0, "Kestrane Pass",
                            "Triple-Band Spectral Restriction + Reciprocal Density v13.0 — Trinity weights, 0-6 hue "
                            "scale, selective hue pass with gate control, dye density, and HUD overlay."},
                           page);
}

TEST(PassDescription, RecordLeavesTheColourSpaceOutAndEndsWithTheSize) {
  // The kernels take these scalars (e1, h1, w1, s1, ... hudOnOff) between
  // (p_Width, p_Height) and the buffers.
  ktest::expectRecordFields(
      KTEST_FIELDS(PASS_PARAMS, KestranePassParams),
      {"int band1Enable", "float band1Hue", "float band1Width", "float band1Soft", "int band2Enable", "float band2Hue",
       "float band2Width", "float band2Soft", "int band3Enable", "float band3Hue", "float band3Width",
       "float band3Soft", "int inverse", "float shadowGate", "float highlightGate", "float gateSmoothness",
       "float dyeDensity", "float masterStrength", "int hudOnOff"});
  EXPECT_EQ(offsetof(KestranePassParams, width), 76u);
  EXPECT_EQ(offsetof(KestranePassParams, height), 80u);
  EXPECT_EQ(sizeof(KestranePassParams), 84u);
}

TEST(PassDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(), {
                     {{{"masterStrength", 0}}, true},  // dye density 0 and the HUD off by default
                     // Nothing else takes part.
                     {{{"masterStrength", 0}, {"band1Enable", 1}, {"inverse", 1}, {"shadowGate", 0.5}, {"gamut", 4}},
                      true},
                     // At strength 0 a dye density still darkens saturated colours.
                     {{{"masterStrength", 0}, {"dyeDensity", 2}}, false},
                     {{{"masterStrength", 0}, {"dyeDensity", 1e-6}}, false},
                     {{{"masterStrength", 0}, {"hudOnOff", 1}}, false},
                     {{{"masterStrength", 1e-6}}, false},
                     {{}, false},
                 });
}

// Strength 0 used to be claimed as identity whatever the dye density: density 2
// turns (0.8, 0.1, 0.1) into (0.221, 0.028, 0.028), which a render shows.
TEST(PassFaults, DyeDensityAtStrengthZeroIsNoIdentity) {
  const Settings s{{"masterStrength", 0}, {"dyeDensity", 2}};
  EXPECT_FALSE(harness().isIdentity(s));
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    const ktest::RenderResult r = harness().render(ktest::pixel(0.8f, 0.1f, 0.1f), s, b);
    ASSERT_EQ(r.status, kOfxStatOK);
    EXPECT_NEAR(r.output.pixels[0], 0.2206897f, kPixelTol);
    EXPECT_NEAR(r.output.pixels[1], 0.0275862f, kPixelTol);
    EXPECT_NEAR(r.output.pixels[2], 0.0275862f, kPixelTol);
  }

  // What the identity answer still skips: at strength 0 and density 0 the pass weight
  // is 1 and the colour its own; only the knee above 0.92 and the floor at 0 would act.
  const Settings identity{{"masterStrength", 0}, {"band2Enable", 1}, {"inverse", 1}};
  ASSERT_TRUE(harness().isIdentity(identity));
  const khost::Image chart = khost::makeChart(300, 200);
  const ktest::RenderResult out = harness().render(chart, identity);
  ASSERT_EQ(out.status, kOfxStatOK);
  long kept = 0;
  for (size_t i = 0; i < chart.pixels.size(); i += 4) {
    const float* c = &chart.pixels[i];
    if (std::min({c[0], c[1], c[2]}) < 0.0f || std::max({c[0], c[1], c[2]}) > 0.92f) continue;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out.output.pixels[i + k], c[k], 1e-6) << i;
    ++kept;
  }
  EXPECT_GT(kept, 0);
}

// ---- Engine values, worked out from the formulas in double precision -------------

const ktest::PixelCase kPixelCases[] = {
#include "pass_cases.inc"
};

TEST(PassEngine, PixelTableOnEveryBackend) {
  ktest::expectPixelTableOnEveryBackend(harness(), kPixelCases, kPixelTol, {},
                                        [](const Settings& s) { return record(s, 1, 1); });
}

// A row of saturated pixels sweeping the 0-6 hue scale: hue 6 i / n at column i.
khost::Image hueSweep(int n) {
  khost::Image img(OfxRectI{0, 0, n, 1});
  for (int i = 0; i < n; ++i) {
    const double H = 6.0 * i / n;
    const double s = std::fmod(3.0 - H + 6.0, 6.0);  // hexcone hue
    const int sector = static_cast<int>(s);
    const double f = s - sector, hi = 0.8, lo = 0.2, up = lo + (hi - lo) * f, down = hi - (hi - lo) * f;
    const double rgb[6][3] = {{hi, up, lo}, {down, hi, lo}, {lo, hi, up}, {lo, down, hi}, {up, lo, hi}, {hi, lo, down}};
    float* p = img.at(i, 0);
    for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(rgb[sector][k]);
    p[3] = 1.0f;
  }
  return img;
}

TEST(PassEngine, ABandAtZeroOfWidthOnePassesAcrossTheWrap) {
  // Band 1 at 0, width 1, softness 0.5: hues 5.5 to 6 and 0 to 0.5 keep their colour,
  // the mask falls linearly over 0.5 to 1 (and 5 to 5.5), and the rest turns to luma.
  const int n = 600;
  const khost::Image sweep = hueSweep(n);
  const ktest::RenderResult r = harness().render(sweep, {{"band1Enable", 1}, {"band1Hue", 0}, {"band1Width", 1}});
  ASSERT_EQ(r.status, kOfxStatOK);
  for (int i = 0; i < n; ++i) {
    const double H = 6.0 * i / n;
    const double dist = std::min(H, 6.0 - H);
    const double mask = 1.0 - std::min(std::max((dist - 0.5) / 0.5, 0.0), 1.0);
    const float* src = sweep.at(i, 0);
    const float* out = r.output.at(i, 0);
    const double L = trinity(src[0], src[1], src[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], L + (src[k] - L) * mask, 2e-5) << "hue " << H << " channel " << k;
    if (dist <= 0.5) {
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], src[k], 1e-6) << "hue " << H;
    }
  }
}

TEST(PassEngine, GateSmoothnessZeroIsAStep) {
  // Everything passed (inverse, no band), shadow gate 0.45 with no softness: luma
  // below 0.45 turns to luma, above 0.4501 keeps its colour, nothing between but the
  // quintic's 0.0001 span.
  const Settings s{{"inverse", 1}, {"shadowGate", 0.45}, {"gateSmoothness", 0}};
  const KestranePassParams p = record(s, 1, 1);
  for (int i = 0; i <= 400; ++i) {
    const float g = 0.5f + 0.0005f * static_cast<float>(i - 200);  // luma from about 0.39 to 0.51
    const float r = 0.3f, b = 0.2f;
    const float L = trinity(r, g, b);
    const std::array<float, 4> o = engine(p, r, g, b);
    if (L < 0.45f - 1e-6f) {
      EXPECT_NEAR(o[1], L, 1e-6) << L;
    } else if (L > 0.4501f + 1e-6f) {
      EXPECT_EQ(o[1], g) << L;
    }
  }
}

TEST(PassEngine, TheDefaultsTurnTheWholeFrameMonochrome) {
  const khost::Image chart = khost::makeChart(400, 200);
  const ktest::RenderResult r = harness().render(chart);
  ASSERT_EQ(r.status, kOfxStatOK);
  long coloured = 0;
  for (size_t i = 0; i < r.output.pixels.size(); i += 4) {
    const float* o = &r.output.pixels[i];
    coloured += !(o[0] == o[1] && o[1] == o[2]);
  }
  EXPECT_EQ(coloured, 0);
}

TEST(PassEngine, TheColourSpaceChangesNoPixel) {
  const khost::Image chart = khost::makeChart(400, 200);
  const Settings base{{"band1Enable", 1}, {"band2Enable", 1}, {"band2Hue", 3.3}, {"dyeDensity", 1.2},
                      {"masterStrength", 0.8}, {"hudOnOff", 0}};
  const ktest::RenderResult ref = harness().render(chart, base);
  ASSERT_EQ(ref.status, kOfxStatOK);
  for (int gamut = 1; gamut < 5; ++gamut) {
    Settings s = base;
    s.push_back({"gamut", gamut});
    EXPECT_EQ(ktest::compare(harness().render(chart, s).output, ref.output).maxAbs, 0.0) << gamut;
  }
}

TEST(PassEngine, OutputIsFlooredAtZeroAndStaysAtMostOne) {
  const float values[] = {-1.0f, 0.0f, 0.5f, 3.0f, 10.0f, 1e30f, -1e30f, NAN, INFINITY, -INFINITY};
  const Settings s{{"band1Enable", 1}, {"band3Enable", 1}, {"band3Width", 2}, {"dyeDensity", 2},
                   {"masterStrength", 0.6}};
  const KestranePassParams p = record(s, 1, 1);
  for (float v : values)
    for (const std::array<float, 3>& c : {std::array<float, 3>{v, 0.3f, 0.2f}, {0.4f, v, v}, {v, v, v}}) {
      const std::array<float, 4> o = engine(p, c[0], c[1], c[2], 0.25f);
      for (int i = 0; i < 3; ++i) {
        EXPECT_GE(o[i], 0.0f) << v << " " << i;
        EXPECT_LE(o[i], 1.0f) << v << " " << i;
      }
      EXPECT_EQ(o[3], 0.25f);
    }
}

// ---- HUD -------------------------------------------------------------------------

TEST(PassHud, OffByDefaultAndGeometryAtTheThresholdWidths) {
  {
    // The default settings draw nothing; 800 wide draws nothing either.
    khost::Image src(OfxRectI{0, 0, 1920, 1080});
    src.fill(0.5f, 0.5f, 0.5f, 1.0f);
    const ktest::RenderResult r = harness().render(src);
    ASSERT_EQ(r.status, kOfxStatOK);
    for (size_t i = 0; i < r.output.pixels.size(); ++i) ASSERT_EQ(r.output.pixels[i], 0.5f * (i % 4 != 3) + (i % 4 == 3));
    const ktest::HudRenders narrow = ktest::hudRenders(harness(), "hudOnOff", {0, 0, 800, 300}, {});
    EXPECT_TRUE(narrow.box().empty());
  }

  // 801 wide: box 91 x 62 at margin 25; the ring (diameter 62) ends 12 pixels left of it.
  ktest::HudRenders m = ktest::hudRenders(harness(), "hudOnOff", {0, 0, 801, 400}, {});
  ktest::expectBoxBesideWheel(m, 674, {685, 24, 776, 86}, 92 * 63, {612, 25, 672, 85});
  EXPECT_FALSE(m.changed(642, 55));  // the ring's centre shows the image

  // 1920 x 1080: box columns 1640..1860, rows 59..209; ring of radius 75 about
  // (1535, 134), an annulus from 52.5 to 75.
  for (Backend backend : {Backend::CPU, Backend::OpenCL}) {
    SCOPED_TRACE(backend == Backend::CPU ? "CPU" : "OpenCL");
    m = ktest::hudRenders(harness(), "hudOnOff", {0, 0, 1920, 1080}, {}, backend);
    ktest::expectBoxBesideWheel(m, 1611, {1640, 59, 1860, 209}, 221 * 151, {1461, 60, 1609, 208});
    EXPECT_TRUE(m.changed(1535 + 60, 134));
    EXPECT_FALSE(m.changed(1535 + 52, 134));  // inside the annulus
    EXPECT_FALSE(m.changed(1535, 134));
  }
}

// HUD colours at 1920 x 1080 on a grey 0.5 pixel, which the defaults leave at 0.5:
// box columns 1640..1860, rows 59..209; ring centre (1535, 134), radius 75.
TEST(PassHud, GateBoxAndRingColours) {
  auto at = [](const Settings& s, int x, int y, float v = 0.5f) {
    Settings on = s;
    on.push_back({"hudOnOff", 1});
    return engine(record(on, 1920, 1080), v, v, v, 0.5f, x, y);
  };
  auto grey = [](float v) { return std::array<float, 4>{v, v, v, 0.5f}; };
  // Gate curve: 1 at nx 0.5 (top row), 0.5 at nx 0 (middle row).
  EXPECT_EQ(at({}, 1750, 209), grey(1));
  EXPECT_EQ(at({}, 1640, 134), grey(1));
  EXPECT_EQ(at({}, 1640, 100), grey(0.2f));
  // No luma marks in this box: grey 0.25 at nx 0.25 is dimmed.
  EXPECT_EQ(at({}, 1695, 79, 0.25f), grey(0.1f));
  // No band: the annulus is the output dimmed.
  EXPECT_EQ(at({}, 1535 + 60, 134), grey(0.2f));
  EXPECT_EQ(at({}, 1535 - 70, 134), grey(0.2f));
  // A band at hue 0 puts its white dot at 0.92 r to the left of the centre, hue 3 to
  // the right and hue 1.5 above; disabled bands draw none.
  EXPECT_EQ(at({{"band1Enable", 1}}, 1535 - 69, 134), grey(1));
  EXPECT_EQ(at({{"band1Enable", 1}, {"band1Hue", 3}}, 1535 + 69, 134), grey(1));
  EXPECT_EQ(at({{"band1Enable", 1}, {"band1Hue", 1.5}}, 1535, 134 + 69), grey(1));
  EXPECT_EQ(at({{"band2Enable", 1}, {"band2Hue", 0}}, 1535 - 69, 134), grey(1));
  EXPECT_EQ(at({{"band3Enable", 1}, {"band3Hue", 0}}, 1535 - 69, 134), grey(1));
  EXPECT_NE(at({{"band1Hue", 0}}, 1535 - 69, 134), grey(1));
  // Shading at the band's centre, inside 0.85 r: 0.2 (1 - sm) + 0.5 sm with sm 1.
  EXPECT_EQ(at({{"band1Enable", 1}}, 1535 - 58, 134), grey(0.5f));
}

// Each band used to be drawn on the ring with its hue, width and softness on the 0-6
// scale read as turns, so a band from hue 1.5 on shaded the whole ring. Now a band
// shades its own sector only: within half its width plus its softness (over 6, in
// turns) of its hue's direction.
TEST(PassFaults, ABandShadesOnlyItsOwnSectorOfTheRing) {
  struct Band {
    double hue, width, soft;
  } bands[] = {{0, 0.5, 0.5}, {1.5, 0.5, 0.5}, {3, 1, 0.3}, {4.5, 0.2, 1}, {5.9, 2, 0.01}};
  const double kTwoPi = 6.283185307179586;
  for (const Band& b : bands) {
    SCOPED_TRACE("hue " + std::to_string(b.hue));
    const KestranePassParams p = record({{"band1Enable", 1}, {"band1Hue", b.hue}, {"band1Width", b.width},
                                         {"band1Soft", b.soft}, {"hudOnOff", 1}},
                                        1920, 1080);
    long shaded = 0, plain = 0;
    for (int y = 134 - 75; y <= 134 + 75; ++y)
      for (int x = 1535 - 75; x <= 1535 + 75; ++x) {
        const double dx = x - 1535, dy = (1079 - y) - 945.0;
        const double d = std::sqrt(dx * dx + dy * dy);
        // Away from the shading's radial edges, where float rounding decides.
        if (d <= 52.5 + 0.01 || d >= 63.75 - 0.01) continue;
        double sd = std::fabs(std::atan2(dy, dx) / kTwoPi + 0.5 - b.hue / 6.0);
        if (sd > 0.5) sd = 1.0 - sd;
        const double halfWidth = b.width / 12.0, soft = std::max(b.soft / 6.0, 0.001);
        const double sm = 1.0 - std::min(std::max((sd - halfWidth) / soft, 0.0), 1.0);
        const std::array<float, 4> o = engine(p, 0.5f, 0.5f, 0.5f, 0.5f, x, y);
        if (sm > 0.06) {
          EXPECT_NEAR(o[0], 0.2 * (1.0 - sm) + 0.5 * sm, 1e-4) << x << "," << y;
          ++shaded;
        } else if (sm < 0.04) {
          EXPECT_EQ(o[0], 0.2f) << x << "," << y;
          ++plain;
        }
      }
    // The sector is a part of the ring, not the whole of it.
    const double sector = std::min(b.width / 12.0 + std::max(b.soft / 6.0, 0.001), 0.5) * 2.0;
    EXPECT_GT(shaded, 0);
    EXPECT_GT(plain, 0);
    EXPECT_NEAR(static_cast<double>(shaded) / static_cast<double>(shaded + plain), sector, 0.06);
  }
}

// ---- The skeleton with a setup step ----------------------------------------------

TEST(PassSkeleton, NeverFetchesNorReadsTheColourSpace) {
  khost::Host host;
  ktest::paramlog::install(host);
  std::string err;
  std::shared_ptr<khost::Bundle> bundle = khost::Bundle::open(ktest::bundlePath("Pass"), &err);
  ASSERT_TRUE(bundle) << err;
  {
    khost::Effect effect(host, bundle, 0);
    ASSERT_EQ(effect.describeInContext(kOfxImageEffectContextFilter), kOfxStatOK);
    ktest::paramlog::take();
    ktest::paramlog::recording(true);
    std::unique_ptr<khost::Instance> inst = effect.createInstance(kOfxImageEffectContextFilter);
    ASSERT_TRUE(inst);
    const std::vector<std::string> fetched = ktest::paramlog::take().handles;
    ASSERT_EQ(inst->setInt("gamut", 3), kOfxStatOK);
    ASSERT_EQ(inst->setDouble("masterStrength", 0.0), kOfxStatOK);

    ktest::paramlog::take();
    khost::Image src = khost::makeChart(64, 32), out(src.bounds);
    khost::RenderRequest req;
    req.source = &src;
    req.output = &out;
    ASSERT_EQ(inst->render(req), kOfxStatOK);
    const std::vector<std::string> renderReads = ktest::paramlog::take().reads;
    bool identity = false;
    std::string clip;
    double time = 0;
    ASSERT_TRUE(khost::succeeded(inst->isIdentity(0.0, OfxRectI{0, 0, 64, 32}, &identity, &clip, &time)));
    const std::vector<std::string> identityReads = ktest::paramlog::take().reads;
    ktest::paramlog::recording(false);

    const std::vector<std::string> pageOrder{
        "band1Enable", "band1Hue",   "band1Width",     "band1Soft",  "band2Enable",    "band2Hue",
        "band2Width",  "band2Soft",  "band3Enable",    "band3Hue",   "band3Width",     "band3Soft",
        "inverse",     "shadowGate", "highlightGate",  "gateSmoothness", "dyeDensity", "masterStrength",
        "hudOnOff"};
    EXPECT_EQ(fetched, pageOrder);
    EXPECT_EQ(renderReads, pageOrder);
    EXPECT_TRUE(identity);
    EXPECT_EQ(clip, kOfxImageEffectSimpleSourceClipName);
    EXPECT_EQ(identityReads, (std::vector<std::string>{"masterStrength", "dyeDensity", "hudOnOff"}));
  }
}

TEST(PassSkeleton, TheSetupStepChangesNoOutput) {
  // Every parameter away from its default: the bundle's record must carry each value
  // into its own field, the size included.
  const Settings s{{"gamut", 2},         {"band1Enable", 1},    {"band1Hue", 0.4},    {"band1Width", 0.7},
                   {"band1Soft", 0.3},   {"band2Enable", 1},    {"band2Hue", 2.6},    {"band2Width", 0.3},
                   {"band2Soft", 0.2},   {"band3Enable", 1},    {"band3Hue", 4.4},    {"band3Width", 1.1},
                   {"band3Soft", 0.9},   {"inverse", 1},        {"shadowGate", 0.1},  {"highlightGate", 0.85},
                   {"gateSmoothness", 0.2}, {"dyeDensity", 1.3}, {"masterStrength", 0.7}, {"hudOnOff", 1}};
  const khost::Image chart = khost::makeChart(1100, 300);
  const KestranePassParams p = record(s, chart.width(), chart.height());
  ktest::expectRenderMatchesEngine(harness(), chart, s, [&](int x, int y, const float* in, float* out) {
    kestrane_pass_transform(x, y, in[0], in[1], in[2], in[3], &p, &out[0], &out[1], &out[2], &out[3]);
  });
}

TEST(PassSkeleton, RefusesBadFormatsBeforeAndInsideTheSetupStep) {
  ktest::expectBadImagesRefused(harness(), {{"band1Enable", 1}});
}

// ---- Back-ends ------------------------------------------------------------------------

TEST(PassBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1100, 300);
  struct Case {
    const char* name;
    Settings s;
  } cases[] = {
      {"defaults", {}},
      {"three bands", {{"band1Enable", 1}, {"band1Hue", 0.5}, {"band1Width", 1}, {"band2Enable", 1},
                       {"band2Hue", 2.5}, {"band3Enable", 1}, {"band3Hue", 4.5}, {"band3Width", 1.5},
                       {"dyeDensity", 1.5}, {"masterStrength", 0.8}}},
      {"inverse and gates", {{"band2Enable", 1}, {"band2Hue", 5.7}, {"band2Width", 2}, {"band2Soft", 0.01},
                             {"inverse", 1}, {"shadowGate", 0.2}, {"highlightGate", 0.7}, {"gateSmoothness", 0},
                             {"dyeDensity", 2}}},
      {"strength 0", {{"masterStrength", 0}, {"dyeDensity", 0.7}, {"band3Enable", 1}}},
  };
  // HUD line, dot and ring edges are threshold tests on computed values: a
  // last-bit difference may flip a pixel between them and the background.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, cases, "hudOnOff",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol, 8);
}

TEST(PassBackends, CudaGridCoversWidths16And17) {
  const khost::Image src = khost::makeChart(17, 3);
  const Settings s{{"band1Enable", 1}, {"dyeDensity", 1}};
  const KestranePassParams p = record(s, 17, 3);
  ktest::expectCudaLaunchCoversTheImage(&p);
  // And writes what the CPU does.
  const ktest::RenderResult cpu = harness().render(src, s);
  const khost::Image cuda = ktest::runEmulatedCuda(src, &p);
  for (size_t i = 0; i < cpu.output.pixels.size(); ++i) ASSERT_EQ(cuda.pixels[i], cpu.output.pixels[i]) << i;
}

TEST(PassBackends, ABrokenProgramIsReportedUnderThePassName) {
  ktest::expectBrokenProgramReported("Pass", "Pass");
}

TEST(PassBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestranePassKernelBuffers", "KestranePassKernel");
#if defined(KESTRANE_HAVE_CUDA)
  // The mangled name spells the argument list: width, height, then three bands of
  // (int, three floats), the inverse switch, five floats, the HUD switch, the buffers.
  std::ifstream f(harness().bundle().binaryPath(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("_Z18KestranePassKerneliiifffifffifffifffffiPKfPf"), std::string::npos);
#endif
}

}  // namespace
