// Every built effect against a table of bad inputs: hostile pixels, parameters
// outside their range, odd sizes and bounds, windows and sources that do not fit,
// missing images and back-ends that cannot run. Whatever comes in, a render must
// not crash, must pass the source alpha through (transparent black where there is
// no source pixel), must keep finite pixels finite under in-range parameters, must
// fail exactly when it did not do the work (leaving the output alone), must release
// every image it fetched and must print nothing but the OpenCL diagnostics.
//
// The effects come from the build (KESTRANE_EFFECTS) and their pages from the host,
// so a new effect is covered as soon as it is built.
#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Fixture.h"
#include "probe.h"
#include "reliability.h"

using kprobe::ParamInfo;
using kreliability::Subject;

namespace {

const float kSentinel = -7.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

using Values = std::vector<double>;  // one per page entry, in page order
using B = khost::RenderRequest::Backend;

// Colour values of the hostile table: ordinary, negative, huge, tiny and not numbers.
const float kChannelValues[] = {0.0f, 0.18f, 1.0f,   4.0f,  -0.2f, -1.0f,          kNaN,
                                kInf, -kInf, 1e30f,  -1e30f, 1e-40f, -1e-40f, FLT_TRUE_MIN};
const float kAlphaValues[] = {1.0f, 0.0f, 0.5f, kNaN, kInf, -1.0f, 1e30f, 1e-40f, 0.25f};

// Every combination of the colour values, with every alpha, spread over the image
// by pixel index (so the same pixel lands in the HUD corner of wide images too).
khost::Image hostileImage(OfxRectI bounds) {
  khost::Image img(bounds);
  const size_t n = sizeof kChannelValues / sizeof kChannelValues[0];
  const size_t na = sizeof kAlphaValues / sizeof kAlphaValues[0];
  for (size_t i = 0; i * 4 < img.pixels.size(); ++i) {
    float* p = &img.pixels[i * 4];
    p[0] = kChannelValues[i % n];
    p[1] = kChannelValues[(i / n) % n];
    p[2] = kChannelValues[(i / (n * n)) % n];
    p[3] = kAlphaValues[(i / 7) % na];
  }
  return img;
}

khost::Image sentinelImage(OfxRectI bounds) {
  khost::Image img(bounds);
  img.fill(kSentinel, kSentinel, kSentinel, kSentinel);
  return img;
}

OfxRectI rect(int x, int y, int w, int h) { return OfxRectI{x, y, x + w, y + h}; }

std::string describe(const std::vector<ParamInfo>& page, const Values& v) {
  std::ostringstream s;
  for (size_t i = 0; i < page.size(); ++i) s << (i ? ", " : "") << page[i].name << "=" << v[i];
  return s.str();
}

const char* backendName(B b) {
  switch (b) {
    case B::CPU: return "CPU";
    case B::OpenCL: return "OpenCL";
    case B::CUDA: return "CUDA";
    case B::Metal: return "Metal";
  }
  return "?";
}

class Reliability : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    subject_ = &kreliability::subject(GetParam());
    ASSERT_TRUE(capture_.start());
  }
  void TearDown() override {
    const std::string err = capture_.stop();
    EXPECT_EQ(kprobe::unexpectedStderr(err), "") << "standard error:\n" << err;
  }

  Subject& s() { return *subject_; }
  const std::vector<ParamInfo>& page() { return s().page; }

  Values defaults() {
    Values v;
    for (const ParamInfo& p : page()) v.push_back(p.def);
    return v;
  }
  // The defaults, then random in-range draws seeded by the effect's name.
  std::vector<Values> inRangeDraws(int draws) {
    std::vector<Values> out{defaults()};
    std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>()(GetParam())));
    for (int d = 0; d < draws; ++d) {
      Values v;
      for (const ParamInfo& p : page()) v.push_back(kprobe::inRange(p, rng));
      out.push_back(v);
    }
    return out;
  }

  std::unique_ptr<khost::Instance> instance(const Values& values) {
    std::unique_ptr<khost::Instance> inst = s().harness->instance();
    for (size_t i = 0; i < page().size(); ++i)
      EXPECT_EQ(kprobe::setValue(*inst, page()[i], values[i]), kOfxStatOK) << page()[i].name;
    return inst;
  }

  // One render of `source` (may be null) into a sentinel-filled output; checks the
  // image counters. The output is left in *out.
  OfxStatus render(const Values& values, const khost::Image* source, OfxRectI outBounds, B backend,
                   khost::Image* out, OfxRectI window = OfxRectI{0, 0, 0, 0},
                   void (*tweak)(khost::RenderRequest&) = nullptr) {
    std::unique_ptr<khost::Instance> inst = instance(values);
    khost::Image src = source ? *source : khost::Image();
    *out = sentinelImage(outBounds);
    khost::RenderRequest req;
    req.source = source ? &src : nullptr;
    req.output = out;
    req.window = window;
    req.backend = backend;
    if (tweak) tweak(req);
    const khost::HostStats before = s().harness->host().stats();
    const OfxStatus st = inst->render(req);
    EXPECT_EQ(kprobe::checkImages(before, s().harness->host().stats()), "") << backendName(backend);
    return st;
  }

  // A render that must succeed on the CPU or a GPU back-end: alpha passed through,
  // finite kept finite (when asked), nothing outside the window (CPU) written.
  void expectGoodRender(const Values& values, const khost::Image& source, B backend, bool checkFinite,
                        const std::string& what) {
    khost::Image out;
    const OfxStatus st = render(values, &source, source.bounds, backend, &out);
    // A GPU render writes the whole image, the CPU the window, which is the whole image here.
    EXPECT_EQ(kprobe::checkCpuRender(&source, out, kSentinel, source.bounds, st, checkFinite), "")
        << what << " on " << backendName(backend) << " with " << describe(page(), values);
  }

  // A render that cannot be done: a failed status and the output as it was.
  void expectFailedRender(const Values& values, const khost::Image* source, OfxRectI outBounds, B backend,
                          const std::string& what, void (*tweak)(khost::RenderRequest&) = nullptr) {
    khost::Image out;
    const OfxStatus st = render(values, source, outBounds, backend, &out, OfxRectI{0, 0, 0, 0}, tweak);
    EXPECT_FALSE(khost::succeeded(st)) << what << " on " << backendName(backend) << ": " << khost::statusName(st);
    EXPECT_EQ(kprobe::checkUntouched(out, kSentinel), "") << what << " on " << backendName(backend);
  }

 private:
  Subject* subject_ = nullptr;
  khost::StderrCapture capture_;
};

// ---- Pixels -------------------------------------------------------------------------

TEST_P(Reliability, HostilePixelsKeepTheirAlphaAndFinitePixelsStayFinite) {
  // 1001 wide: the HUD of every effect is drawn, over hostile pixels too.
  const khost::Image source = hostileImage(rect(0, 0, 1001, 121));
  for (const Values& v : inRangeDraws(4))
    for (B backend : {B::CPU, B::OpenCL}) expectGoodRender(v, source, backend, true, "hostile pixels");
}

TEST_P(Reliability, OneByOneAndOddSizes) {
  const int sizes[][2] = {{1, 1}, {2, 1}, {1, 2}, {7, 5}, {17, 16}, {1000, 3}, {3, 1000}, {801, 1}, {1921, 2}};
  for (const auto& wh : sizes) {
    const khost::Image source = hostileImage(rect(0, 0, wh[0], wh[1]));
    for (const Values& v : inRangeDraws(1))
      for (B backend : {B::CPU, B::OpenCL})
        expectGoodRender(v, source, backend, true, std::to_string(wh[0]) + "x" + std::to_string(wh[1]));
  }
}

// ---- Parameters ---------------------------------------------------------------------------

TEST_P(Reliability, ParametersOutsideTheirRangeNeitherCrashNorTouchAlpha) {
  // Wide enough for every HUD, whose lower rows these 41 hold.
  const khost::Image source = hostileImage(rect(0, 0, 1001, 41));
  // One parameter at a time, the others at their defaults.
  for (size_t i = 0; i < page().size(); ++i)
    for (double bad : kprobe::outOfRange(page()[i])) {
      Values v = defaults();
      v[i] = bad;
      for (B backend : {B::CPU, B::OpenCL}) expectGoodRender(v, source, backend, false, "out of range");
    }
  // All of them at once, each in or out of its range at random.
  std::mt19937 rng(99);
  for (int draw = 0; draw < 6; ++draw) {
    Values v;
    for (const ParamInfo& p : page()) {
      const std::vector<double> bad = kprobe::outOfRange(p);
      v.push_back(rng() % 2 ? kprobe::inRange(p, rng) : bad[rng() % bad.size()]);
    }
    for (B backend : {B::CPU, B::OpenCL}) expectGoodRender(v, source, backend, false, "mixed out of range");
  }
}

// ---- CPU paths -----------------------------------------------------------------------------------

// The vector row loops render the HUD only inside the box each engine declares, and
// each engine or mode choice through its own loop: every path the processor runs must
// give the scalar transform's pixels, HUD included.
class CpuPaths : public Reliability {
 protected:
  // The defaults with the HUD switched on; the HUD's size parameters, if any.
  Values hudOn(std::vector<size_t>* sizeParams) {
    Values v = defaults();
    for (size_t i = 0; i < page().size(); ++i) {
      std::string lower = page()[i].name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower.find("hud") == std::string::npos) continue;
      if (page()[i].kind == ParamInfo::Kind::Boolean) v[i] = 1;
      if (page()[i].kind == ParamInfo::Kind::Double) sizeParams->push_back(i);
    }
    return v;
  }

  void expectEveryPathAsScalar(const Values& v, const khost::Image& chart) {
    khost::Image scalar;
    {
      ktest::CpuPathScope path("scalar");
      ASSERT_EQ(render(v, &chart, chart.bounds, B::CPU, &scalar), kOfxStatOK);
    }
    for (const std::string& name : ktest::runnableCpuPaths()) {
      ktest::CpuPathScope path(name);
      khost::Image out;
      ASSERT_EQ(render(v, &chart, chart.bounds, B::CPU, &out), kOfxStatOK);
      // Vector math differs from the scalar library in the last bits; a HUD line
      // edge may move by a pixel where the curve passes a threshold.
      const ktest::Difference d = ktest::compare(scalar, out, 2e-5);
      EXPECT_LE(d.count, 24) << name << " at " << chart.width() << "x" << chart.height() << " with "
                             << describe(page(), v) << ": largest difference " << d.maxAbs << " at " << d.x << ","
                             << d.y;
    }
  }
};

// At the HUD's threshold width and at full HD, at the default HUD size and the largest.
TEST_P(CpuPaths, EveryCpuPathRendersAsTheScalarTransform) {
  std::vector<size_t> sizeParams;
  const Values on = hudOn(&sizeParams);
  Values large = on;
  for (size_t i : sizeParams) large[i] = page()[i].max;
  for (const auto& wh : {std::pair<int, int>{801, 451}, {1920, 1080}}) {
    const khost::Image chart = khost::makeChart(wh.first, wh.second);
    for (const Values& v : {on, large}) expectEveryPathAsScalar(v, chart);
  }
}

// A host that ignores a HUD size's range (an old project, a careless script) must not
// leave HUD pixels outside the box the vector loops trust.
TEST_P(CpuPaths, EveryCpuPathDrawsTheHudOfAnySizeAsTheScalarTransform) {
  std::vector<size_t> sizeParams;
  const Values on = hudOn(&sizeParams);
  const double sizes[] = {-0.5, 40, 1e15, 1e30, -1e30, kNaN, kInf, -kInf};
  for (int width : {801, 1203}) {
    const khost::Image chart = khost::makeChart(width, 330);
    for (size_t i : sizeParams)
      for (double size : sizes) {
        Values v = on;
        v[i] = size;
        expectEveryPathAsScalar(v, chart);
      }
  }
}

// ---- Windows, bounds and sources ----------------------------------------------------------------

TEST_P(Reliability, WindowsNotInsideTheOutputWriteNothing) {
  // Nothing is rendered for a window that is empty or not inside the output (the
  // host broke its side of the render); the render itself does not fail.
  const OfxRectI bounds = rect(-20, 10, 64, 32);
  const khost::Image source = hostileImage(bounds);
  const OfxRectI windows[] = {
      {44, 10, 60, 42},          // beside, right
      {-40, 10, -20, 42},        // beside, left
      {-20, 42, 44, 50},         // above
      {-20, 0, 44, 10},          // below
      {500, 500, 520, 520},      // far away
      {0, 20, 0, 30},            // empty
      {10, 30, 0, 20},           // inverted
      {30, 30, 50, 50},          // overlapping a corner
      {-30, 0, 60, 50},          // around the whole output
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
  };
  for (const OfxRectI& w : windows)
    for (B backend : {B::CPU, B::OpenCL}) {
      khost::Image out;
      const OfxStatus st = render(defaults(), &source, bounds, backend, &out, w);
      EXPECT_EQ(st, kOfxStatOK) << backendName(backend) << " window " << w.x1 << "," << w.y1 << "," << w.x2 << ","
                                << w.y2;
      EXPECT_EQ(kprobe::checkUntouched(out, kSentinel), "")
          << backendName(backend) << " window " << w.x1 << "," << w.y1 << "," << w.x2 << "," << w.y2;
    }
}

TEST_P(Reliability, SubWindowsWriteOnlyThemselvesOnTheCpu) {
  const OfxRectI bounds = rect(-20, 10, 64, 32);
  const khost::Image source = hostileImage(bounds);
  for (const OfxRectI& w : {OfxRectI{-20, 10, -19, 11}, OfxRectI{43, 41, 44, 42}, OfxRectI{0, 15, 31, 16},
                            OfxRectI{-5, 12, 2, 40}})
    for (const Values& v : inRangeDraws(1)) {
      khost::Image out;
      const OfxStatus st = render(v, &source, bounds, B::CPU, &out, w);
      EXPECT_EQ(kprobe::checkCpuRender(&source, out, kSentinel, w, st, true), "")
          << "window " << w.x1 << "," << w.y1 << "," << w.x2 << "," << w.y2;
    }
}

TEST_P(Reliability, BoundsAwayFromTheOriginRenderTheSamePixels) {
  // The engines see coordinates relative to the output's origin: moving both images
  // moves the result (HUD included) and changes nothing else.
  const int w = 1001, h = 121;
  const khost::Image atZero = hostileImage(rect(0, 0, w, h));
  for (B backend : {B::CPU, B::OpenCL}) {
    khost::Image reference;
    ASSERT_EQ(render(defaults(), &atZero, atZero.bounds, backend, &reference), kOfxStatOK);
    for (const auto& origin : {std::pair<int, int>{-37, -11}, {211, 5}, {-100000, 300}, {1, -1}}) {
      khost::Image moved = atZero;
      moved.bounds = rect(origin.first, origin.second, w, h);
      khost::Image out;
      const OfxStatus st = render(defaults(), &moved, moved.bounds, backend, &out);
      EXPECT_EQ(kprobe::checkCpuRender(&moved, out, kSentinel, moved.bounds, st, true), "");
      EXPECT_EQ(ktest::compare(out, reference).maxAbs, 0.0)
          << backendName(backend) << " origin " << origin.first << "," << origin.second;
    }
  }
}

TEST_P(Reliability, SourcesThatDoNotCoverTheOutput) {
  const OfxRectI bounds = rect(0, 0, 40, 20);
  const OfxRectI sources[] = {
      {10, 5, 30, 15},      // smaller, inside
      {-10, -5, 25, 12},    // over a corner
      {30, 0, 60, 20},      // half outside on the right
      {100, 100, 110, 110}, // nowhere near
      {-5, -5, 45, 25},     // larger on every side
      {0, 0, 40, 19},       // one row short
  };
  for (const OfxRectI& sb : sources) {
    const khost::Image source = hostileImage(sb);
    const std::string what = "source " + std::to_string(sb.x1) + "," + std::to_string(sb.y1) + "," +
                             std::to_string(sb.x2) + "," + std::to_string(sb.y2);
    // The CPU renders what exists and writes transparent black elsewhere.
    for (const Values& v : inRangeDraws(1)) {
      khost::Image out;
      const OfxStatus st = render(v, &source, bounds, B::CPU, &out);
      EXPECT_EQ(kprobe::checkCpuRender(&source, out, kSentinel, bounds, st, true), "") << what;
    }
    // The GPU kernels index both images alike: they refuse.
    for (B backend : {B::OpenCL, B::CUDA}) expectFailedRender(defaults(), &source, bounds, backend, what);
  }
}

// ---- Missing images, hosts and back-ends ------------------------------------------------------

TEST_P(Reliability, MissingImages) {
  const OfxRectI bounds = rect(3, -2, 33, 17);
  // No source: transparent black on the CPU; the GPU paths have nothing to read.
  khost::Image out;
  const OfxStatus st = render(defaults(), nullptr, bounds, B::CPU, &out);
  EXPECT_EQ(kprobe::checkCpuRender(nullptr, out, kSentinel, bounds, st, true), "");
  for (B backend : {B::OpenCL, B::CUDA}) expectFailedRender(defaults(), nullptr, bounds, backend, "no source");

  // No output: nothing can be done, and the source is released.
  const khost::Image source = hostileImage(bounds);
  for (B backend : {B::CPU, B::OpenCL, B::CUDA}) {
    std::unique_ptr<khost::Instance> inst = instance(defaults());
    khost::Image src = source;
    khost::RenderRequest req;
    req.source = &src;
    req.window = bounds;
    req.backend = backend;
    const khost::HostStats before = s().harness->host().stats();
    EXPECT_FALSE(khost::succeeded(inst->render(req))) << backendName(backend);
    EXPECT_EQ(kprobe::checkImages(before, s().harness->host().stats()), "") << backendName(backend);
  }
}

TEST_P(Reliability, AHostWithoutOptionalSuitesOrGpuPropertiesGetsTheSamePixels) {
  const khost::Image source = hostileImage(rect(0, 0, 1001, 121));
  khost::Image expected;
  ASSERT_EQ(render(defaults(), &source, source.bounds, B::CPU, &expected), kOfxStatOK);

  khost::HostOptions bare;
  bare.gpuRenderProperties = false;
  bare.optionalSuites = false;
  bare.messageSuiteV2 = false;
  bare.printMessages = false;
  ktest::EffectHarness h(GetParam(), bare);
  std::unique_ptr<khost::Instance> inst = h.instance();
  khost::Image src = source;
  khost::Image out = sentinelImage(source.bounds);
  khost::RenderRequest req;
  req.source = &src;
  req.output = &out;
  const OfxStatus st = inst->render(req);
  EXPECT_EQ(kprobe::checkCpuRender(&source, out, kSentinel, source.bounds, st, true), "");
  EXPECT_EQ(ktest::compare(out, expected).maxAbs, 0.0);
  const khost::HostStats stats = h.host().stats();
  EXPECT_EQ(stats.lastRenderFetched, stats.lastRenderReleased);
  EXPECT_EQ(stats.releaseErrors, 0);
  EXPECT_EQ(stats.imagesLeaked, 0);
}

TEST_P(Reliability, OpenCLWithoutAQueueOrBuffersFailsAndTheNextRenderWorks) {
  const khost::Image source = hostileImage(rect(0, 0, 37, 23));
  expectFailedRender(defaults(), &source, source.bounds, B::OpenCL, "null queue",
                     [](khost::RenderRequest& r) { r.nullQueue = true; });
  expectFailedRender(defaults(), &source, source.bounds, B::OpenCL, "null buffers",
                     [](khost::RenderRequest& r) { r.nullBuffers = true; });
  expectGoodRender(defaults(), source, B::OpenCL, true, "after the failures");
  expectGoodRender(defaults(), source, B::CPU, true, "after the failures");
}

TEST_P(Reliability, CudaWithoutADriverFailsAndTheProcessStaysHealthy) {
  const khost::Image source = hostileImage(rect(0, 0, 37, 23));
  for (int attempt = 0; attempt < 2; ++attempt)
    expectFailedRender(defaults(), &source, source.bounds, B::CUDA, "no CUDA driver");
  expectGoodRender(defaults(), source, B::CPU, true, "after CUDA failed");
  expectGoodRender(defaults(), source, B::OpenCL, true, "after CUDA failed");
}

// ---- Unloading ------------------------------------------------------------------------------------

// A host may unload its plug-ins from its own exit handlers, after the bundles'
// static objects are destroyed (they were made later, so they go first): the
// entry points must still be safe to call then.
TEST(ReliabilityExit, BundlesUnloadedAfterTheirStaticsAreGoneDoNotCrash) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static std::vector<ktest::EffectHarness*> late;
        std::atexit([] {
          for (ktest::EffectHarness* h : late) delete h;  // sends the unload action
        });
        for (const std::string& effect : kreliability::builtEffects()) {
          late.push_back(new ktest::EffectHarness(effect));
          if (late.back()->effect().plugin() == nullptr) std::_Exit(3);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

std::string testName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(EveryEffect, Reliability, ::testing::ValuesIn(kreliability::builtEffects()), testName);
INSTANTIATE_TEST_SUITE_P(EveryEffect, CpuPaths, ::testing::ValuesIn(kreliability::builtEffects()), testName);

}  // namespace
