// The checks the reliability tests and fuzz targets rely on must themselves catch
// what they are for: a check that passes everything would hide every fault.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "probe.h"

namespace {

// Each case pairs captured text with the first line that must be flagged; the Tone case shows a
// build log, blank line included, accepted because its diagnostic follows.
TEST(ReliabilityProbe, StandardErrorHoldsOnlyTheOpenCLDiagnostics) {
  struct Case {
    const char* text;
    const char* unexpected;  // first offending line, "" when clean
  } cases[] = {
      {"", ""},
      {"OpenCL Punch: Unable to build program [-11]\n", ""},
      {"OpenCL DensityGlobal: Unable to set kernel arguments [-48]\n", ""},
      {"OpenCL Tone build log:\nerror: deliberately broken program\n\n1 error generated.\n"
       "OpenCL Tone: Unable to build program [-11]\n",
       ""},
      {"warning: something else\n", "warning: something else"},
      {"OpenCL Punch: Unable to build program\n", "OpenCL Punch: Unable to build program"},
      {"OpenCL Punch: Unable to build program [x1]\n", "OpenCL Punch: Unable to build program [x1]"},
      {"OpenCL Two Words: step [1]\n", "OpenCL Two Words: step [1]"},
      {"OpenCL Punch build log:\nlog text\n", "(a build log without its diagnostic line)"},
      {"OpenCL Punch: Unable to create kernel [-46]\nprocessing via CPU\n", "processing via CPU"},
      {"\n", "(an empty line)"},
  };
  // The input text is printed on failure so the offending case shows.
  for (const Case& c : cases) EXPECT_EQ(kprobe::unexpectedStderr(c.text), c.unexpected) << c.text;
}

TEST(ReliabilityProbe, RenderChecksCatchEveryBrokenInvariant) {
  // S is the sentinel; with 3x2 bounds and the window {0,0,2,2}, column x=2 lies outside the
  // window and must keep S.
  const float S = -7.0f;
  const OfxRectI bounds{0, 0, 3, 2};
  khost::Image source(bounds);
  // Green at exactly 1e30 is not hostile (the test is above 1e30), so every pixel still demands
  // finite output colour.
  source.fill(0.5f, 1e30f, -0.25f, 0.75f);
  auto good = [&] {
    khost::Image out(bounds);
    out.fill(S, S, S, S);
    // Fills the whole window with finite colour and the source alpha 0.75 and leaves column 2 at
    // S: the one output that must pass.
    for (int x = 0; x < 2; ++x) {  // window {0,0,2,2}: source alpha, finite colour
      float* p = out.at(x, 0);
      p[0] = p[1] = p[2] = 0.1f;
      p[3] = 0.75f;
      p = out.at(x, 1);
      p[0] = p[1] = p[2] = 0.1f;
      p[3] = 0.75f;
    }
    return out;
  };
  const OfxRectI window{0, 0, 2, 2};
  // If the clean output failed, every spoilt case below would fail for the wrong reason.
  ASSERT_EQ(kprobe::checkCpuRender(&source, good(), S, window, kOfxStatOK, true), "");

  struct Case {
    const char* what;
    void (*spoil)(khost::Image& out, khost::Image& src);
    OfxStatus status;
  } cases[] = {
      {"failed status", [](khost::Image&, khost::Image&) {}, kOfxStatFailed},
      {"alpha changed", [](khost::Image& o, khost::Image&) { o.at(1, 1)[3] = 0.5f; }, kOfxStatOK},
      {"written outside the window", [](khost::Image& o, khost::Image&) { o.at(2, 0)[0] = 0.0f; }, kOfxStatOK},
      {"window pixel left unwritten", [](khost::Image& o, khost::Image&) { o.at(0, 1)[3] = -7.0f; }, kOfxStatOK},
      {"NaN from a finite pixel", [](khost::Image& o, khost::Image&) { o.at(0, 0)[1] = NAN; }, kOfxStatOK},
      {"colour where no source pixel is",
       [](khost::Image&, khost::Image& s) { s.bounds = OfxRectI{1, 0, 4, 2}; }, kOfxStatOK},
  };
  for (const Case& c : cases) {
    khost::Image out = good(), src = source;
    c.spoil(out, src);
    EXPECT_NE(kprobe::checkCpuRender(&src, out, S, window, c.status, true), "") << c.what;
  }

  // A hostile source pixel may give anything but must keep its alpha; NaN alpha matches NaN.
  khost::Image hostile = source, out = good();
  hostile.at(0, 0)[0] = INFINITY;
  hostile.at(0, 0)[3] = NAN;
  out.at(0, 0)[0] = NAN;
  out.at(0, 0)[3] = NAN;
  EXPECT_EQ(kprobe::checkCpuRender(&hostile, out, S, window, kOfxStatOK, true), "");
  // good() has written the window, so it cannot count as untouched.
  EXPECT_NE(kprobe::checkUntouched(good(), S), "");
  khost::Image untouched(bounds);
  untouched.fill(S, S, S, S);
  EXPECT_EQ(kprobe::checkUntouched(untouched, S), "");
}

TEST(ReliabilityProbe, ImageCountersCatchUnreleasedDoubleReleasedAndLeakedImages) {
  khost::HostStats before, after;
  // Two fetched and two released pass; each bad copy then changes one counter: one image
  // unreleased, one bad release, one leak.
  after.lastRenderFetched = after.lastRenderReleased = 2;
  EXPECT_EQ(kprobe::checkImages(before, after), "");
  for (int k = 0; k < 3; ++k) {
    khost::HostStats bad = after;
    if (k == 0) bad.lastRenderReleased = 1;
    if (k == 1) bad.releaseErrors = 1;
    if (k == 2) bad.imagesLeaked = 1;
    EXPECT_NE(kprobe::checkImages(before, bad), "") << k;
  }
}

// For the choice, three options give the range 0..2; NaN counts as outside because both
// comparisons are false.
TEST(ReliabilityProbe, OutOfRangeValuesLieOutsideTheRange) {
  kprobe::ParamInfo d{"d", kprobe::ParamInfo::Kind::Double, 0.5, 0, 1, 0};
  kprobe::ParamInfo c{"c", kprobe::ParamInfo::Kind::Choice, 1, 0, 2, 3};
  kprobe::ParamInfo b{"b", kprobe::ParamInfo::Kind::Boolean, 1, 0, 1, 0};
  for (const kprobe::ParamInfo& p : {d, c, b}) {
    ASSERT_FALSE(kprobe::outOfRange(p).empty()) << p.name;
    for (double v : kprobe::outOfRange(p)) EXPECT_FALSE(v >= p.min && v <= p.max) << p.name << " " << v;
  }
}

}  // namespace
