// Shared test fixtures: drive a real bundle through the stand-in host, check its
// page against a table, compare images, run the emulated CUDA kernel.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kestrane_host/Host.h"

namespace ktest {

// Path of a built bundle: "Punch" -> <build>/bundles/KestranePunch.ofx.bundle.
std::string bundlePath(const std::string& bundleName);

// Parameter values by identifier; choices and booleans are given as numbers too.
using Settings = std::vector<std::pair<std::string, double>>;

enum class Backend { CPU, OpenCL, CUDA };

struct RenderResult {
  OfxStatus status = kOfxStatOK;
  khost::Image output;
};

// One bundle loaded into its own stand-in host, described in the Filter context.
class EffectHarness {
 public:
  explicit EffectHarness(const std::string& bundleName, khost::HostOptions options = khost::HostOptions());
  khost::Host& host() { return *host_; }
  khost::Effect& effect() { return *effect_; }
  khost::Bundle& bundle() { return *bundle_; }

  // A fresh instance with the settings applied (failing the test on unknown names).
  std::unique_ptr<khost::Instance> instance(const Settings& settings = {});
  static void apply(khost::Instance& inst, const Settings& settings);

  // Renders the whole source through a fresh instance; the output has the source's bounds.
  RenderResult render(const khost::Image& source, const Settings& settings = {}, Backend backend = Backend::CPU);
  // Is-identity answer of a fresh instance.
  bool isIdentity(const Settings& settings);

 private:
  std::unique_ptr<khost::Host> host_;
  std::shared_ptr<khost::Bundle> bundle_;
  std::unique_ptr<khost::Effect> effect_;
};

// One row of an effect's parameter page as the host must see it.
struct ExpectedParam {
  std::string name;
  std::string type;  // kOfxParamTypeDouble, kOfxParamTypeChoice, kOfxParamTypeBoolean
  std::string label, shortLabel, longLabel;  // empty short/long: same as label
  double def = 0;
  double min = 0, max = 0;  // doubles only
  std::vector<std::string> options;  // choices only
  std::string hint;                   // empty: none set
  double increment = 0.01;            // doubles only
};

// Identity data and the page of the Filter and General contexts against the table.
struct ExpectedIdentity {
  std::string identifierSuffix;  // ".punch"
  unsigned major = 0, minor = 0;
  std::string label;  // all three labels
  std::string description;
};
void expectDescription(EffectHarness& h, const ExpectedIdentity& id, const std::vector<ExpectedParam>& page);

// Largest absolute difference over all channels (NaN counts as infinitely different
// unless both are NaN) and where it is.
struct Difference {
  double maxAbs = 0;
  int x = 0, y = 0, channel = 0;
  long count = 0;  // channels differing by more than the tolerance given to compare
};
Difference compare(const khost::Image& a, const khost::Image& b, double tolerance = 0.0);

// Emulated CUDA launch of the effect's own kernel and launcher, compiled for the host
// (defined in the generated emulation unit of each effect's test executable).
int emulatedCudaRun(void* stream, int width, int height, const void* params, const float* input, float* output);

// Launch grid of the effect's CUDA launcher for an image size.
void emulatedCudaGrid(int width, int height, unsigned* gx, unsigned* gy);

// Runs the emulated kernel over a whole image with the given record.
khost::Image runEmulatedCuda(const khost::Image& source, const void* record);

// Runs a CPU engine over a whole image: fn(x, y, r, g, b, a, out4).
khost::Image runEngine(const khost::Image& source,
                       const std::function<void(int, int, const float*, float*)>& fn);

// A single pixel image.
khost::Image pixel(float r, float g, float b, float a = 1.0f);

// ---- Checks every effect's tests make -------------------------------------------------

// The is-identity answer for each row of settings.
struct IdentityCase {
  Settings settings;
  bool identity;
};
void expectIdentityTable(EffectHarness& h, const std::vector<IdentityCase>& cases);

// A source pixel, settings and the expected output, worked out from the formulas.
struct PixelCase {
  const char* name;
  float in[3];
  Settings settings;
  float out[3];
};
// Renders each case as a one-pixel frame (alpha 0.625, `extra` applied after the
// case's own settings) and checks colour within tol (relative to the value above 1
// when `relative`) and alpha passed through.
void expectPixelTable(EffectHarness& h, const PixelCase* cases, size_t count, double tol, const Settings& extra = {},
                      Backend backend = Backend::CPU, bool relative = false);
template <size_t N>
void expectPixelTable(EffectHarness& h, const PixelCase (&cases)[N], double tol, const Settings& extra = {},
                      Backend backend = Backend::CPU, bool relative = false) {
  expectPixelTable(h, cases, N, tol, extra, backend, relative);
}
// One rendered case: colour within tol, alpha 0.625 passed through.
void expectPixel(const khost::Image& out, const PixelCase& c, double tol, bool relative = false);

// The same table through the emulated CUDA kernel; makeRecord(settings) builds the
// record the effect would for a one-pixel frame.
template <size_t N, class MakeRecord>
void expectPixelTableOnCuda(const PixelCase (&cases)[N], double tol, const Settings& extra, MakeRecord makeRecord) {
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(std::string("CUDA ") + c.name);
    Settings s = c.settings;
    s.insert(s.end(), extra.begin(), extra.end());
    const auto record = makeRecord(s);
    expectPixel(runEmulatedCuda(pixel(c.in[0], c.in[1], c.in[2], 0.625f), &record), c, tol);
  }
}

// The CPU paths this machine runs: "scalar" (the per-pixel transform), "sse2",
// "avx2", "avx512" (the engine's vector row loops).
std::vector<std::string> runnableCpuPaths();

// Asks the bundles' CPU renders for one path while in scope (KESTRANE_CPU_PATH).
class CpuPathScope {
 public:
  explicit CpuPathScope(const std::string& path);
  ~CpuPathScope();
  CpuPathScope(const CpuPathScope&) = delete;
  CpuPathScope& operator=(const CpuPathScope&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

// Every vector CPU path renders the image as the scalar path does: channels differing
// by more than tol at most maxOutliers times (HUD line edges). Returns the largest
// difference.
double expectCpuPathsAgree(EffectHarness& h, const khost::Image& image, const Settings& settings, double tol,
                           long maxOutliers = 0);

// Every CPU path, OpenCL and the emulated CUDA kernel (given the record the effect
// would build) render the same image alike: channels differing by more than tol are allowed only
// `maxOpenCLOutliers` times on OpenCL (HUD line edges) and never on CUDA. Returns the
// largest OpenCL difference.
double expectBackendsAgree(EffectHarness& h, const khost::Image& image, const Settings& settings,
                           const void* record, double tol, long maxOpenCLOutliers = 0);

// The bundle exports exactly the two OFX entry points, carries its OpenCL program
// with the named kernel and, built with CUDA, its device code with the named CUDA
// kernel (looked up by its mangled name).
void expectBundleContents(khost::Bundle& bundle, const std::string& openCLKernel, const std::string& cudaKernel);

// The test-only twin "<bundleName>BrokenCL", whose OpenCL program cannot build: the
// build log and "Unable to build program" under the effect's message name, failed
// renders on every try (without a second build), and CPU renders still work.
void expectBrokenProgramReported(const std::string& bundleName, const std::string& messageName);

// One field of an effect's parameter list, as its X-macro declares it.
struct Field {
  std::string declaration;  // "int engine"
  size_t offset, size;
};
#define KTEST_FIELD(type, field) ktest::Field{#type " " #field, offsetof(KtestRecord, field), sizeof(type)},
// The fields of RECORD that PARAMS declares, in their order.
#define KTEST_FIELDS(PARAMS, RECORD)                      \
  [] {                                                    \
    using KtestRecord = RECORD;                           \
    return std::vector<ktest::Field>{PARAMS(KTEST_FIELD)}; \
  }()
// The record and both kernels' scalar arguments follow the list ("int engine", ...):
// every field four bytes, at consecutive offsets from the record's start.
void expectRecordFields(const std::vector<Field>& fields, const std::vector<std::string>& expected);

// Bounding box of the pixels whose colour differs between two images, relative to
// their origin (rows upward); empty when none.
struct Box {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive
  bool empty() const { return x2 < x1; }
};
Box changedBox(const khost::Image& a, const khost::Image& b);

}  // namespace ktest
