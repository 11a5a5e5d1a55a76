// Beam end to end through the stand-in host: description, record and read order,
// identity, engine values, HUD geometry and colours, and the three back-ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Fixture.h"
#include "KestraneBeamEngine.h"

using ktest::Backend;
using ktest::EffectHarness;
using ktest::Settings;

namespace {

// Engine values against double-precision formulas: float rounding and the power's
// last bits only, relative above 1 (the floor of 0.00001 must be told from 0).
const float kPixelTol = 2e-6f;
// CPU against OpenCL and the emulated CUDA kernel: the same text, the same order of
// operations, no contraction; only the math libraries' last bits may differ.
const double kParityTol = 2e-5;

KTEST_HARNESS("Beam")

KestraneBeamParams record(const Settings& s, int width, int height) {
  static const std::vector<ktest::Field> fields = KTEST_FIELDS(BEAM_PARAMS, KestraneBeamParams);
  return ktest::recordFrom<KestraneBeamParams>(fields, s, width, height, [](KestraneBeamParams& p) {
    // Defaults of the page.
    p.beamIntensity = 0; p.expansionRatio = 0.5f; p.pressure = 0; p.beamThreshold = 0.5f; p.thresholdSoft = 0.5f;
    p.spectralBloom = 0.3f; p.bloomTemp = 0; p.bloomThreshold = 0.9f; p.mix = 1; p.hudSize = 1; p.hudOnOff = 0;
  });
}

std::vector<float> engine(const KestraneBeamParams& p, int x, int y, float r, float g, float b, float a = 1.0f) {
  return ktest::transformPixel<std::vector<float>>(kestrane_beam_transform, p, x, y, r, g, b, a);
}

// ---- Description ---------------------------------------------------------------

TEST(BeamDescription, IdentityAndPageMatchTheTable) {
  using P = ktest::ExpectedParam;
  const std::string D = kOfxParamTypeDouble, B = kOfxParamTypeBoolean;
  const std::vector<P> page{
      {"beamIntensity", D, "1. Beam Intensity", "Beam Intensity", "Beam Intensity", 0, 0, 1},
      {"expansionRatio", D, "2. Expansion Ratio", "Expansion Ratio", "Expansion Ratio", 0.5, 0.1, 1},
      {"pressure", D, "3. Luminous Pressure", "Luminous Pressure", "Luminous Pressure", 0, 0, 0.5},
      {"beamThreshold", D, "4. Beam Threshold", "Beam Threshold", "Beam Threshold", 0.5, 0, 1},
      {"thresholdSoft", D, "5. Threshold Softness", "Threshold Softness", "Threshold Softness", 0.5, 0.25, 1},
      {"spectralBloom", D, "6. Spectral Bloom", "Spectral Bloom", "Spectral Bloom", 0.3, 0, 1},
      {"bloomTemp", D, "7. Bloom Temp", "Bloom Temp", "Bloom Temp", 0, -1, 1},
      {"bloomThreshold", D, "8. Bloom Threshold", "Bloom Threshold", "Bloom Threshold", 0.9, 0.5, 1},
      {"mix", D, "9. Master Mix", "Master Mix", "Master Mix", 1, 0, 1},
      {"hudOnOff", B, "Show HUD", "", "", 0},
      {"hudSize", D, "HUD Scale", "", "", 1, 0.5, 1.5},
  };
  ktest::expectDescription(harness(),
                           {".beam", 13, 1, "Kestrane Beam",
                            "Durallix Beam v13.1.5 — Physical Spectral Blossom with Trinity Luma Sync, Radiance "
                            "Pressure, and exponential bloom decay."},
                           page);
}

TEST(BeamDescription, RecordAndKernelArgumentsPutTheHudSizeBeforeTheSwitch) {
  ktest::expectRecordFields(KTEST_FIELDS(BEAM_PARAMS, KestraneBeamParams),
                            {"float beamIntensity", "float expansionRatio", "float pressure", "float beamThreshold",
                             "float thresholdSoft", "float spectralBloom", "float bloomTemp", "float bloomThreshold",
                             "float mix", "float hudSize", "int hudOnOff"});
  EXPECT_EQ(offsetof(KestraneBeamParams, width), 44u);
  EXPECT_EQ(offsetof(KestraneBeamParams, height), 48u);
  EXPECT_EQ(sizeof(KestraneBeamParams), 52u);
}

// Each page parameter lands in its own record field: a change to one parameter,
// rendered through the host, gives exactly what the engine gives for a record with
// that one field changed.
TEST(BeamDescription, EveryParameterReachesItsField) {
  const Settings base{{"beamIntensity", 0.6}, {"pressure", 0.2}, {"spectralBloom", 0.5}, {"bloomThreshold", 0.6}};
  const Settings changes[] = {
      {{"beamIntensity", 0.9}},  {{"expansionRatio", 0.2}}, {{"pressure", 0.45}}, {{"beamThreshold", 0.3}},
      {{"thresholdSoft", 0.8}},  {{"spectralBloom", 0.9}},  {{"bloomTemp", -0.7}}, {{"bloomThreshold", 0.8}},
      {{"mix", 0.4}},
  };
  const float in[3] = {0.92f, 0.71f, 0.43f};
  for (const Settings& change : changes) {
    Settings s = base;
    s.insert(s.end(), change.begin(), change.end());
    SCOPED_TRACE(change[0].first);
    const ktest::RenderResult r = harness().render(ktest::pixel(in[0], in[1], in[2]), s);
    ASSERT_EQ(r.status, kOfxStatOK);
    const std::vector<float> want = engine(record(s, 1, 1), 0, 0, in[0], in[1], in[2]);
    const std::vector<float> plain = engine(record(base, 1, 1), 0, 0, in[0], in[1], in[2]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.output.pixels[i], want[i]) << "channel " << i;
    EXPECT_NE(want, plain) << "the change must move the pixel for this check to mean anything";
  }
}

TEST(BeamDescription, FetchesAndReadsInRecordOrderWithTheHudSizeFirst) {
  khost::Host host;
  ktest::paramlog::install(host);
  std::string err;
  std::shared_ptr<khost::Bundle> bundle = khost::Bundle::open(ktest::bundlePath("Beam"), &err);
  ASSERT_TRUE(bundle) << err;
  const std::vector<std::string> recordOrder{"beamIntensity", "expansionRatio", "pressure",      "beamThreshold",
                                             "thresholdSoft", "spectralBloom",  "bloomTemp",     "bloomThreshold",
                                             "mix",           "hudSize",        "hudOnOff"};
  {
    khost::Effect effect(host, bundle, 0);
    ASSERT_EQ(effect.describeInContext(kOfxImageEffectContextFilter), kOfxStatOK);
    ktest::paramlog::take();
    ktest::paramlog::recording(true);
    std::unique_ptr<khost::Instance> inst = effect.createInstance(kOfxImageEffectContextFilter);
    ASSERT_TRUE(inst);
    EXPECT_EQ(ktest::paramlog::take().handles, recordOrder);

    khost::Image src = khost::makeChart(64, 32), out(src.bounds);
    khost::RenderRequest req;
    req.source = &src;
    req.output = &out;
    ASSERT_EQ(inst->render(req), kOfxStatOK);
    EXPECT_EQ(ktest::paramlog::take().reads, recordOrder);

    bool identity = false;
    std::string clip;
    double time = 0;
    ASSERT_TRUE(khost::succeeded(inst->isIdentity(0.0, OfxRectI{0, 0, 64, 32}, &identity, &clip, &time)));
    const std::vector<std::string> identityReads = ktest::paramlog::take().reads;
    ktest::paramlog::recording(false);
    EXPECT_TRUE(identity);
    EXPECT_EQ(identityReads, (std::vector<std::string>{"beamIntensity", "hudOnOff"}));
  }
}

TEST(BeamDescription, IdentityTruthTable) {
  ktest::expectIdentityTable(
      harness(), {
                     {{}, true},  // a fresh instance: intensity 0, HUD off
                     {{{"beamIntensity", 0}, {"hudOnOff", 0}}, true},
                     // The channel floor and the bloom (0.3 by default) do not take part.
                     {{{"beamIntensity", 0}, {"hudOnOff", 0}, {"spectralBloom", 1}, {"bloomThreshold", 0.5},
                       {"pressure", 0.5}, {"mix", 0.3}},
                      true},
                     {{{"beamIntensity", 0}, {"hudOnOff", 1}}, false},
                     {{{"beamIntensity", 0.01}, {"hudOnOff", 0}}, false},
                     {{{"beamIntensity", 1}, {"hudOnOff", 1}}, false},
                 });
}

// ---- Engine values, worked out from the formulas in double precision -------------

const ktest::PixelCase kPixelCases[] = {
#include "beam_cases.inc"
};

TEST(BeamEngine, PixelTableOnEveryBackEnd) {
  ktest::expectPixelTableOnEveryBackend(
      harness(), kPixelCases, kPixelTol, {}, [](const Settings& s) { return record(s, 1, 1); }, /*relative=*/true);
}

// With intensity 0 and the HUD on, the frame is rendered: the default bloom acts on
// the bright pixels and the floor on negative ones, every other pixel passes (up to
// the rounding of the pressure and mix steps, which run at a factor of 1).
TEST(BeamEngine, IntensityZeroWithTheHudOnStillBlooms) {
  const khost::Image chart = khost::makeChart(640, 360);  // too narrow for the HUD
  const ktest::RenderResult r = harness().render(chart, {{"hudOnOff", 1}});
  ASSERT_EQ(r.status, kOfxStatOK);
  long bloomed = 0;
  for (int y = 0; y < chart.height(); ++y)
    for (int x = 0; x < chart.width(); ++x) {
      const float* s = chart.at(x, y);
      const float* o = r.output.at(x, y);
      const double L = 0.236 * s[0] + 0.618 * s[1] + 0.146 * s[2];
      const bool spread = std::max({s[0], s[1], s[2]}) != std::min({s[0], s[1], s[2]});
      if (L > 0.66 && spread) {
        // The bloom pulls the lower channels toward the peak.
        bool moved = false;
        for (int i = 0; i < 3; ++i) moved = moved || o[i] != s[i];
        bloomed += moved ? 1 : 0;
      } else if (L < 0.64) {
        for (int i = 0; i < 3; ++i) {
          const float want = std::max(s[i], 0.00001f);
          ASSERT_NEAR(o[i], want, 2e-7f * std::max(1.0f, std::fabs(s[i]))) << x << "," << y << " " << i;
        }
      }
      ASSERT_EQ(o[3], s[3]);
    }
  EXPECT_GT(bloomed, 1000);
}

TEST(BeamEngine, HostileInputsGiveFiniteNonNegativeChannels) {
  const float bad[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 1e-42f, -0.0f};
  const Settings settings[] = {{}, {{"beamIntensity", 1}, {"pressure", 0.5}, {"spectralBloom", 1}, {"bloomTemp", 1}}};
  for (const Settings& s : settings)
    for (float v : bad) {
      const std::vector<float> o = engine(record(s, 1, 1), 0, 0, v, 0.5f, 0.25f, 0.5f);
      for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(o[i]) && o[i] >= 0.0f) << v << " channel " << i << " " << o[i];
      EXPECT_EQ(o[3], 0.5f);
    }
}

// ---- HUD -------------------------------------------------------------------------

// Columns and rows where the HUD changes a flat grey frame, relative to the output's
// origin (rows counted upward from the bottom row).
struct HudSpans {
  std::vector<std::pair<int, int>> columns;  // runs of changed columns
  int y1 = 0, y2 = -1;
};
HudSpans hudSpans(OfxRectI bounds, const Settings& extra = {}, Backend backend = Backend::CPU) {
  const ktest::HudRenders m = ktest::hudRenders(harness(), "hudOnOff", bounds, extra, backend);
  HudSpans s;
  const ktest::Box box = m.box();
  if (box.empty()) return s;
  s.y1 = box.y1;
  s.y2 = box.y2;
  const int w = bounds.x2 - bounds.x1;
  for (int x = 0; x < w; ++x) {
    bool changed = false;
    for (int y = box.y1; y <= box.y2 && !changed; ++y)
      for (int i = 0; i < 3; ++i) changed = changed || m.on.at(bounds.x1 + x, bounds.y1 + y)[i] != 0.5f;
    if (!changed) continue;
    if (!s.columns.empty() && s.columns.back().second == x - 1)
      s.columns.back().second = x;
    else
      s.columns.push_back({x, x});
  }
  return s;
}

TEST(BeamHud, GeometryAtTheThresholdWidthsAndScales) {
  using Spans = std::vector<std::pair<int, int>>;
  EXPECT_TRUE(hudSpans({0, 0, 800, 300}).columns.empty());
  // 801 wide: b_sc 0.4171875, margin 25, panels 91 x 62, gap 12.
  HudSpans s = hudSpans({0, 0, 801, 300});
  EXPECT_EQ(s.columns, (Spans{{582, 673}, {685, 776}}));
  EXPECT_EQ(s.y1, 24);
  EXPECT_EQ(s.y2, 86);
  // 1920, scale 1: columns 1390..1610 and 1640..1860, rows 59..209.
  s = hudSpans({0, 0, 1920, 1080});
  EXPECT_EQ(s.columns, (Spans{{1390, 1610}, {1640, 1860}}));
  EXPECT_EQ(s.y1, 59);
  EXPECT_EQ(s.y2, 209);
  // Scale 1.5: panels 330 x 225 and a gap of 45, the margin stays 60.
  s = hudSpans({0, 0, 1920, 1080}, {{"hudSize", 1.5}});
  EXPECT_EQ(s.columns, (Spans{{1155, 1485}, {1530, 1860}}));
  EXPECT_EQ(s.y1, 59);
  EXPECT_EQ(s.y2, 284);
  // Scale 0.5 at 3840: b_sc 2, margin 120, panels 220 x 150, gap 30.
  s = hudSpans({0, 0, 3840, 2160}, {{"hudSize", 0.5}});
  EXPECT_EQ(s.columns, (Spans{{3250, 3470}, {3500, 3720}}));
  EXPECT_EQ(s.y1, 119);
  EXPECT_EQ(s.y2, 269);
  // The GPU draws the same panels, also when the bounds do not start at zero.
  s = hudSpans({-300, 200, 1620, 1280}, {}, Backend::OpenCL);
  EXPECT_EQ(s.columns, (Spans{{1390, 1610}, {1640, 1860}}));
  EXPECT_EQ(s.y1, 59);
}

// The CPU row loops draw the HUD only inside the box the frame declares: every pixel
// outside it must render the same with the HUD compiled away, also at sizes a host
// sends outside their range.
TEST(BeamHud, BoxCoversEveryHudPixel) {
  const int W = 1300, H = 400;
  const double sizes[] = {1, 0.5, 1.5, 0.01, 3, -1, NAN, INFINITY, 1e30};
  for (double size : sizes) {
    const KestraneBeamParams p = record({{"hudOnOff", 1}, {"hudSize", size}, {"beamIntensity", 0.7}}, W, H);
    EXPECT_EQ(ktest::changedOutsideHudBox<BeamFrame>(p, W, H, beam_frame, beam_pixel), 0) << "hudSize " << size;
  }
}

TEST(BeamHud, PanelColours) {
  // 1920 x 1080, scale 1: panel rows p_Y 870..1020, so ny = 0.5 at row y 134 and
  // ny = 0 at row 59; panel 1 from column 1390, panel 2 from 1640, both 220 wide.
  const std::vector<float> white{1, 1, 1, 0.5f};
  auto at = [](const Settings& s, int x, int y, float v) {
    Settings t = s;
    t.push_back({"hudOnOff", 1});
    return engine(record(t, 1920, 1080), x, y, v, v, v, 0.5f);
  };
  // Intensity 0 draws the curve on the diagonal: white covers the grey line.
  EXPECT_EQ(at({}, 1500, 134, 0.25f), white);
  // Intensity 1 with ratio 0.5: the curve nx^0.5 passes ny 0.5 at nx 0.25 (column
  // 1445); at nx 0.5 only the diagonal remains.
  const Settings full{{"beamIntensity", 1}};
  EXPECT_EQ(at(full, 1445, 134, 0.25f), white);
  EXPECT_EQ(at(full, 1500, 134, 0.25f), (std::vector<float>{0.2f, 0.2f, 0.2f, 0.5f}));
  // Panel 2: the threshold gate quintic(0, 1, nx) passes 0.5 at nx 0.5 (column 1750).
  EXPECT_EQ(at({}, 1750, 134, 0.25f), (std::vector<float>{0.8f, 0.8f, 0.8f, 0.5f}));
  // The bloom gate is 0 at nx 0.5: its line runs along ny 0.
  EXPECT_EQ(at({}, 1750, 59, 0.25f), (std::vector<float>{0.4f, 0.4f, 0.4f, 0.5f}));
  // Marker at the pixel's own luma: grey 0.25 at nx 0.25 (column 1695), ny 0.8 (row 179).
  EXPECT_EQ(at({}, 1695, 179, 0.25f), (std::vector<float>{0.3f, 0.3f, 0.3f, 0.5f}));
  // Elsewhere the result dimmed to 0.4, not floored: -0.5 at mix 0.5 gives
  // -0.5 + (0.00001 + 0.5) x 0.5 = -0.249995, dimmed -0.099998.
  EXPECT_NEAR(at({}, 1720, 179, 0.25f)[0], 0.1f, 1e-7f);
  const std::vector<float> neg = at({{"mix", 0.5}, {"spectralBloom", 0}}, 1720, 179, -0.5f);
  EXPECT_NEAR(neg[0], -0.099998f, 1e-7f);
  // Between the panels (the gap) and above them the pixel takes the normal write.
  const std::vector<float> gap = at({}, 1625, 134, -0.5f);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(gap[i], 0.00001f, 1e-7f) << i;
  EXPECT_EQ(at({}, 1500, 210, 0.25f), (std::vector<float>{0.25f, 0.25f, 0.25f, 0.5f}));
}

// ---- Back-ends ------------------------------------------------------------------------

TEST(BeamBackends, CpuOpenCLAndCudaAgreeOnTheChart) {
  const khost::Image chart = khost::makeChart(1100, 620);
  const Settings cases[] = {
      {},
      {{"beamIntensity", 1}, {"expansionRatio", 0.1}, {"pressure", 0.5}, {"spectralBloom", 1}, {"bloomTemp", 1}},
      {{"beamIntensity", 0.7}, {"beamThreshold", 0.2}, {"thresholdSoft", 0.25}, {"spectralBloom", 0.6},
       {"bloomTemp", -0.8}, {"bloomThreshold", 0.5}, {"mix", 0.6}, {"hudSize", 1.5}},
      {{"beamIntensity", 0.4}, {"expansionRatio", 0.8}, {"pressure", 0.3}, {"thresholdSoft", 1},
       {"bloomTemp", 0.3}, {"hudSize", 0.5}},
  };
  ktest::expectBackendsAgreeHudOffAndOn(harness(), chart, cases, "hudOnOff",
                                       [&](const Settings& s) { return record(s, chart.width(), chart.height()); },
                                       kParityTol);
}

TEST(BeamBackends, ABrokenProgramIsReportedUnderTheEffectsName) {
  ktest::expectBrokenProgramReported("Beam", "Beam");
}

TEST(BeamBackends, CudaLaunchCoversTheImageAndNoMore) {
  const KestraneBeamParams p = record({{"beamIntensity", 1}}, 17, 3);
  ktest::expectCudaLaunchCoversTheImage(&p);
}

TEST(BeamBundle, ExportsOnlyTheEntryPointsAndCarriesTheCudaKernel) {
  ktest::expectBundleContents(harness().bundle(), "KestraneBeamKernelBuffers", "KestraneBeamKernelFunc");
}

}  // namespace
