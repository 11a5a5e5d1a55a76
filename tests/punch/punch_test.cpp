// Punch end to end through the stand-in host: description, record, identity,
// engine values, HUD geometry, render rules and the three back-ends.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Fixture.h"
#include "KestranePunchEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

const float kPixelTol = 2e-5f;
// CPU against OpenCL and the emulated CUDA kernel: the same text, the same order of
// operations, no contraction; only the math libraries' last bits may differ.
const double kParityTol = 2e-5;

KTEST_HARNESS("Punch")

KestranePunchParams record(const Settings& s, int width, int height) {
  // Built once on the first call and reused by every later call to record. The lambda writes the
  // same defaults as the page table in IdentityAndPageMatchTheTable, so a case only needs to list
  // the settings it changes.
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(PUNCH_PARAMS, KestranePunchParams);
  // The returned record carries width and height as well as the page values, so tests can call
  // kestrane_punch_transform directly at chosen pixel coordinates without a render.
  return ktest::recordFrom<KestranePunchParams>(fields, s, width, height, [](KestranePunchParams& p) {
    // Defaults of the page.
    p.engine = 2; p.mode = 1; p.gamut = 0; p.punch = 0; p.pivot = 0.382f; p.volWidth = 0.382f;
    p.shoulder = 0.5f; p.subDens = 0.618f; p.satWash = 0; p.bandEnable = 0; p.bandHue = 0;
    p.bandWidth = 0.2f; p.bandSoft = 0.2f; p.shadowGate = 0; p.highlightGate = 1;
    p.gateSmoothness = 0.2f; p.masterStrength = 1; p.hudOnOff = 1;
  });
}

// ---- Description ---------------------------------------------------------------

TEST(PunchDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  // The type strings are taken from the OFX constants, so each row is compared with the same type
  // tokens the host receives.
  const std::string D = kOfxParamTypeDouble, C = kOfxParamTypeChoice, B = kOfxParamTypeBoolean;
  // In each choice row the default is an index into its option list. For example, engine 2 picks
  // the third entry, "AETHER Subtractive", which matches p.engine = 2 in record. The double rows
  // end with default, minimum and maximum.
  const std::vector<P> page{
      {"engine", C, "Contrast Engine", "", "", 2, 0, 0, {"Linear Power", "Volumetric Gaussian", "AETHER Subtractive"}},
      {"mode", C, "Processing Mode", "", "", 1, 0, 0, {"Luma Only", "RGB Master"}},
      {"gamut", C, "Color Space", "", "", 0, 0, 0, {"Rec.709", "Rec.2020", "DWG", "LogC3", "LogC4"}},
      {"punch", D, "1. Punch Amount", "Punch Amount", "Punch Amount", 0, 0, 2},
      {"pivot", D, "2. Contrast Pivot", "Contrast Pivot", "Contrast Pivot", 0.382, 0, 1},
      {"volWidth", D, "3. Volume Width", "Volume Width", "Volume Width", 0.382, 0.1, 1},
      {"shoulder", D, "4. Highlight Shoulder", "Highlight Shoulder", "Highlight Shoulder", 0.5, 0, 1},
      {"subDens", D, "5. Subtractive Weight", "Subtractive Weight", "Subtractive Weight", 0.618, 0, 1},
      {"satWash", D, "6. Saturation Wash", "Saturation Wash", "Saturation Wash", 0, 0, 1},
      {"bandEnable", B, "Band Filter: Enable", "Band Filter", "Band Filter", 0},
      {"bandHue", D, "Band: Hue", "Band Hue", "Band Hue", 0, 0, 1},
      {"bandWidth", D, "Band: Width", "Band Width", "Band Width", 0.2, 0, 1},
      {"bandSoft", D, "Band: Soft", "Band Soft", "Band Soft", 0.2, 0, 1},
      {"shadowGate", D, "Shadow Gate", "", "", 0, 0, 1},
      {"highlightGate", D, "Highlight Gate", "", "", 1, 0, 1},
      {"gateSmoothness", D, "Gate Softness", "", "", 0.2, 0, 1},
      {"masterStrength", D, "Master Strength", "", "", 1, 0, 1},
      {"hudOnOff", B, "Show HUD", "", "", 1},
  };
  // The 13 and 0 in the identity line agree with the "v13.0" written in the description string.
  ktest::expectDescription(
      harness(),
      {".punch", 13, 0, "Kestrane Punch",
       "Contrast Engine v13.0 — linear, volumetric & AETHER subtractive with Trinity weights, PHI-anchored "
       "density, and HUD."},
      page);
}

TEST(PunchDescription, RecordAndKernelArgumentsFollowThePageOrder) {
  // There are eighteen fields, all of them four-byte int or float, in page order; width and height
  // come after them.
  ktest::expectRecordFields(KTEST_FIELDS(PUNCH_PARAMS, KestranePunchParams),
                            {"int engine", "int mode", "int gamut", "float punch", "float pivot", "float volWidth",
                             "float shoulder", "float subDens", "float satWash", "int bandEnable", "float bandHue",
                             "float bandWidth", "float bandSoft", "float shadowGate", "float highlightGate",
                             "float gateSmoothness", "float masterStrength", "int hudOnOff"});
  // 18 fields of 4 bytes end at byte 72, so width sits at 72 and height at 76, and the struct is
  // 80 bytes with no padding. The kernels take their arguments in this layout.
  EXPECT_EQ(offsetof(KestranePunchParams, width), 72u);
  EXPECT_EQ(offsetof(KestranePunchParams, height), 76u);
  EXPECT_EQ(sizeof(KestranePunchParams), 80u);
}

TEST(PunchDescription, IdentityTruthTable) {
  // Each row lists settings and whether the instance should report identity. It is identity only
  // when punch is 0 and the HUD is off, whatever satWash or masterStrength are. A punch as small
  // as 0.01, or the HUD turned on, rules identity out.
  ktest::expectIdentityTable(harness(), {
                                            {{{"punch", 0}, {"hudOnOff", 0}}, true},
                                            {{{"punch", 0}, {"hudOnOff", 0}, {"satWash", 1}, {"masterStrength", 0.3}}, true},
                                            {{{"punch", 0}, {"hudOnOff", 1}}, false},
                                            {{{"punch", 0.01}, {"hudOnOff", 0}}, false},
                                            {{{"punch", 2}, {"hudOnOff", 1}}, false},
                                        });
}

// ---- Engine values, worked out from the formulas in double precision -------------

const ktest::PixelCase kPixelCases[] = {
#include "punch_cases.inc"
};

TEST(PunchEngine, PixelTableThroughTheBundle) {
  // The HUD is forced off so the overlay cannot change any table pixel; the tabled settings are
  // applied on top of that.
  ktest::expectPixelTable(harness(), kPixelCases, kPixelTol, {{"hudOnOff", 0}});
}

TEST(PunchEngine, StaysFiniteAndInRangeForHostileInputs) {
  // NaN, both infinities, magnitudes far past 1, a value below the smallest normal float, and
  // negative zero. This gives 3 engines × 2 modes × 7 values = 42 calls at full punch.
  const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 1e-42f, -0.0f};
  for (int engine = 0; engine < 3; ++engine)
    for (int mode = 0; mode < 2; ++mode)
      for (float v : bad) {
        const KestranePunchParams p = record({{"engine", engine}, {"mode", mode}, {"punch", 2}, {"hudOnOff", 0}}, 1, 1);
        float o[4];
        // Only the red input is hostile; green 0.5, blue 0.25 and alpha 1 stay fixed. The record
        // is 1 × 1 with the HUD off, so pixel (0, 0) only grades.
        kestrane_punch_transform(0, 0, v, 0.5f, 0.25f, 1.0f, &p, &o[0], &o[1], &o[2], &o[3]);
        for (int i = 0; i < 3; ++i) {
          // The check is written as a range test so that a NaN output, which fails every
          // comparison, fails the test. Alpha is not checked.
          EXPECT_TRUE(o[i] >= 0.0f && o[i] <= 1.0f) << engine << " " << mode << " in " << v << " out " << o[i];
        }
      }
}

// ---- HUD -------------------------------------------------------------------------

// Pixels where the HUD changes a flat grey frame, relative to the output's origin
// (rows counted upward from the bottom row).
ktest::Box hudBox(OfxRectI bounds, Backend backend = Backend::CPU) {
  // Linear engine at punch 0 leaves the image ungraded, so the only pixels that differ between the
  // HUD-on and HUD-off renders are the overlay itself.
  return ktest::hudRenders(harness(), "hudOnOff", bounds, {{"engine", 0}, {"punch", 0}}, backend).box();
}

TEST(PunchHud, GeometryAtTheThresholdWidths) {
  // All four sizes are consistent with scale = width / 1920, box side 160·scale and right margin
  // 60·scale, truncated. For 801: 0.4172 × 160 = 66.75 → 66, 0.4172 × 60 = 25.03 → 25, so 801 − 25
  // = 776 and 776 − 66 = 710.
  EXPECT_TRUE(hudBox({0, 0, 800, 300}).empty());
  // 801 wide: scale 0.4172, box side 66, margin 25.
  ktest::Box b = hudBox({0, 0, 801, 400});
  ASSERT_FALSE(b.empty());
  ktest::expectBox(b, {710, 24, 776, 90});
  // 1920: columns 1700..1860, rows 59..219.
  b = hudBox({0, 0, 1920, 1080});
  ktest::expectBox(b, {1700, 59, 1860, 219});
  // 3840: box 320, margin 120.
  b = hudBox({0, 0, 3840, 2160});
  ktest::expectBox(b, {3400, 119, 3720, 439});
}

TEST(PunchHud, FollowsTheOutputOriginWhenBoundsDoNotStartAtZero) {
  // These bounds are 1920 × 1080 starting at (−300, 200). The box matches the zero-origin 1920
  // case on both back-ends because it is reported relative to the output's origin.
  const ktest::Box b = hudBox({-300, 200, 1620, 1280});
  EXPECT_EQ(b.x1, 1700);
  EXPECT_EQ(b.y1, 59);
  const ktest::Box g = hudBox({-300, 200, 1620, 1280}, Backend::OpenCL);
  EXPECT_EQ(g.x1, 1700);
  EXPECT_EQ(g.y1, 59);
}

TEST(PunchHud, ColoursCurveMarkerAndDimmedImage) {
  // Linear engine at punch 0 draws the diagonal; grey 0.5 has its marker at nx = 0.5.
  const KestranePunchParams p = record({{"engine", 0}, {"punch", 0}}, 1920, 1080);
  auto at = [&](int x, int y, float v) {
    float o[4];
    // The input alpha 0.5 comes back unchanged in each expected vector.
    kestrane_punch_transform(x, y, v, v, v, 0.5f, &p, &o[0], &o[1], &o[2], &o[3]);
    return std::vector<float>{o[0], o[1], o[2], o[3]};
  };
  // Bottom-left corner of the box (nx 0, ny 0) lies on the curve: white.
  EXPECT_EQ(at(1700, 59, 0.5f), (std::vector<float>{1, 1, 1, 0.5f}));
  // nx = 0.5 (column 1780), ny = 0.25 (row 99): the luma marker of grey 0.5.
  EXPECT_EQ(at(1780, 99, 0.5f), (std::vector<float>{0.3f, 0.3f, 0.3f, 0.5f}));
  // Elsewhere the graded pixel dimmed, not clamped: -0.5 stays negative.
  const std::vector<float> dim = at(1830, 99, 0.5f);
  // Mid-grey 0.5 dims to 0.2, a factor of 0.4. The same factor maps −0.24999747 to −0.09999899 and
  // 0.9980435 to 0.3992174 below.
  EXPECT_NEAR(dim[0], 0.2f, 1e-6f);
  const std::vector<float> neg = at(1830, 99, -0.5f);
  EXPECT_LT(neg[0], 0.0f);
  // -0.5 grades to -0.24999747 (half open shadow gate), dimmed to -0.09999899.
  EXPECT_NEAR(neg[0], -0.09999899f, 1e-6f);
  // The dimmed value is taken after the knee: 1.4 (gates closed) knees to 0.9980435.
  EXPECT_NEAR(at(1830, 99, 1.4f)[0], 0.3992174f, 1e-6f);
}

// Rows of one box column drawn white by the curve, worked out in double precision.
struct HudCurveCase {
  // Label that SCOPED_TRACE attaches to any failure in the loop.
  const char* name;
  Settings settings;
  // x is the column probed; yLow and yHigh are the first and last white rows expected, both
  // inclusive.
  int x, yLow, yHigh;
};
const HudCurveCase kHudCurveCases[] = {
#include "punch_hud_cases.inc"
};

TEST(PunchHud, CurveRowsFollowEachEngine) {
  for (const HudCurveCase& c : kHudCurveCases) {
    SCOPED_TRACE(c.name);
    Settings s = c.settings;
    s.push_back({"hudOnOff", 1});
    const KestranePunchParams p = record(s, 1920, 1080);
    // The box spans rows 59 to 219 of a 1920 x 1080 frame.
    const std::vector<int> rows = ktest::whiteRows(59, 219, [&](int y) {
      std::array<float, 4> o;
      kestrane_punch_transform(c.x, y, 0.5f, 0.5f, 0.5f, 1.0f, &p, &o[0], &o[1], &o[2], &o[3]);
      return o;
    });
    // One run of rows from yLow to yHigh.
    std::vector<int> run;
    for (int y = c.yLow; y <= c.yHigh; ++y) run.push_back(y);
    EXPECT_EQ(rows, run);
  }
}

// The grey marker stands where |nx - n| < 0.006, n being the pixel's normalised luma.
TEST(PunchHud, MarkerSitsAtThePixelsNormalisedLuma) {
  const struct {
    int gamut;
    // With nx = (x − 1700)/160 and threshold 0.006: for DWG, 1763 gives 0.39375 (off by 0.0053)
    // and 1764 gives 0.4 (off by 0.0010), so both are marked, while 1765 (0.0072) and 1762
    // (0.0115) are not. For Rec.709, 1779 is off by 0.00625 and so stays unmarked.
    std::vector<int> marked, unmarked;  // columns at row 99 (ny 0.25, off the diagonal)
  } cases[] = {
      {0, {1780}, {1779, 1781}},        // Rec.709: n = L = 0.5
      {2, {1763, 1764}, {1762, 1765}},  // DWG: n = (0.5 - 0.168) / 0.832 = 0.39904
      {3, {1760, 1761}, {1759, 1762}},  // LogC3: n = (0.5 - 0.1955) / 0.8045 = 0.37850
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("gamut " + std::to_string(c.gamut));
    const KestranePunchParams p = record({{"engine", 0}, {"punch", 0}, {"gamut", c.gamut}}, 1920, 1080);
    auto red = [&](int x) {
      float o[4];
      kestrane_punch_transform(x, 99, 0.5f, 0.5f, 0.5f, 1.0f, &p, &o[0], &o[1], &o[2], &o[3]);
      return o[0];
    };
    // Marker pixels are exactly 0.3, as in ColoursCurveMarkerAndDimmedImage. Neighbouring columns
    // show the dimmed grade instead.
    for (int x : c.marked) EXPECT_EQ(red(x), 0.3f) << x;
    for (int x : c.unmarked) EXPECT_NE(red(x), 0.3f) << x;
  }
}

// ---- Render rules ------------------------------------------------------------------

class PunchRender : public ::testing::Test {
 protected:
  // The host is shared by every test through harness(), so its counters are cleared first. Fetch
  // and release counts then reflect only this test.
  void SetUp() override { harness().host().resetStats(); }
  khost::Host& host() { return harness().host(); }
};

TEST_F(PunchRender, RefusesOutputsThatAreNotFloatRgbaBeforeFetching) {
  ktest::expectUnsupportedOutputsRefused(harness());
}

TEST_F(PunchRender, RefusesMismatchedImagesAndReleasesBoth) {
  ktest::expectMismatchedSourceRefused(harness());
}

TEST_F(PunchRender, WindowRules) {
  const khost::Image src = khost::makeChart(96, 48);
  // Each call uses a fresh instance and a copy of the chart. The output is prefilled with −7 so
  // untouched pixels can be told apart by their alpha.
  auto renderWindow = [&](OfxRectI window, Backend backend) {
    auto inst = harness().instance({{"punch", 1}});
    khost::Image s = src, out(src.bounds);
    out.fill(-7, -7, -7, -7);
    khost::RenderRequest req;
    req.source = &s;
    req.output = &out;
    req.window = window;
    if (backend == Backend::OpenCL) req.backend = khost::RenderRequest::Backend::OpenCL;
    EXPECT_EQ(inst->render(req), kOfxStatOK);
    return out;
  };
  auto written = [](const khost::Image& img, int x, int y) { return img.at(x, y)[3] != -7.0f; };
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    // Outside the bounds, or empty: nothing runs.
    khost::Image o = renderWindow({90, 40, 100, 50}, b);
    EXPECT_FALSE(written(o, 95, 45));
    EXPECT_FALSE(written(o, 0, 0));
    o = renderWindow({10, 10, 10, 20}, b);
    EXPECT_FALSE(written(o, 10, 10));
  }
  // A window inside: the CPU writes only it, the GPU the whole image.
  khost::Image cpu = renderWindow({10, 5, 20, 15}, Backend::CPU);
  EXPECT_TRUE(written(cpu, 10, 5));
  EXPECT_TRUE(written(cpu, 19, 14));
  EXPECT_FALSE(written(cpu, 20, 14));
  EXPECT_FALSE(written(cpu, 9, 5));
  khost::Image gpu = renderWindow({10, 5, 20, 15}, Backend::OpenCL);
  EXPECT_TRUE(written(gpu, 0, 0));
  EXPECT_TRUE(written(gpu, 95, 47));
}

TEST_F(PunchRender, MissingSourcePixelsAreTransparentBlack) {
  // The output is 40 × 20 and the source covers only (10, 5)–(30, 15). Output pixels outside the
  // source come out as 0, 0, 0, 0; pixels inside keep alpha 1.
  khost::Image out(OfxRectI{0, 0, 40, 20});
  out.fill(-7, -7, -7, -7);
  khost::Image src(OfxRectI{10, 5, 30, 15});
  src.fill(0.5f, 0.5f, 0.5f, 1.0f);
  auto inst = harness().instance();
  khost::RenderRequest req;
  req.source = &src;
  req.output = &out;
  ASSERT_EQ(inst->render(req), kOfxStatOK);
  EXPECT_EQ(std::vector<float>(out.at(0, 0), out.at(0, 0) + 4), std::vector<float>(4, 0.0f));
  EXPECT_EQ(std::vector<float>(out.at(39, 19), out.at(39, 19) + 4), std::vector<float>(4, 0.0f));
  EXPECT_EQ(out.at(9, 10)[3], 0.0f);
  EXPECT_EQ(out.at(10, 10)[3], 1.0f);
  EXPECT_EQ(out.at(29, 14)[3], 1.0f);
  EXPECT_EQ(out.at(30, 14)[3], 0.0f);

  // No source image at all: the whole window is transparent black, and the render succeeds.
  out.fill(-7, -7, -7, -7);
  // The same request is reused with the source removed; the whole output is then zero and the
  // status stays OK.
  req.source = nullptr;
  ASSERT_EQ(inst->render(req), kOfxStatOK);
  for (float v : out.pixels) ASSERT_EQ(v, 0.0f);
}

TEST_F(PunchRender, NoOutputImageFails) {
  auto inst = harness().instance();
  khost::Image src = khost::makeChart(16, 16);
  khost::RenderRequest req;
  req.source = &src;
  req.output = nullptr;
  req.window = src.bounds;
  EXPECT_EQ(inst->render(req), kOfxStatFailed);
  // Equal fetch and release counts show that the source fetched before the missing output was
  // found is released again.
  EXPECT_EQ(host().stats().lastRenderFetched, host().stats().lastRenderReleased);
}

TEST_F(PunchRender, AbortStopsBetweenRows) {
  auto inst = harness().instance({{"punch", 1}});
  khost::Image src = khost::makeChart(32, 20), out(src.bounds);
  out.fill(-7, -7, -7, -7);
  khost::RenderRequest req;
  req.source = &src;
  req.output = &out;
  // The host aborts after five rows. The render still reports OK, rows 0..4 are written, and row 5
  // onward keeps its fill. The limit is set back to −1 right after the render so it does not carry
  // into other renders on the shared host.
  host().setAbortAfter(5);
  EXPECT_EQ(inst->render(req), kOfxStatOK);
  host().setAbortAfter(-1);
  EXPECT_NE(out.at(0, 4)[3], -7.0f);
  EXPECT_EQ(out.at(0, 5)[3], -7.0f);
  EXPECT_EQ(out.at(31, 19)[3], -7.0f);
}

TEST(PunchThreads, ThreadCountFollowsTheWindow) {
  struct Case {
    int w, h;
    unsigned cpus;
    long threads;
  } cases[] = {
      {100, 40, 16, 1},     // 4000 pixels: one thread on the render thread
      {4096, 2160, 16, 16}, // capped by the CPUs
      {10000, 3, 16, 3},    // a row counts at most 4096 pixels
      {4096, 2, 16, 2},
      {64, 64, 16, 1},
  };
  // Every case is consistent with threads = min(cpus, rows × min(width, 4096) / 4096). For 10000 ×
  // 3 that is 3 × 4096 / 4096 = 3; 100 × 40 = 4000 pixels gives 0 spawned threads, counted as one.
  for (const Case& c : cases) {
    khost::HostOptions o;
    o.numCPUs = c.cpus;
    // CPU count is a host option, so each case needs its own harness. The source's contents do not
    // matter; only the spawn count is read.
    EffectHarness h("Punch", o);
    khost::Image src(OfxRectI{0, 0, c.w, c.h});
    h.host().resetStats();
    ASSERT_EQ(h.render(src, {{"hudOnOff", 0}}).status, kOfxStatOK);
    const long spawned = h.host().stats().maxThreadsSpawned;
    EXPECT_EQ(std::max(spawned, 1L), c.threads) << c.w << "x" << c.h;
  }
}

// ---- Back-ends ------------------------------------------------------------------------

TEST(PunchBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  // The chart is wider than the 800-pixel HUD threshold, so the HUD-on pass really draws the
  // overlay.
  const khost::Image chart = khost::makeChart(1100, 620);
  // Every engine in both modes.
  std::vector<Settings> cases;
  // Six cases cover gamuts 1 to 3 through engine + 1. The band filter is enabled only for engine
  // 1.
  for (int engine = 0; engine < 3; ++engine)
    for (int mode = 0; mode < 2; ++mode)
      cases.push_back({{"engine", engine}, {"mode", mode}, {"punch", 1.3}, {"satWash", 0.2},
                       {"bandEnable", engine == 1}, {"bandHue", 0.6}, {"gamut", engine + 1}});
  // HUD line edges are threshold tests on computed curve heights: a last-bit
  // difference may flip a pixel between line and background there.
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, cases, "hudOnOff",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol, 8);
}

// When CUDA is also enabled, the OpenCL path still runs: the output matches a plain OpenCL render
// exactly.
TEST(PunchBackends, OpenCLWinsWhenBothGpuPathsAreEnabled) {
  const khost::Image chart = khost::makeChart(128, 64);
  auto inst = harness().instance({{"punch", 1}});
  khost::Image src = chart, out(chart.bounds);
  khost::RenderRequest req;
  req.source = &src;
  req.output = &out;
  req.backend = khost::RenderRequest::Backend::OpenCL;
  req.cudaEnabled = true;
  ASSERT_EQ(inst->render(req), kOfxStatOK);
  const ktest::RenderResult cl = harness().render(chart, {{"punch", 1}}, Backend::OpenCL);
  EXPECT_EQ(ktest::compare(out, cl.output).maxAbs, 0.0);
}

TEST(PunchBackends, OpenCLFailuresAreFailedRenders) {
  const khost::Image chart = khost::makeChart(64, 32);
  // Builds a valid OpenCL request and lets tweak spoil one part of it before rendering on a fresh
  // instance.
  auto run = [&](auto tweak) {
    auto inst = harness().instance();
    khost::Image src = chart, out(chart.bounds);
    khost::RenderRequest req;
    req.source = &src;
    req.output = &out;
    req.backend = khost::RenderRequest::Backend::OpenCL;
    tweak(req, src, out);
    return inst->render(req);
  };
  EXPECT_EQ(run([](khost::RenderRequest& r, khost::Image&, khost::Image&) { r.nullQueue = true; }), kOfxStatFailed);
  EXPECT_EQ(run([](khost::RenderRequest& r, khost::Image&, khost::Image&) { r.nullBuffers = true; }),
            kOfxStatFailed);
  // The kernels index the output with the source's size: differing bounds are refused.
  khost::Image bigger(OfxRectI{0, 0, 80, 32});
  // The output is 80 wide while the source is 64 wide. The window stays inside both images, so
  // only the size mismatch can cause the refusal.
  EXPECT_EQ(run([&](khost::RenderRequest& r, khost::Image&, khost::Image&) {
              r.output = &bigger;
              r.window = OfxRectI{0, 0, 64, 32};
            }),
            kOfxStatFailed);
}

TEST(PunchBackends, ABrokenProgramIsReportedAndKeepsFailing) {
  ktest::expectBrokenProgramReported("Punch", "Punch");
}

// Each command queue builds its own program: a second queue reports the failed build again.
TEST(PunchBackends, EachQueueBuildsItsOwnProgram) {
  // Three renders follow: two on the default queue, then one on a second device's queue. Only two
  // build logs are expected, so the failed build is reported once per queue and not repeated on
  // the same queue.
  EffectHarness broken("PunchBrokenCL");
  const khost::Image chart = khost::makeChart(32, 16);
  khost::OpenCLDevice second(true);
  ASSERT_TRUE(second.valid());
  auto render = [&](void* queue) {
    auto inst = broken.instance();
    khost::Image src = chart, out(chart.bounds);
    khost::RenderRequest req;
    req.source = &src;
    req.output = &out;
    req.backend = khost::RenderRequest::Backend::OpenCL;
    req.openCLQueue = queue;
    return inst->render(req);
  };
  khost::StderrCapture cap;
  ASSERT_TRUE(cap.start());
  EXPECT_EQ(render(nullptr), kOfxStatFailed);
  EXPECT_EQ(render(nullptr), kOfxStatFailed);
  EXPECT_EQ(render(second.queue()), kOfxStatFailed);
  const std::string err = cap.stop();
  size_t builds = 0;
  for (size_t at = err.find("OpenCL Punch build log:\n"); at != std::string::npos;
       at = err.find("OpenCL Punch build log:\n", at + 1))
    ++builds;
  EXPECT_EQ(builds, 2u) << err;
}

TEST(PunchBackends, ConcurrentRendersOnOneAndTwoQueuesMatchSerialOnes) {
  const khost::Image chart = khost::makeChart(300, 200);
  // Serial results come from the default queue first. In the threads, each setting i % 4 runs
  // twice: even i on the default queue (nullptr) and odd i on the second queue.
  const Settings settings[] = {{{"engine", 0}, {"punch", 1}}, {{"engine", 1}, {"punch", 2}},
                               {{"engine", 2}, {"mode", 0}, {"punch", 1.5}}, {{"satWash", 0.5}, {"punch", 0.5}}};
  std::vector<khost::Image> serial;
  for (const Settings& s : settings) serial.push_back(harness().render(chart, s, Backend::OpenCL).output);
  khost::OpenCLDevice second(true);
  ASSERT_TRUE(second.valid());
  std::vector<std::thread> threads;
  // Both vectors are sized before any thread starts, so each thread writes only its own slot and
  // no reallocation happens while threads run. A status still set to Failed marks a thread that
  // never reached render.
  std::vector<khost::Image> results(8);
  std::vector<OfxStatus> status(8, kOfxStatFailed);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      auto inst = harness().instance(settings[i % 4]);
      khost::Image src = chart;
      results[i] = khost::Image(chart.bounds);
      khost::RenderRequest req;
      req.source = &src;
      req.output = &results[i];
      req.backend = khost::RenderRequest::Backend::OpenCL;
      req.openCLQueue = (i % 2) ? second.queue() : nullptr;
      status[i] = inst->render(req);
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(status[i], kOfxStatOK);
    EXPECT_EQ(ktest::compare(results[i], serial[i % 4]).maxAbs, 0.0) << i;
  }
}

TEST(PunchBackends, CudaWithoutADriverFailsCleanly) {
  const khost::Image chart = khost::makeChart(64, 32);
  ktest::RenderResult cuda = harness().render(chart, {{"punch", 1}}, Backend::CUDA);
  // Built with CUDA the launch fails for want of a driver; built without, the bundle
  // never declared CUDA support. Either way the render fails and the process lives on.
  EXPECT_EQ(cuda.status, kOfxStatFailed);
  // A CPU render on the same harness still succeeds after the failed CUDA render.
  EXPECT_EQ(harness().render(chart, {{"punch", 1}}).status, kOfxStatOK);
}

TEST(PunchBackends, CudaLaunchGeometry) {
  // A small 17 × 3 record is used; the helper checks that the CUDA launch grid reaches every one
  // of its pixels.
  const KestranePunchParams p = record({{"punch", 1}}, 17, 3);
  ktest::expectCudaLaunchCoversTheImage(&p);
}

TEST(PunchBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  // The bundle must export only the plug-in entry points and must contain the two CUDA kernel
  // symbols named here.
  ktest::expectBundleContents(harness().bundle(), "KestranePunchKernelBuffers", "KestranePunchKernelFunc");
}

}  // namespace
