// libFuzzer target for one effect bundle (KESTRANE_FUZZ_EFFECT, e.g. "Punch"): the
// real bundle, loaded by the stand-in host, renders on the CPU whatever the input
// decodes to: a size (small, or wide enough for the HUD), an origin for the
// bounds, a source that matches, is missing or lies elsewhere, a render window in,
// across or outside the output, a value for every parameter (in range, at its
// ends, beyond them, NaN, infinite, raw bits, choice indices past the list) and
// raw pixel values.
//
// After each render: the status is OK, every window pixel with a source pixel
// keeps the source alpha and every other window pixel is transparent black,
// nothing outside the window is written, finite pixels stay finite while every
// parameter is in range, and every image fetched was released once. Any breach
// aborts with a description, which libFuzzer records as a crash.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kestrane_host/Host.h"
#include "probe.h"

namespace {

const float kSentinel = -7.0f;

struct Target {
  std::unique_ptr<khost::Host> host;
  std::shared_ptr<khost::Bundle> bundle;
  std::unique_ptr<khost::Effect> effect;
  std::unique_ptr<khost::Instance> instance;  // reused: renders never depend on earlier ones
  std::vector<kprobe::ParamInfo> page;
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", KESTRANE_FUZZ_EFFECT, what.c_str());
  std::fflush(stderr);
  std::abort();
}

// Made once and kept to the end: the bundle's globals outlive every input.
Target& target() {
  static Target* t = [] {
    auto* n = new Target();
    khost::HostOptions options;
    options.printMessages = false;
    options.numCPUs = 2;  // CPU renders above 4096 pixels still split across threads
    n->host = std::make_unique<khost::Host>(options);
    std::string err;
    const std::string path = std::string(KESTRANE_BUNDLE_DIR) + "/Kestrane" + KESTRANE_FUZZ_EFFECT + ".ofx.bundle";
    n->bundle = khost::Bundle::open(path, &err);
    if (!n->bundle) fail("cannot open " + path + ": " + err);
    n->effect = std::make_unique<khost::Effect>(*n->host, n->bundle, 0);
    OfxStatus st = kOfxStatOK;
    n->instance = n->effect->createInstance(kOfxImageEffectContextFilter, &st);
    if (!n->instance) fail("cannot create an instance: " + khost::statusName(st));
    n->page = kprobe::readPage(*n->effect);
    return n;
  }();
  return *t;
}

// Colour values the table of bad inputs uses, reachable by one byte.
const float kSpecials[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           1e30f,
                           -1e30f,
                           1e-40f,
                           -1e-40f,
                           std::numeric_limits<float>::denorm_min(),
                           -0.0f,
                           std::numeric_limits<float>::max(),
                           -std::numeric_limits<float>::max(),
                           65504.0f};

float pixelValue(FuzzedDataProvider& in) {
  const uint8_t b = in.ConsumeIntegral<uint8_t>();
  if (b < 200) return static_cast<float>(static_cast<int>(b) - 40) / 100.0f;  // -0.4 .. 1.59
  if (b < 240) return kSpecials[(b - 200) % (sizeof kSpecials / sizeof kSpecials[0])];
  const uint32_t bits = in.ConsumeIntegral<uint32_t>();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// A value for one parameter; *inRange is cleared when it lies outside the range.
double paramValue(FuzzedDataProvider& in, const kprobe::ParamInfo& p, bool* inRange) {
  const uint8_t sel = in.ConsumeIntegral<uint8_t>() % 8;
  switch (sel) {
    case 0:
    case 1:
      return p.def;
    case 2:
    case 3:
      if (p.kind == kprobe::ParamInfo::Kind::Double) return p.min + (p.max - p.min) * in.ConsumeProbability<double>();
      return in.ConsumeIntegralInRange<int>(static_cast<int>(p.min), static_cast<int>(p.max));
    case 4:
      return in.ConsumeBool() ? p.min : p.max;
    case 5: {
      const std::vector<double> bad = kprobe::outOfRange(p);
      *inRange = false;
      return bad[in.ConsumeIntegralInRange<size_t>(0, bad.size() - 1)];
    }
    default: {
      double v;
      if (p.kind == kprobe::ParamInfo::Kind::Double) {
        const uint64_t bits = in.ConsumeIntegral<uint64_t>();
        std::memcpy(&v, &bits, sizeof v);
      } else {
        v = in.ConsumeIntegral<int32_t>();
      }
      if (!(v >= p.min && v <= p.max)) *inRange = false;
      return v;
    }
  }
}

OfxRectI rectIn(FuzzedDataProvider& in, const OfxRectI& around, int slack) {
  OfxRectI r;
  r.x1 = in.ConsumeIntegralInRange<int>(around.x1 - slack, around.x2 + slack);
  r.y1 = in.ConsumeIntegralInRange<int>(around.y1 - slack, around.y2 + slack);
  r.x2 = in.ConsumeIntegralInRange<int>(around.x1 - slack, around.x2 + slack);
  r.y2 = in.ConsumeIntegralInRange<int>(around.y1 - slack, around.y2 + slack);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Target& t = target();
  FuzzedDataProvider in(data, size);

  // Output bounds: small frames, or (rarely, they cost more) ones wide enough for the HUD.
  int w, h;
  if (in.ConsumeIntegral<uint8_t>() >= 252) {
    w = in.ConsumeIntegralInRange<int>(401, 1100);
    h = in.ConsumeIntegralInRange<int>(1, 72);
  } else {
    w = in.ConsumeIntegralInRange<int>(1, 24);
    h = in.ConsumeIntegralInRange<int>(1, 24);
  }
  const int ox = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<int>(-100000, 100000);
  const int oy = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<int>(-100000, 100000);
  const OfxRectI ob{ox, oy, ox + w, oy + h};

  // Source: the output's bounds, none, or a rectangle of its own near them.
  const uint8_t sourceMode = in.ConsumeIntegral<uint8_t>() % 4;
  OfxRectI sb = ob;
  if (sourceMode == 2) {
    sb = rectIn(in, ob, 8);
    if (sb.x2 < sb.x1) std::swap(sb.x1, sb.x2);
    if (sb.y2 < sb.y1) std::swap(sb.y1, sb.y2);
  }

  // Window: all zero (the whole output), inside the output, or anywhere near it.
  const uint8_t windowMode = in.ConsumeIntegral<uint8_t>() % 4;
  OfxRectI window{0, 0, 0, 0};
  if (windowMode == 1) {
    window.x1 = in.ConsumeIntegralInRange<int>(ob.x1, ob.x2 - 1);
    window.y1 = in.ConsumeIntegralInRange<int>(ob.y1, ob.y2 - 1);
    window.x2 = in.ConsumeIntegralInRange<int>(window.x1 + 1, ob.x2);
    window.y2 = in.ConsumeIntegralInRange<int>(window.y1 + 1, ob.y2);
  } else if (windowMode == 2) {
    window = rectIn(in, ob, 6);
  }
  const OfxRectI effectiveWindow =
      (window.x1 == 0 && window.y1 == 0 && window.x2 == 0 && window.y2 == 0) ? ob : window;

  // Every parameter, each set explicitly so that nothing carries over from the last input.
  bool allInRange = true;
  std::vector<double> values;
  for (const kprobe::ParamInfo& p : t.page) values.push_back(paramValue(in, p, &allInRange));
  for (size_t i = 0; i < t.page.size(); ++i)
    if (kprobe::setValue(*t.instance, t.page[i], values[i]) != kOfxStatOK) fail("cannot set " + t.page[i].name);

  // Pixels: a palette spread over the source.
  std::vector<float> palette;
  const int colours = in.ConsumeIntegralInRange<int>(1, 16);
  for (int i = 0; i < colours * 4; ++i) palette.push_back(pixelValue(in));

  khost::Image source(sb);
  for (size_t i = 0; i * 4 < source.pixels.size(); ++i)
    std::memcpy(&source.pixels[i * 4], &palette[(i % colours) * 4], 4 * sizeof(float));
  khost::Image output(ob);
  output.fill(kSentinel, kSentinel, kSentinel, kSentinel);

  khost::RenderRequest req;
  req.source = sourceMode == 1 ? nullptr : &source;
  req.output = &output;
  req.window = window;
  const khost::HostStats before = t.host->stats();
  const OfxStatus st = t.instance->render(req);
  const std::string images = kprobe::checkImages(before, t.host->stats());
  if (!images.empty()) fail(images);
  const std::string broken =
      kprobe::checkCpuRender(req.source, output, kSentinel, effectiveWindow, st, allInRange);
  if (!broken.empty()) fail(broken);
  return 0;
}

// The bundle is loaded before fuzzing starts, so that libFuzzer counts its code.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  target();
  return 0;
}
