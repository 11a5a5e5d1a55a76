// Volume end to end through the stand-in host: description, record, identity,
// engine values, HUD geometry and colours, render rules and the three back-ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Fixture.h"
#include "KestraneVolumeEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: one text, one order of operations,
// no contraction; only the math libraries' last bits (tanh, pow, exp, atan2) differ.
const double kParityTol = 1e-5;

KTEST_HARNESS("Volume")

// The record the bundle would fill from these settings over the page defaults.
KestraneVolumeParams record(const Settings& s) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(VOLUME_PARAMS, KestraneVolumeParams);
  return ktest::recordFrom<KestraneVolumeParams>(fields, s, [](KestraneVolumeParams& p) {
    p.engine = 2; p.gamut = 0; p.chromGain = 0; p.edgeKnee = 0.7f; p.hueWidth = 6; p.hueTarget = 3;
    p.hueSoft = 0.5f; p.spindle = 1; p.hiVol = 0; p.loDens = 0; p.slope = 1; p.volPivot = 0.5f;
    p.shadowGate = 0; p.highlightGate = 1; p.gateSmoothness = 0.5f; p.mix = 1; p.hudSize = 1; p.hudOnOff = 1;
  });
}

std::vector<float> enginePixel(const KestraneVolumeParams& p, int W, int H, int x, int y, float r, float g,
                               float b, float a = 1.0f) {
  return ktest::transformPixelWH<std::vector<float>>(kestrane_volume_transform, p, W, H, x, y, r, g, b, a);
}

// ---- Description -------------------------------------------------------------------

TEST(VolumeDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"engine", C, "Color Engine", "", "", 2, 0, 0, {"Radial Chroma", "Volumetric Expansion", "AETHER Subtractive"},
       "Select the saturation engine"},
      {"gamut", C, "Color Space", "", "", 0, 0, 0, {"Rec.709", "Rec.2020", "DWG", "LogC3", "LogC4"},
       "Working color space gamut"},
      ktest::doubleParam("chromGain", "1. Chromaticity", "Chromaticity", 0, 0, 2, "Overall chromaticity gain"),
      ktest::doubleParam("edgeKnee", "2. Comp. Pivot", "Comp. Pivot", 0.7, 0.1, 0.95,
                         "Saturation compression pivot (tanh knee)"),
      ktest::doubleParam("hueWidth", "3. Color Range", "Color Range", 6, 0, 6,
                         "Width of the hue selection range (0 = narrow, 6 = full spectrum)"),
      ktest::doubleParam("hueTarget", "4. Color Target", "Color Target", 3, 0, 6,
                         "Target hue on the color wheel (0-6)"),
      ktest::doubleParam("hueSoft", "5. Range Soft", "Range Soft", 0.5, 0.01, 1, "Softness of the hue range boundary"),
      ktest::doubleParam("spindle", "6. Spindle Shift", "Spindle Shift", 1, 0, 1,
                         "Balance between uniform gain and shadow-reactive inertia"),
      ktest::doubleParam("hiVol", "7. V-High Sat Volume", "V-High Sat Volume", 0, -1, 1,
                         "Push/pull saturation volume in highlights"),
      ktest::doubleParam("loDens", "8. V-Low Sat Density", "V-Low Sat Density", 0, 0, 1.5,
                         "Subtractive density in low-saturation shadows"),
      ktest::doubleParam("slope", "9. Sat-Density Slope", "Sat-Density Slope", 1, 0.5, 2.5,
                         "Power curve for saturation-to-density mapping"),
      ktest::doubleParam("volPivot", "10. Volume Pivot", "Volume Pivot", 0.5, 0, 1,
                         "Luminance center for Gaussian ring (Volumetric engine)"),
      ktest::doubleParam("shadowGate", "11. Shadow Gate", "Shadow Gate", 0, 0, 1,
                         "Lower luminance threshold for effect"),
      ktest::doubleParam("highlightGate", "12. Highlight Gate", "Highlight Gate", 1, 0, 1,
                         "Upper luminance threshold for effect"),
      ktest::doubleParam("gateSmoothness", "13. Gate Softness", "Gate Softness", 0.5, 0.1, 1,
                         "Smoothness of the shadow/highlight gate transitions"),
      ktest::doubleParam("mix", "14. Master Mix", "Master Mix", 1, 0, 1, "Blend between original and processed image"),
      {"hudOnOff", B, "Show HUD", "", "", 1, 0, 0, {}, "Toggle the heads-up display overlay"},
      {"hudSize", D, "HUD Size", "", "", 1, 1, 1.5, {}, "Scale factor for the HUD overlay"},
  };
  ktest::expectDescription(
      harness(),
      {".volume", 13, 0, "Kestrane Volume",
       "Volumetric Saturation Engine v13.0 — radial chroma, volumetric expansion & AETHER subtractive with "
       "Trinity weights, PHI-anchored density, and HUD overlay."},
      page);
}

TEST(VolumeDescription, RecordAndKernelArgumentOrder) {
  // Record order: the HUD size ahead of the HUD switch, unlike the page. Both kernels
  // take p_Width, p_Height, these fields, p_Input, p_Output; the arguments called
  // slopeParam and mixParam in the kernel list carry the fields' names.
  ktest::expectRecordFields(KTEST_FIELDS(VOLUME_PARAMS, KestraneVolumeParams),
                            {"int engine", "int gamut", "float chromGain", "float edgeKnee", "float hueWidth",
                             "float hueTarget", "float hueSoft", "float spindle", "float hiVol", "float loDens",
                             "float slope", "float volPivot", "float shadowGate", "float highlightGate",
                             "float gateSmoothness", "float mix", "float hudSize", "int hudOnOff"});
  // No trailing width and height: the engine takes them as arguments.
  EXPECT_EQ(sizeof(KestraneVolumeParams), 72u);
}

TEST(VolumeDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(), {
                     {{{"hudOnOff", 0}}, true},
                     // Mix, knee, engine, gates and colour space are not consulted.
                     {{{"hudOnOff", 0}, {"mix", 0}, {"edgeKnee", 0.1}, {"engine", 0}, {"gamut", 4}, {"shadowGate", 0.9}},
                      true},
                     {{}, false},  // the HUD is on by default
                     {{{"hudOnOff", 1}, {"mix", 0}}, false},
                     {{{"hudOnOff", 0}, {"chromGain", 0.01}}, false},
                     {{{"hudOnOff", 0}, {"hiVol", -0.5}}, false},
                     {{{"hudOnOff", 0}, {"hiVol", 1e-9}}, false},
                     {{{"hudOnOff", 0}, {"loDens", 0.1}}, false},
                     {{{"hudOnOff", 0}, {"chromGain", 1}, {"mix", 0}}, false},
                 });
}

// The identity answer skips pixels that a render at the same settings would change:
// the saturation knee inside the mask, the density's 1/(1 + 1e-6), the 3% knee and the clamp.
const ktest::PixelCase kSkippedByIdentity[] = {
    {"knee inside the mask", {1, 0, 0}, {}, {0.9518495f, 0.0148734f, 0.0148734f}},
    {"the density's 1e-6", {0.5f, 0.5f, 0.5f}, {}, {0.4999995f, 0.4999995f, 0.4999995f}},
    {"the 3% knee", {0.99f, 0.985f, 0.98f}, {}, {0.9819996f, 0.9799996f, 0.9774995f}},
    {"the knee, then the clamp", {-0.25f, 0.5f, 0.5f}, {}, {0.0f, 0.4431381f, 0.4431381f}},
};

TEST(VolumeDescription, IdentitySettingsStillChangePixelsWhenRendered) {
  ktest::expectIdentitySkipsChanges(harness(), kSkippedByIdentity, 3e-7, {{"hudOnOff", 0}});
}

// ---- Engine values, worked out from the formulas in double precision --------------

const ktest::PixelCase kPixelCases[] = {
#include "volume_cases.inc"
};

TEST(VolumeEngine, PixelTableOnEveryBackend) {
  ktest::expectPixelTableOnEveryBackend(harness(), kPixelCases, kPixelTol, {{"hudOnOff", 0}},
                                        [](const Settings& s) { return record(s); });
}

// Rec.2020 has Rec.709's gain scale and no log pivot: the same pixels, bit for bit.
TEST(VolumeEngine, Rec2020RendersExactlyAsRec709) {
  const khost::Image chart = khost::makeChart(600, 300);
  const Settings variants[] = {
      {{"chromGain", 1.5}, {"hiVol", 0.6}, {"loDens", 1}},
      {{"engine", 1}, {"chromGain", 2}, {"spindle", 0}, {"hueWidth", 2}},
      {{"engine", 0}, {"hiVol", -1}, {"mix", 0.4}},
  };
  for (const Settings& v : variants) {
    Settings a = v, b = v;
    a.push_back({"gamut", 0});
    b.push_back({"gamut", 1});
    const ktest::RenderResult r709 = harness().render(chart, a);
    const ktest::RenderResult r2020 = harness().render(chart, b);
    ASSERT_EQ(r709.status, kOfxStatOK);
    EXPECT_EQ(ktest::compare(r709.output, r2020.output).maxAbs, 0.0);
  }
}

// A sweep of saturated hues at mid luminance.
khost::Image hueSweep(int n) {
  khost::Image img(OfxRectI{0, 0, n, 1});
  for (int i = 0; i < n; ++i) {
    const float h = 6.0f * static_cast<float>(i) / static_cast<float>(n);  // hexcone hue
    const float f = h - std::floor(h);
    const int sector = static_cast<int>(h);
    const float hi = 0.8f, lo = 0.2f, up = lo + (hi - lo) * f, down = hi - (hi - lo) * f;
    float rgb[6][3] = {{hi, up, lo}, {down, hi, lo}, {lo, hi, up}, {lo, down, hi}, {up, lo, hi}, {hi, lo, down}};
    float* p = img.at(i, 0);
    p[0] = rgb[sector][0];
    p[1] = rgb[sector][1];
    p[2] = rgb[sector][2];
    p[3] = 1;
  }
  return img;
}

TEST(VolumeEngine, HueWidthSixSelectsEveryHueAndZeroOnlyTheTarget) {
  const int n = 96;
  const khost::Image sweep = hueSweep(n);
  const Settings base{{"engine", 0}, {"chromGain", 1}, {"hudOnOff", 0}, {"hueTarget", 3}, {"hueSoft", 0.5}};
  Settings full = base, narrow = base;
  full.push_back({"hueWidth", 6});
  narrow.push_back({"hueWidth", 0});
  const khost::Image wide = harness().render(sweep, full).output;
  const khost::Image tight = harness().render(sweep, narrow).output;
  int selected = 0;
  for (int i = 0; i < n; ++i) {
    const float h = 6.0f * static_cast<float>(i) / static_cast<float>(n);
    const float dist = std::min(h, 6.0f - h);  // from red, the target 3 on the 0-6 scale
    const float* in = sweep.at(i, 0);
    const float* w = wide.at(i, 0);
    const float* t = tight.at(i, 0);
    // Width 6: every hue gains chroma (red channel spread grows for all).
    const float spreadIn = *std::max_element(in, in + 3) - *std::min_element(in, in + 3);
    const float spreadWide = *std::max_element(w, w + 3) - *std::min_element(w, w + 3);
    EXPECT_GT(spreadWide, spreadIn + 0.05f) << "hue " << h;
    if (dist >= 0.5f) {
      // Outside the softness: only the density's 1e-6 touches the pixel.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(t[c], in[c] / 1.000001f, 2e-7f) << "hue " << h;
    } else {
      const float spreadTight = *std::max_element(t, t + 3) - *std::min_element(t, t + 3);
      EXPECT_GT(spreadTight, spreadIn + 1e-3f) << "hue " << h;
      ++selected;
    }
  }
  EXPECT_EQ(selected, 15);  // hues strictly within 0.5 of red: 8 at and above it, 7 below
}

// Strong gains drive the target saturation far past the pivot: the knee keeps every
// value finite on every back-end, and the normal write stays within [0, 1].
TEST(VolumeEngine, StrongestGainsStayFiniteInLogC4AndDwg) {
  const khost::Image chart = khost::makeChart(1000, 400);
  for (int gamut : {2, 4})
    for (int engine = 0; engine < 3; ++engine) {
      SCOPED_TRACE("gamut " + std::to_string(gamut) + " engine " + std::to_string(engine));
      const Settings s{{"gamut", gamut}, {"engine", engine}, {"chromGain", 2}, {"hiVol", 1}, {"edgeKnee", 0.95},
                       {"loDens", 1.5}, {"slope", 0.5}, {"spindle", 0}, {"volPivot", 0.5}, {"hudOnOff", 1}};
      const ktest::RenderResult cpu = harness().render(chart, s, Backend::CPU);
      const ktest::RenderResult cl = harness().render(chart, s, Backend::OpenCL);
      ASSERT_EQ(cpu.status, kOfxStatOK);
      ASSERT_EQ(cl.status, kOfxStatOK);
      const KestraneVolumeParams p = record(s);
      const khost::Image cuda = ktest::runEmulatedCuda(chart, &p);
      for (const khost::Image* img : {&cpu.output, &cl.output, &cuda})
        for (int y = 0; y < chart.height(); ++y)
          for (int x = 0; x < chart.width(); ++x) {
            const float* o = img->at(x, y);
            for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(o[c])) << x << "," << y;
            // Above the HUD band (rows 30 to 108 at this width) the write is clamped.
            if (y > 108) {
              for (int c = 0; c < 3; ++c) ASSERT_TRUE(o[c] >= 0.0f && o[c] <= 1.0f) << x << "," << y;
            }
          }
    }
}

// The density slope's power keeps zero bases (every grey pixel) off the CPU's slow
// vector path: it must give the plain power bit for bit, with the frame's flag as the
// frame sets it, for every slope a record may hold.
TEST(VolumeEngine, ZeroSafePowerIsThePlainPower) {
  const float bases[] = {0.0f, 1e-45f, 1e-40f, 1.17549435e-38f, 1e-30f, 6e-8f, 0.25f, 0.5f, 1.0f, 1.1f, 7.0f, INFINITY};
  const float slopes[] = {0.5f, 1.0f, 1.5f, 2.5f, 40.0f, INFINITY, 0.0f, -0.0f, -1.0f, -INFINITY, NAN};
  for (float y : slopes) {
    KestraneVolumeParams p = record({{"slope", y}});
    VolumeFrame f;
    volume_frame(&p, 1920, 1080, &f);
    for (float v : bases) {
      const float got = ks_pow_nonneg_if(v, y, f.slope_ok), want = powf(v, y);
      EXPECT_TRUE(std::memcmp(&got, &want, sizeof got) == 0 || (std::isnan(got) && std::isnan(want)))
          << v << " ^ " << y << ": " << got << " against " << want;
    }
  }
  // The fixed exponent of the AETHER gain.
  for (float v : bases) EXPECT_EQ(ks_pow_nonneg(v, KS_INV_PHI), powf(v, KS_INV_PHI)) << v;
}

TEST(VolumeEngine, KneeStaysFiniteForHugeArgumentsOnTheEngineItself) {
  // Negative channels against a tiny maximum give saturations up to 1e10 and more.
  const KestraneVolumeParams p = record({{"chromGain", 2}, {"engine", 0}, {"hudOnOff", 0}, {"edgeKnee", 0.1}});
  for (float neg : {-1.0f, -1e3f, -1e9f, -1e30f, -3e38f}) {
    const std::vector<float> o = enginePixel(p, 1, 1, 0, 0, 0.001f, neg, neg);
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(o[c]) && o[c] >= 0 && o[c] <= 1) << neg;
    // The compressed saturation is about 1: the ratio keeps the red above the floored luminance.
    EXPECT_GT(o[0], 1e-4f) << neg;
  }
}

// ---- HUD ----------------------------------------------------------------------------

struct HudLayout {
  int W, H;
  float hudSize;
  int gx, sx, cx, bw, bh, bys;  // worked out by hand from the panel table
};

// The pixels the panels cover, from the layout alone.
ktest::HudPanels panels(const HudLayout& L) {
  const float r = L.bh * 0.5f;
  return {L.H,
          {{L.gx, L.bys, L.gx + L.bw, L.bys + L.bh}, {L.sx, L.bys, L.sx + L.bw, L.bys + L.bh}},
          {{L.cx + r, L.bys + r, r}}};
}

// Pixels that differ from the normal write of a flat grey frame (0.5 / (1 + 1e-6)).
std::vector<char> changedPixels(const khost::Image& out, int W, int H) {
  std::vector<char> m(static_cast<size_t>(W) * H, 0);
  const float normal = 0.5f / 1.000001f;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float* p = out.at(out.bounds.x1 + x, out.bounds.y1 + y);
      EXPECT_EQ(p[3], 0.75f);
      m[static_cast<size_t>(y) * W + x] = std::fabs(p[0] - normal) > 1e-6f;
    }
  return m;
}

TEST(VolumeHud, GeometryAtTheThresholdWidthsAndSizes) {
  const HudLayout layouts[] = {
      // 801 wide, size 1: panel height 62, margin 25, boxes 91, gaps 10.
      {801, 200, 1.0f, 685, 584, 512, 91, 62, 113},
      // 1920, size 1: 150 / 60 / 220 / 25.
      {1920, 1080, 1.0f, 1640, 1395, 1220, 220, 150, 870},
      // 1920, size 1.5: 225 high, boxes 330, gaps 37; the margin stays 60.
      {1920, 1080, 1.5f, 1530, 1163, 901, 330, 225, 795},
  };
  // Bounding boxes against a HUD-off render (rows upward): columns from cx_pos + 1
  // (cx_pos itself lies on the circle's rim, which is outside) to W - mg, rows from
  // mg - 1 to mg - 1 + bh.
  const ktest::Box boxes[] = {{513, 24, 776, 86}, {1221, 59, 1860, 209}, {902, 59, 1860, 284}};
  for (size_t n = 0; n < std::size(layouts); ++n) {
    const HudLayout& L = layouts[n];
    SCOPED_TRACE(std::to_string(L.W) + " size " + std::to_string(L.hudSize));
    for (Backend b : {Backend::CPU, Backend::OpenCL}) {
      // HUD off on the CPU: outside the HUD every back-end writes what the CPU does.
      const ktest::HudRenders m = ktest::hudRenders(harness(), "hudOnOff", ktest::flatFrame({0, 0, L.W, L.H}),
                                                    {{"hudSize", L.hudSize}}, b, Backend::CPU);
      ktest::expectBox(m.box(), boxes[n]);
      const std::vector<char> changed = changedPixels(m.on, L.W, L.H);
      ktest::expectSamePixels(
          L.W, L.H, [&](int x, int y) { return changed[static_cast<size_t>(y) * L.W + x] != 0; },
          panels(L));
    }
  }
  // Corners at 1920: the gate box spans columns 1640-1860 and rows 59-209.
  khost::Image src(OfxRectI{0, 0, 1920, 1080});
  src.fill(0.5f, 0.5f, 0.5f, 0.75f);
  const std::vector<char> m = changedPixels(harness().render(src).output, 1920, 1080);
  auto at = [&](int x, int y) { return m[static_cast<size_t>(y) * 1920 + x] != 0; };
  EXPECT_TRUE(at(1640, 59) && at(1860, 59) && at(1640, 209) && at(1860, 209));
  EXPECT_FALSE(at(1861, 59) || at(1639, 100) || at(1700, 58) || at(1700, 210));
  EXPECT_TRUE(at(1395, 59) && at(1615, 209));
  EXPECT_FALSE(at(1616, 100) || at(1394, 100));
}

TEST(VolumeHud, NoHudAtWidth800OrWithTheSwitchOff) {
  khost::Image src(OfxRectI{0, 0, 800, 300});
  src.fill(0.5f, 0.5f, 0.5f, 0.75f);
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    const std::vector<char> m = changedPixels(harness().render(src, {{"hudSize", 1.5}}, b).output, 800, 300);
    EXPECT_EQ(std::count(m.begin(), m.end(), 1), 0);
  }
  khost::Image wide(OfxRectI{0, 0, 1920, 400});
  wide.fill(0.5f, 0.5f, 0.5f, 0.75f);
  const std::vector<char> m = changedPixels(harness().render(wide, {{"hudOnOff", 0}}).output, 1920, 400);
  EXPECT_EQ(std::count(m.begin(), m.end(), 1), 0);
}

// The CPU engine takes the output's size: the panels sit in the output's corner
// whatever its origin, where the kernels put them.
TEST(VolumeHud, FollowsTheOutputWhenBoundsDoNotStartAtZero) {
  const OfxRectI bounds{-300, 200, 1620, 1280};
  const HudLayout L{1920, 1080, 1.0f, 1640, 1395, 1220, 220, 150, 870};
  khost::Image src(bounds);
  src.fill(0.5f, 0.5f, 0.5f, 0.75f);
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    const std::vector<char> m = changedPixels(harness().render(src, {}, b).output, 1920, 1080);
    ktest::expectSamePixels(
        1920, 1080, [&](int x, int y) { return m[static_cast<size_t>(y) * 1920 + x] != 0; },
        panels(L));
  }
}

// Rows counted upward from the bottom: at 1920 x 1080 the panels' bottom row is 59
// (ny 0) and their top row 209 (ny 1); the circle's centre is (1295, 134).
TEST(VolumeHud, GateBoxCurves) {
  const int W = 1920, H = 1080;
  struct Case {
    Settings s;
    int x, y;
    float expect;  // 0.9 on a curve, else 0.4 x 0.5 (grey source)
  } cases[] = {
      // Default gates: both curves lie along the bottom, so only rows with ny < 0.02 are lines.
      {{}, 1700, 59, 0.9f},
      {{}, 1700, 61, 0.9f},
      {{}, 1700, 64, 0.2f},
      {{}, 1750, 134, 0.2f},
      // Shadow gate 0.5: 1 at the left edge, 0.5 at nx 0.25 (column 1695, row 134).
      {{{"shadowGate", 0.5}}, 1640, 209, 0.9f},
      {{{"shadowGate", 0.5}}, 1695, 134, 0.9f},
      {{{"shadowGate", 0.5}}, 1695, 150, 0.2f},
      // Highlight gate 0.5: 0.5 at nx 0.75 (column 1805), 1 at the right edge.
      {{{"highlightGate", 0.5}}, 1805, 134, 0.9f},
      {{{"highlightGate", 0.5}}, 1860, 209, 0.9f},
      {{{"highlightGate", 0.5}}, 1805, 120, 0.2f},
  };
  for (const Case& c : cases) {
    const std::vector<float> o = enginePixel(record(c.s), W, H, c.x, c.y, 0.5f, 0.5f, 0.5f, 0.3f);
    EXPECT_NEAR(o[0], c.expect, 1e-6f) << c.x << "," << c.y;
    EXPECT_EQ(o[3], 0.3f);
  }
}

TEST(VolumeHud, SaturationBoxDrawsTheKnee) {
  const int W = 1920, H = 1080;
  struct Case {
    Settings s;
    int x, y;
    float expect;  // 1 on the curve, else 0.2
  } cases[] = {
      {{}, 1505, 134, 1.0f},  // mx 0.5 below the pivot: the diagonal
      {{}, 1505, 100, 0.2f},
      {{}, 1395, 59, 1.0f},  // origin
      // mx 1: 0.7 + 0.3 tanh(1) = 0.9285, row 59 + 139.
      {{}, 1615, 198, 1.0f},
      {{}, 1615, 209, 0.2f},
      // Pivot 0.95: 0.95 + 0.05 tanh(1) = 0.9881, row 59 + 148.
      {{{"edgeKnee", 0.95}}, 1615, 207, 1.0f},
      {{{"edgeKnee", 0.95}}, 1615, 198, 0.2f},
      // Pivot 0.3 at mx 0.5: 0.3 + 0.7 tanh(0.2 / 0.7) = 0.4949, row 59 + 74.
      {{{"edgeKnee", 0.3}}, 1505, 133, 1.0f},
      {{{"edgeKnee", 0.3}}, 1505, 140, 0.2f},
  };
  for (const Case& c : cases) {
    const std::vector<float> o = enginePixel(record(c.s), W, H, c.x, c.y, 0.5f, 0.5f, 0.5f);
    EXPECT_NEAR(o[0], c.expect, 1e-6f) << c.x << "," << c.y;
  }
}

TEST(VolumeHud, HueCircleRaySectorAndRest) {
  const int W = 1920, H = 1080, cx = 1295, cy = 134;  // y counted upward
  const float v = 0.5f;
  // dx, dy in the circle's p_Y frame (dy > 0 is lower in the frame).
  struct Case {
    Settings s;
    int dx, dy;
    float expect;
  } cases[] = {
      // Target 3: ray at -2.0944 rad.
      {{}, -25, -43, 1.0f},
      {{{"hueWidth", 3}}, 23, -44, 0.3f * v},   // 1.0 rad off the ray, inside the 1.57 arc
      {{{"hueWidth", 3}}, -29, 41, 0.6f * v},   // 2.0 rad off, outside
      {{{"hueWidth", 0}}, 23, -44, 0.6f * v},
      {{{"hueWidth", 0}}, -25, -43, 1.0f},
      {{{"hueWidth", 6}}, -29, 41, 0.3f * v},
      // Target 0: the ray turns to +1.0472 rad.
      {{{"hueTarget", 0}}, 25, 43, 1.0f},
      {{{"hueTarget", 0}}, -25, -43, 0.3f * v},
  };
  for (const Case& c : cases) {
    const std::vector<float> o = enginePixel(record(c.s), W, H, cx + c.dx, cy - c.dy, v, v, v);
    EXPECT_NEAR(o[0], c.expect, 1e-6f) << c.dx << "," << c.dy;
  }
  // Width 0: the whole disc at 0.6 but the ray; width 6: at 0.3 but the ray and
  // the direction opposite the target.
  for (float width : {0.0f, 6.0f}) {
    const KestraneVolumeParams p = record({{"hueWidth", width}});
    long ray = 0, dark = 0, light = 0, other = 0;
    for (int dy = -75; dy <= 75; ++dy)
      for (int dx = -75; dx <= 75; ++dx) {
        if (dx * dx + dy * dy >= 75 * 75) continue;
        const float o = enginePixel(p, W, H, cx + dx, cy - dy, v, v, v)[0];
        if (o == 1.0f) ++ray;
        else if (std::fabs(o - 0.3f * v) < 1e-6f) ++dark;
        else if (std::fabs(o - 0.6f * v) < 1e-6f) ++light;
        else ++other;
      }
    EXPECT_EQ(other, 0);
    EXPECT_GT(ray, 75);
    EXPECT_LT(ray, 400);
    if (width == 0.0f) {
      EXPECT_EQ(dark, 0);
    } else {
      EXPECT_LE(light, 2);
    }
  }
}

TEST(VolumeHud, PanelsAreNotClamped) {
  // Mix 0 hands the source to the HUD: 3.0 dims to 1.2, -0.5 to -0.2, while the
  // normal write clamps.
  const KestraneVolumeParams p = record({{"mix", 0}});
  EXPECT_NEAR(enginePixel(p, 1920, 1080, 1750, 134, 3.0f, 3.0f, 3.0f)[0], 1.2f, 1e-6f);
  EXPECT_NEAR(enginePixel(p, 1920, 1080, 1750, 134, -0.5f, -0.5f, -0.5f)[0], -0.2f, 1e-6f);
  EXPECT_EQ(enginePixel(p, 1920, 1080, 100, 500, 3.0f, 3.0f, 3.0f)[0], 1.0f);
  EXPECT_EQ(enginePixel(p, 1920, 1080, 100, 500, -0.5f, -0.5f, -0.5f)[0], 0.0f);
}

// Mix 0 with the gains at 0 and the HUD on is no identity: the source comes back
// clamped, with the panels drawn.
TEST(VolumeHud, MixZeroRendersTheClampedSourceWithTheHud) {
  const Settings s{{"mix", 0}};
  ASSERT_FALSE(harness().isIdentity(s));
  const khost::Image chart = khost::makeChart(1000, 300);
  const ktest::RenderResult r = harness().render(chart, s);
  ASSERT_EQ(r.status, kOfxStatOK);
  long hud = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 1000; ++x) {
      const float* in = chart.at(x, y);
      const float* o = r.output.at(x, y);
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && o[c] == std::min(std::max(in[c], 0.0f), 1.0f);
      if (!same) {
        ++hud;
        // Only the panels differ: rows 30 to 108 at this width (margin 31, height 78).
        EXPECT_TRUE(y >= 30 && y <= 108) << x << "," << y;
      }
    }
  EXPECT_GT(hud, 1000);
}

// ---- Back-ends ----------------------------------------------------------------------

// Rows [y1, y2) of an image (counted upward from its origin) as an image of their own.
khost::Image rowsOf(const khost::Image& img, int y1, int y2) {
  khost::Image out(OfxRectI{img.bounds.x1, img.bounds.y1 + y1, img.bounds.x2, img.bounds.y1 + y2});
  for (int y = out.bounds.y1; y < out.bounds.y2; ++y)
    std::copy(img.at(img.bounds.x1, y), img.at(img.bounds.x1, y) + 4 * img.width(), out.at(out.bounds.x1, y));
  return out;
}

TEST(VolumeBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const int W = 1280, H = 720;
  const khost::Image chart = khost::makeChart(W, H);
  const Settings variants[] = {
      {},
      {{"engine", 0}, {"chromGain", 1.5}, {"hiVol", 0.5}, {"loDens", 0.8}},
      {{"engine", 1}, {"chromGain", 2}, {"volPivot", 0.3}, {"spindle", 0}, {"gamut", 2}, {"hueWidth", 2},
       {"hueTarget", 1}},
      {{"engine", 2}, {"chromGain", 1}, {"gamut", 3}, {"hiVol", -0.7}, {"loDens", 1.5}, {"slope", 2.5},
       {"shadowGate", 0.2}, {"highlightGate", 0.8}, {"gateSmoothness", 0.1}, {"mix", 0.6}},
      {{"engine", 2}, {"chromGain", 2}, {"hiVol", 1}, {"edgeKnee", 0.95}, {"loDens", 1.5}, {"slope", 0.5},
       {"spindle", 0}, {"gamut", 4}},
      {{"engine", 0}, {"chromGain", 2}, {"hiVol", 1}, {"edgeKnee", 0.1}, {"gamut", 2}, {"hudSize", 1.5},
       {"hueWidth", 0}, {"hueTarget", 5}, {"hueSoft", 1}},
  };
  // HUD band at 1280 x 720, size up to 1.5: rows 39 to 39 + 150.
  const int bandLo = 39, bandHi = 39 + 150;
  double worst = 0;
  for (size_t v = 0; v < std::size(variants); ++v)
    for (int hud = 0; hud < 2; ++hud) {
      Settings s = variants[v];
      s.push_back({"hudOnOff", hud});
      SCOPED_TRACE("variant " + std::to_string(v) + " hud " + std::to_string(hud));
      const KestraneVolumeParams p = record(s);
      // HUD line edges are threshold tests on computed curve heights: a last-bit
      // difference may flip a pixel between line and background there, a handful at most.
      const double d = ktest::expectBackendsAgree(harness(), chart, s, &p, kParityTol, hud ? 12 : 0);
      if (!hud) worst = std::max(worst, d);
      // Two NaNs compare as equal above: the CPU output must hold none, and with the
      // HUD on the OpenCL outliers must all lie in the panels' rows.
      const ktest::RenderResult cpu = harness().render(chart, s, Backend::CPU);
      ASSERT_EQ(cpu.status, kOfxStatOK);
      for (float c : cpu.output.pixels) ASSERT_FALSE(std::isnan(c));
      if (hud) {
        const ktest::RenderResult cl = harness().render(chart, s, Backend::OpenCL);
        ASSERT_EQ(cl.status, kOfxStatOK);
        for (float c : cl.output.pixels) ASSERT_FALSE(std::isnan(c));
        EXPECT_EQ(ktest::compare(rowsOf(cpu.output, 0, bandLo), rowsOf(cl.output, 0, bandLo), kParityTol).count, 0);
        EXPECT_EQ(ktest::compare(rowsOf(cpu.output, bandHi + 1, H), rowsOf(cl.output, bandHi + 1, H), kParityTol).count,
                  0);
      }
    }
  std::printf("largest CPU/OpenCL difference: %.3g\n", worst);
  RecordProperty("max_parity_diff", std::to_string(worst));
}

// A width of 17 takes two blocks across, 16 one; the threads past the image write nothing.
// The vector CPU paths leave the HUD to the scalar one inside a box the engine
// works out per frame: at any HUD size, in its range or not, that box must hold all
// three panels, or the vector paths would draw graded pixels where the HUD belongs.
TEST(VolumeBackends, VectorPathsAgreeWithTheScalarOneAtAnyHudSize) {
  const double sizes[] = {1, 1.25, 1.5, 0.5, -1, 2, 40, 1e15, 1e30, -1e30, NAN, INFINITY, -INFINITY};
  for (int width : {801, 1203}) {
    const khost::Image chart = khost::makeChart(width, 330);
    for (int engine = 0; engine < 3; ++engine)
      for (double size : sizes) {
        SCOPED_TRACE("width " + std::to_string(width) + " engine " + std::to_string(engine) + " size " +
                     std::to_string(size));
        ktest::expectCpuPathsAgree(harness(), chart, {{"engine", engine}, {"chromGain", 1.5}, {"hudSize", size}},
                                   kParityTol, 0);
      }
  }
}

TEST(VolumeBackends, CudaLaunchCoversTheImageInBlocksOf16) {
  const KestraneVolumeParams p = record({{"chromGain", 1}});
  ktest::expectCudaLaunchCoversTheImage(&p);
}

TEST(VolumeBackends, ABrokenProgramIsReportedWithTheVolumeMessages) {
  ktest::expectBrokenProgramReported("Volume", "Volume");
}

TEST(VolumeBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestraneVolumeKernelBuffers", "KestraneVolumeKernel");
}

// ---- Render rules -----------------------------------------------------------------

// An output that is not float RGBA is refused before anything is fetched; source and
// output of differing depth are refused in the setup step, with both images released.
TEST(VolumeRender, RefusesUnsupportedAndMismatchedImages) {
  ktest::expectBadImagesRefused(harness());
}

}  // namespace
