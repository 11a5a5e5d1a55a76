// Shared test fixtures: drive a real bundle through the stand-in host, check its
// page against a table, compare images, run the emulated CUDA kernel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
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

// harness(): the test program's one harness of the named bundle, made on first use.
#define KTEST_HARNESS(bundleName)              \
  ktest::EffectHarness& harness() {            \
    static ktest::EffectHarness h(bundleName); \
    return h;                                  \
  }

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
// A double on the page whose short and long labels are both `bare`.
inline ExpectedParam doubleParam(const char* id, const char* label, const char* bare, double def, double lo,
                                 double hi, const char* hint = "") {
  return ExpectedParam{id, kOfxParamTypeDouble, label, bare, bare, def, lo, hi, {}, hint};
}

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

// One pixel through an engine's transform fn(x, y, r, g, b, a, &p, &oR, &oG, &oB, &oA),
// as an Out (std::array<float, 4> or std::vector<float>).
template <class Out, class Fn, class Params>
Out transformPixel(Fn fn, const Params& p, int x, int y, float r, float g, float b, float a) {
  float o[4];
  fn(x, y, r, g, b, a, &p, &o[0], &o[1], &o[2], &o[3]);
  return Out{o[0], o[1], o[2], o[3]};
}
// The same for a transform that takes the frame size first: fn(W, H, x, y, ...).
template <class Out, class Fn, class Params>
Out transformPixelWH(Fn fn, const Params& p, int W, int H, int x, int y, float r, float g, float b, float a) {
  float o[4];
  fn(W, H, x, y, r, g, b, a, &p, &o[0], &o[1], &o[2], &o[3]);
  return Out{o[0], o[1], o[2], o[3]};
}

// The trinity luma the engines weigh colours by.
inline float trinity(float r, float g, float b) { return 0.236f * r + 0.618f * g + 0.146f * b; }
inline float trinity(const float* c) { return trinity(c[0], c[1], c[2]); }

// A single pixel image.
khost::Image pixel(float r, float g, float b, float a = 1.0f);

// The bundle's CPU render of the image at these settings equals the CPU engine run
// over it (fn as for runEngine) within tol: each value reaches its own record field.
// Returns the render.
khost::Image expectRenderMatchesEngine(EffectHarness& h, const khost::Image& image, const Settings& s,
                                       const std::function<void(int, int, const float*, float*)>& fn,
                                       double tol = 0.0);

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

// Pixels a render changes at settings the identity answer skips: each case's settings
// with `identity` after them are an identity, yet the case renders to its values
// within tol, each farther than tol from its source.
void expectIdentitySkipsChanges(EffectHarness& h, const PixelCase* cases, size_t count, double tol,
                                const Settings& identity);
template <size_t N>
void expectIdentitySkipsChanges(EffectHarness& h, const PixelCase (&cases)[N], double tol, const Settings& identity) {
  expectIdentitySkipsChanges(h, cases, N, tol, identity);
}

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

// The table on the CPU and on OpenCL (through the bundle), then through the emulated
// CUDA kernel (colour within tol, never relative).
template <size_t N, class MakeRecord>
void expectPixelTableOnEveryBackend(EffectHarness& h, const PixelCase (&cases)[N], double tol, const Settings& extra,
                                    MakeRecord makeRecord, bool relative = false) {
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    SCOPED_TRACE(b == Backend::CPU ? "CPU" : "OpenCL");
    expectPixelTable(h, cases, N, tol, extra, b, relative);
  }
  // The host has no CUDA device: the kernel runs through the launch emulation.
  expectPixelTableOnCuda(cases, tol, extra, makeRecord);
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

// A variant of settings for the checks below: its settings, or a case with a name and
// settings `s`.
inline const Settings& variantSettings(const Settings& s) { return s; }
inline std::string variantName(const Settings&, size_t index) { return "variant " + std::to_string(index); }
template <class Case>
auto variantSettings(const Case& c) -> decltype((c.s)) {
  return c.s;
}
template <class Case>
auto variantName(const Case& c, size_t) -> decltype(std::string(c.name)) {
  return c.name;
}

// expectBackendsAgree at each variant with the HUD switch `hudSwitch` off and on
// (after the variant's settings): with it on, OpenCL may differ beyond tol
// `hudOutliers` times (HUD line edges). makeRecord(settings) gives the record the
// effect would build for the image. Prints, records and returns the largest OpenCL
// difference.
template <class Variants, class MakeRecord>
double expectBackendsAgreeHudOffAndOn(EffectHarness& h, const khost::Image& image, const Variants& variants,
                                      const std::string& hudSwitch, MakeRecord makeRecord, double tol,
                                      long hudOutliers = 0) {
  double worst = 0;
  size_t index = 0;
  for (const auto& variant : variants) {
    for (int hud = 0; hud < 2; ++hud) {
      Settings s = variantSettings(variant);
      s.push_back({hudSwitch, hud});
      SCOPED_TRACE(variantName(variant, index) + " hud " + std::to_string(hud));
      const auto record = makeRecord(s);
      worst = std::max(worst, expectBackendsAgree(h, image, s, &record, tol, hud ? hudOutliers : 0));
    }
    ++index;
  }
  std::printf("largest CPU/OpenCL difference: %.3g\n", worst);
  ::testing::Test::RecordProperty("max_opencl_diff", std::to_string(worst));
  return worst;
}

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
  std::string name() const { return declaration.substr(declaration.find(' ') + 1); }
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

// The record field a page identifier sets, where the two names differ; "" for a page
// parameter the record does not carry.
using FieldOf = std::function<std::string(const std::string&)>;
// A FieldOf from a table; a name the table does not hold is its own field's name.
FieldOf renamed(const std::vector<std::pair<std::string, std::string>>& table);

// Sets a record's fields from settings as the bundle does: each value converted to its
// field's type (int or float). `fields` lists the record's fields (KTEST_FIELDS); a
// name that matches no field fails the test. The page defaults stay the caller's.
void setFields(void* record, const std::vector<Field>& fields, const Settings& s, const FieldOf& fieldOf = nullptr);
template <class Record>
void setFields(Record& record, const std::vector<Field>& fields, const Settings& s, const FieldOf& fieldOf = nullptr) {
  setFields(static_cast<void*>(&record), fields, s, fieldOf);
}

// The record the bundle fills from settings: zeroed, the page defaults applied by
// defaults(record), then the settings (as setFields).
template <class Record, class Defaults>
Record recordFrom(const std::vector<Field>& fields, const Settings& s, Defaults defaults,
                  const FieldOf& fieldOf = nullptr) {
  Record p;
  std::memset(&p, 0, sizeof p);
  defaults(p);
  setFields(p, fields, s, fieldOf);
  return p;
}
// The same for a record that carries the output's size.
template <class Record, class Defaults>
Record recordFrom(const std::vector<Field>& fields, const Settings& s, int width, int height, Defaults defaults,
                  const FieldOf& fieldOf = nullptr) {
  Record p = recordFrom<Record>(fields, s, defaults, fieldOf);
  p.width = width;
  p.height = height;
  return p;
}

// Bounding box of the pixels whose colour differs between two images, relative to
// their origin (rows upward); empty when none.
struct Box {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive
  bool empty() const { return x2 < x1; }
};
Box changedBox(const khost::Image& a, const khost::Image& b);
// The box equals the expected one, or both are empty.
void expectBox(const Box& got, const Box& want);

// ---- HUD ------------------------------------------------------------------------------

// A flat frame: every pixel (v, v, v, 0.75).
khost::Image flatFrame(const OfxRectI& bounds, float v = 0.5f);

// One source rendered with an effect's HUD on and off (its switch `hudSwitch` set to
// 1 and to 0 after the other settings): the HUD pixels are those whose colour
// differs. Every pixel of the HUD-on render keeps the source's alpha. Coordinates are
// relative to the frame's origin, rows counted upward from its bottom row.
struct HudRenders {
  khost::Image on, off;
  // Whether any of the first `channels` channels differs (1: red alone).
  bool changed(int x, int y, int channels = 3) const;
  // Bounding box of the HUD pixels; of those in columns xFrom..xTo.
  Box box() const;
  Box box(int xFrom, int xTo) const;
  // How many HUD pixels columns xFrom..xTo hold (as changed(x, y, channels) finds them).
  long count(int xFrom, int xTo, int channels = 3) const;
};
// HUD on rendered on `backend`, HUD off on `offBackend`.
HudRenders hudRenders(EffectHarness& h, const std::string& hudSwitch, const khost::Image& source, Settings s,
                      Backend backend, Backend offBackend);
// Both on `backend`, over a flat frame of grey v.
HudRenders hudRenders(EffectHarness& h, const std::string& hudSwitch, const OfxRectI& bounds, const Settings& s,
                      Backend backend = Backend::CPU, float v = 0.5f);

// Pixels of a width x height frame, by column and row (as for HudRenders).
using PixelSet = std::function<bool(int x, int y)>;

// The pixels a HUD's panels cover, worked out from their layout: rectangles with both
// ends included and discs without their rim, in columns and in rows p_Y counted
// downward from the top row of a frame `height` rows high. As a PixelSet it takes
// rows y counted upward (p_Y = height - 1 - y).
struct HudPanels {
  struct Rect {
    int x1, y1, x2, y2;  // columns x1..x2, rows p_Y y1..y2
  };
  struct Disc {
    float cx, cy, r;  // centre column and row p_Y, radius
  };
  int height = 0;
  std::vector<Rect> rects;
  std::vector<Disc> discs;
  bool operator()(int x, int y) const;
};
// `got` holds exactly the pixels `want` names; the first pixel where they differ is
// reported. Returns how many pixels `got` holds.
long expectSamePixels(int width, int height, const PixelSet& got, const PixelSet& want);
// The HUD pixels (as changed(x, y, channels) finds them) are exactly those `claimed`
// names (a PixelSet or HudPanels), and at least one.
void expectHudPixels(const HudRenders& m, const PixelSet& claimed, int channels = 3);

// The HUD pixels in columns `split` to the frame's right edge (the box) span `box` and
// number `count`; those left of `split` (the wheel) span `wheel`.
void expectBoxBesideWheel(const HudRenders& m, int split, const Box& box, long count, const Box& wheel);

// A frame, a HUD size and a back-end, and the bounding box of the HUD drawn there
// (relative to the frame's origin, rows upward; empty: no HUD).
struct HudBoxCase {
  OfxRectI bounds;
  double size;
  Backend backend;
  Box box;
};
// Further checks a test makes on a case's renders.
using HudCaseCheck = std::function<void(const HudBoxCase&, const HudRenders&)>;
// Each case rendered over a flat frame of grey v with its size given to `sizeParam`:
// the HUD's bounding box is the case's; then `more` on the same renders.
void expectHudBoxes(EffectHarness& h, const std::string& hudSwitch, const std::string& sizeParam,
                    const std::vector<HudBoxCase>& cases, float v = 0.5f, const HudCaseCheck& more = nullptr);

// Which back-end renders the HUD-off frame: the HUD-on render's own, or the CPU's
// (outside the HUD every back-end must write what the CPU does).
enum class HudOff { SameBackend, CPU };

// A flat grey frame rendered on the CPU and on OpenCL: the HUD pixels (as
// changed(x, y, channels) finds them) are exactly those `panels` names, and their
// bounding box is `box` when one is given.
void expectHudPanels(EffectHarness& h, const std::string& hudSwitch, const OfxRectI& bounds, const Settings& s,
                     const HudPanels& panels, HudOff off = HudOff::SameBackend, int channels = 3,
                     const std::optional<Box>& box = std::nullopt);

// A HUD of one box with a wheel (a disc) left of it, in columns and rows p_Y counted
// downward from the top row.
struct BoxAndWheelLayout {
  int W, H;
  double hudSize;
  int boxX, boxW, boxH, byS;  // box: left column, width, height, top row
  float cx, cy, r;            // wheel centre and radius
  BoxAndWheelLayout(int W, int H, double hudSize, int boxX, int boxW, int boxH, int byS, float cx, float cy,
                    float r);
  // From the box's first and last columns, its height and the column just left of the
  // wheel: the wheel's diameter is the box's height, both share their top row, and the
  // margin below the box is the one right of it.
  BoxAndWheelLayout(int W, int H, double hudSize, int boxX, int boxRight, int boxH, int wheelX);
  // The pixels the panels cover, from the layout alone.
  HudPanels panels() const;
};

// Each layout (with W, H, hudSize and panels()) rendered at its frame size, its HUD
// size given to `sizeParam` and then `s`: on the CPU and on OpenCL the HUD's bounding
// box is boxes[n] and its pixels exactly the layout's panels.
template <class Layout, size_t N>
void expectHudLayouts(EffectHarness& h, const std::string& hudSwitch, const std::string& sizeParam,
                      const Layout (&layouts)[N], const Box (&boxes)[N], const Settings& s = {},
                      HudOff off = HudOff::SameBackend) {
  for (size_t n = 0; n < N; ++n) {
    const Layout& L = layouts[n];
    SCOPED_TRACE(std::to_string(L.W) + " size " + std::to_string(L.hudSize));
    Settings t{{sizeParam, L.hudSize}};
    t.insert(t.end(), s.begin(), s.end());
    expectHudPanels(h, hudSwitch, {0, 0, L.W, L.H}, t, L.panels(), off, 3, boxes[n]);
  }
}

// Rows of one HUD column drawn white, as the expected-value scripts print them.
struct HudCurveCase {
  const char* name;
  Settings settings;
  int x;
  std::vector<int> rows;  // counted upward
};
// The rows y1..y2 where the colour at(y) gives (its first three channels) is white.
template <class At>
std::vector<int> whiteRows(int y1, int y2, At at) {
  std::vector<int> rows;
  for (int y = y1; y <= y2; ++y) {
    const auto o = at(y);
    if (o[0] == 1.0f && o[1] == 1.0f && o[2] == 1.0f) rows.push_back(y);
  }
  return rows;
}

// Channels that differ, outside the HUD box a frame declares, between the pixel part
// with that frame and with its HUD switched off in the frame (hud.on 0): the CPU row
// loops draw the HUD only inside that box. frame(&p, W, H, &f) and
// pixel(x, y, r, g, b, a, &p, &f, &oR, &oG, &oB, &oA) are the engine's two parts; the
// source is a fixed pattern of colours.
template <class Frame, class Params, class FrameFn, class PixelFn>
long changedOutsideHudBox(const Params& p, int W, int H, FrameFn frame, PixelFn pixel) {
  Frame f;
  frame(&p, W, H, &f);
  Frame off = f;
  off.hud.on = 0;
  long changed = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float v = 0.1f + 0.8f * (float)((x * 7 + y * 3) % 97) / 97.0f;
      float a[4], b[4];
      pixel(x, y, v, 0.5f, 1.0f - v, 1.0f, &p, &f, &a[0], &a[1], &a[2], &a[3]);
      const bool inside = f.hud.on && x >= f.hud.x0 && x < f.hud.x1 && y >= f.hud.y0 && y < f.hud.y1;
      if (inside) continue;
      pixel(x, y, v, 0.5f, 1.0f - v, 1.0f, &p, &off, &b[0], &b[1], &b[2], &b[3]);
      for (int i = 0; i < 4; ++i) changed += std::memcmp(&a[i], &b[i], sizeof(float)) != 0;
    }
  return changed;
}

// ---- Render rules and launches ------------------------------------------------------

// An output that is not float RGBA (16-bit, 8-bit, RGB) is refused before any image
// is fetched.
void expectUnsupportedOutputsRefused(EffectHarness& h, const Settings& s = {});
// A source whose depth differs from the output's is refused in the setup step, with
// both images released.
void expectMismatchedSourceRefused(EffectHarness& h, const Settings& s = {});
// Both of the above.
void expectBadImagesRefused(EffectHarness& h, const Settings& s = {});

// The emulated CUDA launch covers an image in blocks of 16 and writes nothing past
// it: every channel of a 17 x 3 chart written, a guard band after it kept. `record`
// is the effect's record for a 17 x 3 frame.
void expectCudaLaunchCoversTheImage(const void* record);

// Parameter handles and reads as a plug-in makes them: install() puts a logging
// paramGetHandle and paramGetValueAtTime in front of a host's parameter suite. The
// wrapper forwards every call and outlives the test, so a plug-in that keeps the
// suite it fetched stays sound.
namespace paramlog {
void install(khost::Host& host);
void recording(bool on);
struct Log {
  std::vector<std::string> handles, reads;  // parameter names, in call order
};
// What was logged while recording since the last take.
Log take();
}  // namespace paramlog

}  // namespace ktest
