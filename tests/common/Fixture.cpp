#include "Fixture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <map>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

namespace ktest {

// KESTRANE_BUNDLE_DIR is fixed at compile time; the name "Bond" gives
// <dir>/KestraneBond.ofx.bundle.
std::string bundlePath(const std::string& bundleName) {
  return std::string(KESTRANE_BUNDLE_DIR) + "/Kestrane" + bundleName + ".ofx.bundle";
}

// Opening and describing happen once per harness, and either failure throws, so a test built on a
// bundle that cannot load stops at construction instead of failing render by render.
EffectHarness::EffectHarness(const std::string& bundleName, khost::HostOptions options)
    : host_(new khost::Host(options)) {
  std::string err;
  bundle_ = khost::Bundle::open(bundlePath(bundleName), &err);
  if (!bundle_) throw std::runtime_error("cannot open " + bundleName + ": " + err);
  // Plug-in index 0 is used; expectDescription separately requires that the bundle holds exactly
  // one plug-in.
  effect_.reset(new khost::Effect(*host_, bundle_, 0));
  const OfxStatus st = effect_->describeInContext(kOfxImageEffectContextFilter);
  if (st != kOfxStatOK) throw std::runtime_error("describe in context failed: " + khost::statusName(st));
}

// Each setting is written according to the parameter's declared type: doubles as given, and
// choices and booleans truncated to int. Any other type leaves st at kOfxStatErrUnknown, so the
// expectation reports that name and the loop still goes on to the rest.
void EffectHarness::apply(khost::Instance& inst, const Settings& settings) {
  for (const auto& [name, value] : settings) {
    const std::string type = inst.paramType(name);
    OfxStatus st = kOfxStatErrUnknown;
    if (type == kOfxParamTypeDouble)
      st = inst.setDouble(name, value);
    else if (type == kOfxParamTypeChoice || type == kOfxParamTypeBoolean)
      st = inst.setInt(name, static_cast<int>(value));
    EXPECT_EQ(st, kOfxStatOK) << "setting " << name;
  }
}

// A new instance per call keeps settings from one render out of the next. Settings are applied in
// list order, so a name that appears twice ends with its later value.
std::unique_ptr<khost::Instance> EffectHarness::instance(const Settings& settings) {
  OfxStatus st = kOfxStatOK;
  std::unique_ptr<khost::Instance> inst = effect_->createInstance(kOfxImageEffectContextFilter, &st);
  if (!inst || st != kOfxStatOK) throw std::runtime_error("create instance failed: " + khost::statusName(st));
  apply(*inst, settings);
  return inst;
}

// Renders the whole source bounds as one window. The source is copied so that the request can hold
// a non-const pointer without touching the caller's image, and the output starts as a fresh image
// over the same bounds.
RenderResult EffectHarness::render(const khost::Image& source, const Settings& settings, Backend backend) {
  std::unique_ptr<khost::Instance> inst = instance(settings);
  RenderResult r;
  khost::Image src = source;
  r.output = khost::Image(source.bounds);
  khost::RenderRequest req;
  req.source = &src;
  req.output = &r.output;
  req.window = source.bounds;
  // Any back-end other than OpenCL or CUDA is sent to the host as CPU.
  req.backend = backend == Backend::OpenCL ? khost::RenderRequest::Backend::OpenCL
                : backend == Backend::CUDA ? khost::RenderRequest::Backend::CUDA
                                           : khost::RenderRequest::Backend::CPU;
  r.status = inst->render(req);
  return r;
}

// Queries at time 0 over a 64 x 64 window. When the answer is identity, it must name the simple
// source clip and time 0, so a pass-through to another clip or frame fails here.
bool EffectHarness::isIdentity(const Settings& settings) {
  std::unique_ptr<khost::Instance> inst = instance(settings);
  bool identity = false;
  std::string clip;
  // The starting value of -1 makes a time the plug-in leaves unset show up as a mismatch.
  double time = -1;
  const OfxStatus st = inst->isIdentity(0.0, OfxRectI{0, 0, 64, 64}, &identity, &clip, &time);
  EXPECT_TRUE(khost::succeeded(st)) << khost::statusName(st);
  if (identity) {
    EXPECT_EQ(clip, kOfxImageEffectSimpleSourceClipName);
    EXPECT_EQ(time, 0.0);
  }
  return identity;
}

namespace {
void expectPageIn(EffectHarness& h, const std::string& ctx, const std::vector<ExpectedParam>& page) {
  SCOPED_TRACE("context " + ctx);
  // The expected layout is the Controls page first, then every parameter in the order of its page
  // children; the size checks stop early so that the indexed reads below stay inside both lists.
  const std::vector<khost::ParamDesc>& params = h.effect().params(ctx);
  // The page first, then the parameters in page order.
  ASSERT_EQ(params.size(), page.size() + 1);
  EXPECT_EQ(params[0].type, kOfxParamTypePage);
  EXPECT_EQ(params[0].name, "Controls");
  std::vector<std::string> children = params[0].props.getStrings(kOfxParamPropPageChild);
  ASSERT_EQ(children.size(), page.size());
  for (size_t i = 0; i < page.size(); ++i) {
    const ExpectedParam& e = page[i];
    const khost::ParamDesc& p = params[i + 1];
    SCOPED_TRACE("param " + e.name);
    EXPECT_EQ(children[i], e.name);
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(p.type, e.type);
    const khost::PropertySet& pr = p.props;
    EXPECT_EQ(pr.getString(kOfxPropLabel), e.label);
    // Labels fall back in turn: an empty expected short label means the label itself, and an empty
    // long label means the short label, or the label if that is empty too. For example, "Show HUD"
    // with nothing else expects "Show HUD" for all three.
    EXPECT_EQ(pr.getString(kOfxPropShortLabel), e.shortLabel.empty() ? e.label : e.shortLabel);
    EXPECT_EQ(pr.getString(kOfxPropLongLabel), e.longLabel.empty() ? (e.shortLabel.empty() ? e.label : e.shortLabel)
                                                                    : e.longLabel);
    // An empty expected hint accepts either no hint property at all or an empty one.
    if (e.hint.empty())
      EXPECT_TRUE(!pr.has(kOfxParamPropHint) || pr.getString(kOfxParamPropHint).empty());
    else
      EXPECT_EQ(pr.getString(kOfxParamPropHint), e.hint);
    // No parameter may name a parent group.
    EXPECT_FALSE(pr.has(kOfxParamPropParent) && !pr.getString(kOfxParamPropParent).empty());
    // Doubles must show exactly their hard range as their display range, be plain and animate.
    // Choices are checked for their default and option list and must not animate. Anything else,
    // such as the boolean HUD switch, is checked for its integer default and must animate.
    if (e.type == kOfxParamTypeDouble) {
      EXPECT_EQ(pr.getDouble(kOfxParamPropDefault), e.def);
      EXPECT_EQ(pr.getDouble(kOfxParamPropMin), e.min);
      EXPECT_EQ(pr.getDouble(kOfxParamPropMax), e.max);
      EXPECT_EQ(pr.getDouble(kOfxParamPropDisplayMin), e.min);
      EXPECT_EQ(pr.getDouble(kOfxParamPropDisplayMax), e.max);
      EXPECT_EQ(pr.getDouble(kOfxParamPropIncrement), e.increment);
      EXPECT_EQ(pr.getString(kOfxParamPropDoubleType), kOfxParamDoubleTypePlain);
      EXPECT_EQ(pr.getInt(kOfxParamPropAnimates), 1);
    } else if (e.type == kOfxParamTypeChoice) {
      EXPECT_EQ(pr.getInt(kOfxParamPropDefault), static_cast<int>(e.def));
      EXPECT_EQ(pr.getStrings(kOfxParamPropChoiceOption), e.options);
      EXPECT_EQ(pr.getInt(kOfxParamPropAnimates), 0);
    } else {
      EXPECT_EQ(pr.getInt(kOfxParamPropDefault), static_cast<int>(e.def));
      EXPECT_EQ(pr.getInt(kOfxParamPropAnimates), 1);
    }
  }
  // The clips must be exactly the source and the output, in that order, both RGBA only and without
  // tiles; the source reads no other frames and is not a mask.
  const std::vector<khost::ClipDesc>& clips = h.effect().clips(ctx);
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0].name, kOfxImageEffectSimpleSourceClipName);
  EXPECT_EQ(clips[1].name, kOfxImageEffectOutputClipName);
  for (const khost::ClipDesc& c : clips) {
    EXPECT_EQ(c.props.getStrings(kOfxImageEffectPropSupportedComponents),
              std::vector<std::string>{kOfxImageComponentRGBA});
    EXPECT_EQ(c.props.getInt(kOfxImageEffectPropSupportsTiles), 0);
  }
  EXPECT_EQ(clips[0].props.getInt(kOfxImageEffectPropTemporalClipAccess), 0);
  EXPECT_EQ(clips[0].props.getInt(kOfxImageClipPropIsMask), 0);
}
}  // namespace

void expectDescription(EffectHarness& h, const ExpectedIdentity& id, const std::vector<ExpectedParam>& page) {
  khost::Bundle& b = h.bundle();
  ASSERT_EQ(b.numberOfPlugins(), 1);
  OfxPlugin* p = b.plugin(0);
  ASSERT_NE(p, nullptr);
  const std::string ident = p->pluginIdentifier;
  // The identifier is "com.kestrane" followed by the suffix, so ".bond" expects
  // "com.kestrane.bond".
  EXPECT_EQ(ident, "com.kestrane" + id.identifierSuffix);
  EXPECT_EQ(p->pluginVersionMajor, id.major);
  EXPECT_EQ(p->pluginVersionMinor, id.minor);
  EXPECT_STREQ(p->pluginApi, kOfxImageEffectPluginApi);
  EXPECT_EQ(p->apiVersion, 1);

  const khost::PropertySet& e = h.effect().effectProps();
  // The one expected label must also serve as the short and the long label.
  EXPECT_EQ(e.getString(kOfxPropLabel), id.label);
  EXPECT_EQ(e.getString(kOfxPropShortLabel), id.label);
  EXPECT_EQ(e.getString(kOfxPropLongLabel), id.label);
  EXPECT_EQ(e.getString(kOfxImageEffectPluginPropGrouping), "Kestrane");
  EXPECT_EQ(e.getString(kOfxPropPluginDescription), id.description);
  EXPECT_EQ(e.getStrings(kOfxImageEffectPropSupportedContexts),
            (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
  EXPECT_EQ(e.getStrings(kOfxImageEffectPropSupportedPixelDepths), std::vector<std::string>{kOfxBitDepthFloat});
  EXPECT_EQ(e.getInt(kOfxImageEffectPluginPropSingleInstance), 0);
  EXPECT_EQ(e.getInt(kOfxImageEffectPluginPropHostFrameThreading), 0);
  EXPECT_EQ(e.getInt(kOfxImageEffectPropSupportsMultiResolution), 0);
  EXPECT_EQ(e.getInt(kOfxImageEffectPropSupportsTiles), 0);
  EXPECT_EQ(e.getInt(kOfxImageEffectPropTemporalClipAccess), 0);
  EXPECT_EQ(e.getInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways), 0);
  EXPECT_EQ(e.getInt(kOfxImageEffectPropSupportsMultipleClipPARs), 0);
  EXPECT_EQ(e.getString(kOfxImageEffectPropOpenCLRenderSupported), "true");
  // CUDA render and stream support are declared exactly when the kernels are built in.
#if defined(KESTRANE_HAVE_CUDA)
  EXPECT_EQ(e.getString(kOfxImageEffectPropCudaRenderSupported), "true");
  EXPECT_EQ(e.getString(kOfxImageEffectPropCudaStreamSupported), "true");
#else
  // Without the CUDA kernels, the property may be absent or hold anything but "true".
  EXPECT_FALSE(e.has(kOfxImageEffectPropCudaRenderSupported) &&
               e.getString(kOfxImageEffectPropCudaRenderSupported) == "true");
  EXPECT_FALSE(e.has(kOfxImageEffectPropCudaStreamSupported) &&
               e.getString(kOfxImageEffectPropCudaStreamSupported) == "true");
#endif

  // The general context must describe successfully before its parameter list is read, and both
  // contexts must carry the same page.
  ASSERT_EQ(h.effect().describeInContext(kOfxImageEffectContextGeneral), kOfxStatOK);
  expectPageIn(h, kOfxImageEffectContextFilter, page);
  expectPageIn(h, kOfxImageEffectContextGeneral, page);
}

// Counts the channels that lie farther apart than the tolerance and keeps the place of the largest
// difference. Images that differ in pixel count or width return at once, with count -1 and an
// infinite maxAbs.
Difference compare(const khost::Image& a, const khost::Image& b, double tolerance) {
  Difference d;
  if (a.pixels.size() != b.pixels.size() || a.width() != b.width()) {
    d.maxAbs = INFINITY;
    d.count = -1;
    return d;
  }
  const int w = a.width();
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const float x = a.pixels[i], y = b.pixels[i];
    double diff;
    // Two NaNs count as equal, and NaN against a number counts as infinitely far. The x == y test
    // comes before the subtraction, so two equal infinities give 0 and not inf - inf, which is
    // NaN.
    if (std::isnan(x) || std::isnan(y))
      diff = (std::isnan(x) && std::isnan(y)) ? 0.0 : INFINITY;
    else if (x == y)
      diff = 0.0;
    else
      diff = std::fabs(static_cast<double>(x) - static_cast<double>(y));
    if (diff > tolerance) ++d.count;
    // A strictly greater difference is needed to move the record, so the first place of the
    // largest difference is kept. Index i / 4 is the pixel and i % 4 the channel: at width 10, i =
    // 45 gives pixel 11, so x 1, y 1 past the bounds origin, channel 1.
    if (diff > d.maxAbs) {
      d.maxAbs = diff;
      const long px = static_cast<long>(i / 4);
      d.x = static_cast<int>(px % w) + a.bounds.x1;
      d.y = static_cast<int>(px / w) + a.bounds.y1;
      d.channel = static_cast<int>(i % 4);
    }
  }
  return d;
}

// Runs the emulated kernel over the whole source with only the record supplying parameter values.
// A nonzero return code fails the test, but the output is still returned for comparison.
khost::Image runEmulatedCuda(const khost::Image& source, const void* record) {
  khost::Image out(source.bounds);
  const int rc = emulatedCudaRun(nullptr, source.width(), source.height(), record, source.pixels.data(),
                                 out.pixels.data());
  EXPECT_EQ(rc, 0);
  return out;
}

// Calls fn once per pixel in row-major order, passing its four source and four output floats. x
// and y start at 0 whatever the image bounds.
khost::Image runEngine(const khost::Image& source, const std::function<void(int, int, const float*, float*)>& fn) {
  khost::Image out(source.bounds);
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x) {
      const size_t i = (static_cast<size_t>(y) * source.width() + x) * 4;
      fn(x, y, &source.pixels[i], &out.pixels[i]);
    }
  return out;
}

// Renders at the default back-end of render and requires every channel to lie within tol of the
// per-pixel function; the rendered output is returned for further checks.
khost::Image expectRenderMatchesEngine(EffectHarness& h, const khost::Image& image, const Settings& s,
                                       const std::function<void(int, int, const float*, float*)>& fn, double tol) {
  RenderResult r = h.render(image, s);
  EXPECT_EQ(r.status, kOfxStatOK);
  const Difference d = compare(r.output, runEngine(image, fn), tol);
  EXPECT_EQ(d.count, 0) << "largest difference " << d.maxAbs << " at " << d.x << "," << d.y;
  return std::move(r.output);
}

khost::Image pixel(float r, float g, float b, float a) {
  khost::Image img(OfxRectI{0, 0, 1, 1});
  img.pixels = {r, g, b, a};
  return img;
}

void expectIdentityTable(EffectHarness& h, const std::vector<IdentityCase>& cases) {
  // The row index in the message points to the failing entry of the table.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(h.isIdentity(cases[i].settings), cases[i].identity) << "row " << i;
}

// Each case renders as a single pixel with alpha 0.625 so that expectPixel can confirm alpha
// passes through. extra is appended after the case's own settings, so it overrides any setting of
// the same name.
void expectPixelTable(EffectHarness& h, const PixelCase* cases, size_t count, double tol, const Settings& extra,
                      Backend backend, bool relative) {
  for (size_t n = 0; n < count; ++n) {
    const PixelCase& c = cases[n];
    SCOPED_TRACE(c.name);
    Settings s = c.settings;
    s.insert(s.end(), extra.begin(), extra.end());
    RenderResult r = h.render(pixel(c.in[0], c.in[1], c.in[2], 0.625f), s, backend);
    ASSERT_EQ(r.status, kOfxStatOK);
    expectPixel(r.output, c, tol, relative);
  }
}

void expectPixel(const khost::Image& out, const PixelCase& c, double tol, bool relative) {
  for (int i = 0; i < 3; ++i) {
    // In relative mode the tolerance grows with expected values above 1 and stays absolute below:
    // tol 2e-5 with an expected 3.0 allows 6e-5.
    const double t = relative ? tol * std::max(1.0, std::fabs(static_cast<double>(c.out[i]))) : tol;
    EXPECT_NEAR(out.pixels[i], c.out[i], t) << "channel " << i;
  }
  EXPECT_EQ(out.pixels[3], 0.625f);
}

// Each case plus the identity settings must report identity, while its expected output lies more
// than tol from its input. The final pixel table then confirms that a real render produces that
// output, which shows that the identity answer skips a visible change.
void expectIdentitySkipsChanges(EffectHarness& h, const PixelCase* cases, size_t count, double tol,
                                const Settings& identity) {
  for (size_t n = 0; n < count; ++n) {
    const PixelCase& c = cases[n];
    Settings s = c.settings;
    s.insert(s.end(), identity.begin(), identity.end());
    EXPECT_TRUE(h.isIdentity(s)) << c.name;
    // Farther than the tolerance from its source: a render that passes changed the pixel.
    double moved = 0;
    for (int i = 0; i < 3; ++i) moved = std::max(moved, std::fabs(double(c.out[i]) - double(c.in[i])));
    EXPECT_GT(moved, tol) << c.name;
  }
  expectPixelTable(h, cases, count, tol, identity);
}

// scalar and sse2 are always listed; avx2 is added when the processor reports it, and avx512 only
// when all four listed extensions are present.
std::vector<std::string> runnableCpuPaths() {
  std::vector<std::string> paths{"scalar", "sse2"};
#if defined(KESTRANE_ONE_CPU_ROW_UNIT)
  return paths;  // the wider paths run this very code
#endif
  // This fills in the processor data that __builtin_cpu_supports reads.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) paths.push_back("avx2");
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw"))
    paths.push_back("avx512");
  return paths;
}

// Remembers whether the variable was set and its old value, then overrides it. The destructor
// restores the old value or unsets the variable, so scopes destroyed in reverse order of creation
// leave the environment as they found it.
CpuPathScope::CpuPathScope(const std::string& path) {
  if (const char* old = std::getenv("KESTRANE_CPU_PATH")) {
    had_ = true;
    old_ = old;
  }
  setenv("KESTRANE_CPU_PATH", path.c_str(), 1);
}
CpuPathScope::~CpuPathScope() {
  if (had_)
    setenv("KESTRANE_CPU_PATH", old_.c_str(), 1);
  else
    unsetenv("KESTRANE_CPU_PATH");
}

namespace {
// Largest difference of each vector CPU path from the scalar path, and of the
// emulated CUDA kernel from the CPU, over a test program's back-end checks, printed
// when it ends.
struct CpuPathReport {
  // Keyed by path name, each entry holds the largest difference from the scalar path seen so far.
  std::map<std::string, double> worst;
  // -1 means no CUDA comparison has run yet, so nothing is printed for it.
  double cuda = -1;
  ~CpuPathReport() {
    for (const auto& w : worst) std::printf("[cpu paths] %s vs scalar: largest difference %g\n", w.first.c_str(), w.second);
    if (cuda >= 0) std::printf("[cuda] emulated kernel vs CPU: largest difference %g\n", cuda);
  }
};
// As a file-level static, the report is destroyed at program exit, which is when it prints.
CpuPathReport cpuPathReport;
}  // namespace

// The scalar render happens in its own inner scope, so the variable is restored before the other
// paths run. Each path may have up to maxOutliers channels beyond tol. The return value is the
// largest difference of any path, or 0 when only scalar can run.
double expectCpuPathsAgree(EffectHarness& h, const khost::Image& image, const Settings& settings, double tol,
                           long maxOutliers) {
  RenderResult scalar;
  {
    CpuPathScope scope("scalar");
    scalar = h.render(image, settings, Backend::CPU);
  }
  EXPECT_EQ(scalar.status, kOfxStatOK);
  double worst = 0;
  for (const std::string& path : runnableCpuPaths()) {
    if (path == "scalar") continue;
    CpuPathScope scope(path);
    const RenderResult vec = h.render(image, settings, Backend::CPU);
    EXPECT_EQ(vec.status, kOfxStatOK);
    const Difference d = compare(scalar.output, vec.output, tol);
    EXPECT_LE(d.count, maxOutliers) << path << " against the scalar path: largest difference " << d.maxAbs << " at "
                                    << d.x << "," << d.y << " channel " << d.channel;
    double& w = cpuPathReport.worst[path];
    w = std::max(w, d.maxAbs);
    worst = std::max(worst, d.maxAbs);
  }
  return worst;
}

// The CPU paths are checked first, with the same outlier limit as OpenCL. The CPU render is then
// compared with OpenCL, which may have up to maxOpenCLOutliers channels beyond tol, and with the
// emulated CUDA kernel, which may have none. record must match settings at the image size, since
// the CUDA run reads its values only from it.
double expectBackendsAgree(EffectHarness& h, const khost::Image& image, const Settings& settings,
                           const void* record, double tol, long maxOpenCLOutliers) {
  expectCpuPathsAgree(h, image, settings, tol, maxOpenCLOutliers);
  const RenderResult cpu = h.render(image, settings, Backend::CPU);
  const RenderResult cl = h.render(image, settings, Backend::OpenCL);
  EXPECT_EQ(cpu.status, kOfxStatOK);
  EXPECT_EQ(cl.status, kOfxStatOK);
  const khost::Image cuda = runEmulatedCuda(image, record);
  // Agreement on NaN would hide a broken engine: a finite chart renders finite.
  long nonFinite = 0;
  for (float v : cpu.output.pixels) nonFinite += std::isfinite(v) ? 0 : 1;
  EXPECT_EQ(nonFinite, 0) << "non-finite channels in the CPU render";
  const Difference dcl = compare(cpu.output, cl.output, tol);
  const Difference dcu = compare(cpu.output, cuda, tol);
  EXPECT_LE(dcl.count, maxOpenCLOutliers)
      << "OpenCL: largest difference " << dcl.maxAbs << " at " << dcl.x << "," << dcl.y << " channel " << dcl.channel;
  EXPECT_EQ(dcu.count, 0) << "CUDA: largest difference " << dcu.maxAbs << " at " << dcu.x << "," << dcu.y
                          << " channel " << dcu.channel;
  cpuPathReport.cuda = std::max(cpuPathReport.cuda, dcu.maxAbs);
  // Only the OpenCL difference is returned; the CUDA difference goes into the report.
  return dcl.maxAbs;
}

void expectBundleContents(khost::Bundle& b, const std::string& openCLKernel, const std::string& cudaKernel) {
  // nm -D --defined-only lists the symbols the shared binary exports. Exactly the two OFX entry
  // points must appear, in that order.
  const std::string cmd = "nm -D --defined-only '" + b.binaryPath() + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> exported;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    char addr[64], type[8], name[400];
    // Lines that do not split into three fields are skipped, and the widths keep each field inside
    // its buffer.
    if (sscanf(line, "%63s %7s %399s", addr, type, name) == 3) exported.push_back(name);
  }
  pclose(pipe);
  EXPECT_EQ(exported, (std::vector<std::string>{"OfxGetNumberOfPlugins", "OfxGetPlugin"}));
  std::ifstream f(b.binaryPath(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find(openCLKernel), std::string::npos) << openCLKernel;
#if defined(KESTRANE_HAVE_CUDA)
  EXPECT_NE(bytes.find(".nv_fatbin"), std::string::npos);
  // The device code is registered under the kernel's mangled name, which no other
  // string (such as the OpenCL kernel's longer name) can stand in for.
  const std::string mangled = "_Z" + std::to_string(cudaKernel.size()) + cudaKernel;
  EXPECT_NE(bytes.find(mangled), std::string::npos) << mangled;
#else
  (void)cudaKernel;
#endif
}

// Opens the "<name>BrokenCL" bundle and renders on OpenCL twice while capturing stderr. Both
// renders must fail. The build log and the build error must each appear once across both renders,
// and the kernel-argument error once per render. A final render at the default back-end must still
// succeed.
void expectBrokenProgramReported(const std::string& bundleName, const std::string& messageName) {
  EffectHarness broken(bundleName + "BrokenCL");
  const khost::Image chart = khost::makeChart(32, 16);
  khost::StderrCapture cap;
  ASSERT_TRUE(cap.start());
  const OfxStatus first = broken.render(chart, {}, Backend::OpenCL).status;
  const OfxStatus again = broken.render(chart, {}, Backend::OpenCL).status;
  const std::string err = cap.stop();
  EXPECT_EQ(first, kOfxStatFailed);
  EXPECT_EQ(again, kOfxStatFailed);
  const std::string prefix = "OpenCL " + messageName;
  auto count = [&](const std::string& needle) {
    size_t n = 0;
    // Restarting one character past each match counts overlapping occurrences too.
    for (size_t at = err.find(needle); at != std::string::npos; at = err.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(prefix + " build log:\n"), 1u) << err;
  EXPECT_EQ(count(prefix + ": Unable to build program [-11]\n"), 1u) << err;
  EXPECT_EQ(count(prefix + ": Unable to set kernel arguments ["), 2u) << err;
  EXPECT_NE(err.find("deliberately broken program"), std::string::npos) << err;
  EXPECT_EQ(broken.render(chart).status, kOfxStatOK);
}

// Declarations must match in order, and each field must be 4 bytes at 4 times its index, so the
// eleventh sits at offset 40 and the fields follow one another without gaps.
void expectRecordFields(const std::vector<Field>& fields, const std::vector<std::string>& expected) {
  std::vector<std::string> declared;
  for (const Field& f : fields) declared.push_back(f.declaration);
  EXPECT_EQ(declared, expected);
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].offset, 4 * i) << fields[i].declaration;
    EXPECT_EQ(fields[i].size, 4u) << fields[i].declaration;
  }
}

// Finds the smallest box of pixels whose RGB differs, with coordinates counted from each image's
// own origin; alpha is ignored. A null pixel from b counts as changed. With no change, x2 keeps
// its default below 0 and a default Box is returned, which tests read as empty.
Box changedBox(const khost::Image& a, const khost::Image& b) {
  Box box;
  box.x1 = a.width();
  box.y1 = a.height();
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const float* p = a.at(a.bounds.x1 + x, a.bounds.y1 + y);
      const float* q = b.at(b.bounds.x1 + x, b.bounds.y1 + y);
      if (!q || p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) {
        box.x1 = std::min(box.x1, x);
        box.y1 = std::min(box.y1, y);
        box.x2 = std::max(box.x2, x);
        box.y2 = std::max(box.y2, y);
      }
    }
  if (box.x2 < 0) box = Box();
  return box;
}

// The first matching pair wins, and names not in the table pass through unchanged.
FieldOf renamed(const std::vector<std::pair<std::string, std::string>>& table) {
  return [table](const std::string& name) {
    for (const auto& [from, to] : table)
      if (from == name) return to;
    return name;
  };
}

// Writes each setting into the raw record at its field's offset: a field declared "int ..." gets a
// truncated int, and every other field a float. fieldOf may map a name to empty to skip it. A name
// that matches no field fails the expectation, and a name matching several fields writes all of
// them.
void setFields(void* record, const std::vector<Field>& fields, const Settings& s, const FieldOf& fieldOf) {
  for (const auto& [name, v] : s) {
    const std::string field = fieldOf ? fieldOf(name) : name;
    if (field.empty()) continue;
    bool known = false;
    for (const Field& f : fields) {
      if (f.name() != field) continue;
      char* at = static_cast<char*>(record) + f.offset;
      if (f.declaration.compare(0, 4, "int ") == 0) {
        const int i = static_cast<int>(v);
        std::memcpy(at, &i, sizeof i);
      } else {
        const float x = static_cast<float>(v);
        std::memcpy(at, &x, sizeof x);
      }
      known = true;
    }
    EXPECT_TRUE(known) << "no record field for " << name;
  }
}

// An empty expected box only requires the found box to be empty, and prints its corners if it is
// not.
void expectBox(const Box& got, const Box& want) {
  if (want.empty()) {
    EXPECT_TRUE(got.empty()) << got.x1 << "," << got.y1 << " to " << got.x2 << "," << got.y2;
    return;
  }
  EXPECT_EQ(got.x1, want.x1);
  EXPECT_EQ(got.y1, want.y1);
  EXPECT_EQ(got.x2, want.x2);
  EXPECT_EQ(got.y2, want.y2);
}

// Alpha 0.75 differs from the colour, so hudRenders can tell whether a render moves alpha.
khost::Image flatFrame(const OfxRectI& bounds, float v) {
  khost::Image img(bounds);
  img.fill(v, v, v, 0.75f);
  return img;
}

// Compares the first channels values of one pixel from both renders; x and y count from each
// image's origin.
bool HudRenders::changed(int x, int y, int channels) const {
  const float* a = on.at(on.bounds.x1 + x, on.bounds.y1 + y);
  const float* b = off.at(off.bounds.x1 + x, off.bounds.y1 + y);
  for (int c = 0; c < channels; ++c)
    if (a[c] != b[c]) return true;
  return false;
}

Box HudRenders::box() const { return changedBox(on, off); }

// Works like changedBox but only over columns xFrom to xTo inclusive, so a test can separate the
// parts of the HUD on either side of a split column.
Box HudRenders::box(int xFrom, int xTo) const {
  Box b;
  b.x1 = on.width();
  b.y1 = on.height();
  for (int y = 0; y < on.height(); ++y)
    for (int x = xFrom; x <= xTo; ++x)
      if (changed(x, y)) {
        b.x1 = std::min(b.x1, x);
        b.y1 = std::min(b.y1, y);
        b.x2 = std::max(b.x2, x);
        b.y2 = std::max(b.y2, y);
      }
  if (b.x2 < 0) b = Box();
  return b;
}

long HudRenders::count(int xFrom, int xTo, int channels) const {
  long n = 0;
  for (int y = 0; y < on.height(); ++y)
    for (int x = xFrom; x <= xTo; ++x) n += changed(x, y, channels);
  return n;
}

// The switch is appended last, so it overrides any setting of the same name in s, and the same
// entry is then flipped to 0 for the second render. The two renders may use different back-ends.
// The HUD-on render must leave every alpha equal to the source's.
HudRenders hudRenders(EffectHarness& h, const std::string& hudSwitch, const khost::Image& source, Settings s,
                      Backend backend, Backend offBackend) {
  s.push_back({hudSwitch, 1});
  RenderResult on = h.render(source, s, backend);
  s.back().second = 0;
  RenderResult off = h.render(source, s, offBackend);
  EXPECT_EQ(on.status, kOfxStatOK);
  EXPECT_EQ(off.status, kOfxStatOK);
  long alpha = 0;
  for (size_t i = 3; i < on.output.pixels.size(); i += 4) alpha += on.output.pixels[i] != source.pixels[i];
  EXPECT_EQ(alpha, 0) << "pixels whose alpha the HUD-on render changed";
  return HudRenders{std::move(on.output), std::move(off.output)};
}

HudRenders hudRenders(EffectHarness& h, const std::string& hudSwitch, const OfxRectI& bounds, const Settings& s,
                      Backend backend, float v) {
  return hudRenders(h, hudSwitch, flatFrame(bounds, v), s, backend, backend);
}

bool HudPanels::operator()(int x, int y) const {
  // Row y is flipped so that panel rows count from the other edge: at height 400, row 0 becomes
  // 399. Rectangles include their edges, while discs only count points strictly inside the radius.
  const int pY = height - 1 - y;
  for (const Rect& b : rects)
    if (x >= b.x1 && x <= b.x2 && pY >= b.y1 && pY <= b.y2) return true;
  for (const Disc& d : discs) {
    const float dx = static_cast<float>(x) - d.cx, dy = d.cy - static_cast<float>(pY);
    if (dx * dx + dy * dy < d.r * d.r) return true;
  }
  return false;
}

// Walks the whole grid and reports the first pixel where the two sets disagree. It returns how
// many pixels got claims, which expectHudPixels requires to be above 0 so that an empty HUD cannot
// pass.
long expectSamePixels(int width, int height, const PixelSet& got, const PixelSet& want) {
  long wrong = 0, count = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool g = got(x, y);
      count += g;
      if (g != want(x, y) && wrong++ == 0) firstX = x, firstY = y;
    }
  EXPECT_EQ(wrong, 0) << "first at " << firstX << "," << firstY;
  return count;
}

void expectHudPixels(const HudRenders& m, const PixelSet& claimed, int channels) {
  EXPECT_GT(expectSamePixels(m.on.width(), m.on.height(), [&](int x, int y) { return m.changed(x, y, channels); },
                             claimed),
            0);
}

// Columns from split to the right edge must give exactly box and count, and the columns left of
// split must give the wheel's box.
void expectBoxBesideWheel(const HudRenders& m, int split, const Box& box, long count, const Box& wheel) {
  const int right = m.on.width() - 1;
  expectBox(m.box(split, right), box);
  EXPECT_EQ(m.count(split, right), count);
  expectBox(m.box(0, split - 1), wheel);
}

void expectHudBoxes(EffectHarness& h, const std::string& hudSwitch, const std::string& sizeParam,
                    const std::vector<HudBoxCase>& cases, float v, const HudCaseCheck& more) {
  for (const HudBoxCase& c : cases) {
    // The trace names the width, the size and the back-end, so each failure points to its case.
    SCOPED_TRACE(std::to_string(c.bounds.x2 - c.bounds.x1) + " wide, " + sizeParam + " " + std::to_string(c.size) +
                 (c.backend == Backend::OpenCL ? " OpenCL" : " CPU"));
    const HudRenders m = hudRenders(h, hudSwitch, c.bounds, {{sizeParam, c.size}}, c.backend, v);
    expectBox(m.box(), c.box);
    if (more) more(c, m);
  }
}

void expectHudPanels(EffectHarness& h, const std::string& hudSwitch, const OfxRectI& bounds, const Settings& s,
                     const HudPanels& panels, HudOff off, int channels, const std::optional<Box>& box) {
  for (Backend b : {Backend::CPU, Backend::OpenCL}) {
    // With HudOff::CPU, the HUD-off reference always renders on CPU, and otherwise on the same
    // back-end as the HUD-on render.
    const HudRenders m = hudRenders(h, hudSwitch, flatFrame(bounds), s, b, off == HudOff::CPU ? Backend::CPU : b);
    if (box) expectBox(m.box(), *box);
    expectHudPixels(m, panels, channels);
  }
}

BoxAndWheelLayout::BoxAndWheelLayout(int W, int H, double hudSize, int boxX, int boxW, int boxH, int byS, float cx,
                                     float cy, float r)
    : W(W), H(H), hudSize(hudSize), boxX(boxX), boxW(boxW), boxH(boxH), byS(byS), cx(cx), cy(cy), r(r) {}

// Derives the layout from the box's right edge. The box width is boxRight - boxX, its row is byS =
// H - (W - boxRight) - boxH, and the wheel radius is half the box height. At W 1920, H 1080,
// boxRight 1860 and boxH 150, this gives byS 870 and r 75. The centre is set in the body because
// it needs r and byS, which exist only once delegation has run.
BoxAndWheelLayout::BoxAndWheelLayout(int W, int H, double hudSize, int boxX, int boxRight, int boxH, int wheelX)
    : BoxAndWheelLayout(W, H, hudSize, boxX, boxRight - boxX, boxH, H - (W - boxRight) - boxH, 0, 0, boxH / 2.0f) {
  cx = wheelX + r;
  cy = byS + r;
}

HudPanels BoxAndWheelLayout::panels() const {
  // The panel is expressed in flipped rows, which HudPanels turns back into image rows.
  return {H, {{boxX, byS, boxX + boxW, byS + boxH}}, {{cx, cy, r}}};
}

namespace {
// Renders a 64 x 32 chart through a fresh instance with the images claiming these
// formats; checks the status and the host's image counts.
void expectRefused(EffectHarness& h, const Settings& s, const std::string& clipDepth,
                   const std::string& clipComponents, const std::string& srcDepth, OfxStatus status, long fetched) {
  khost::Host& host = h.host();
  auto inst = h.instance(s);
  khost::Image src = khost::makeChart(64, 32), out(src.bounds);
  src.depth = srcDepth;
  khost::RenderRequest req;
  req.source = &src;
  req.output = &out;
  req.outputClipDepth = clipDepth;
  req.outputClipComponents = clipComponents;
  // Resetting the stats makes the counts cover only this render. Fetched and released must be
  // equal, so every image fetched is also released.
  host.resetStats();
  EXPECT_EQ(inst->render(req), status) << clipDepth << " " << clipComponents << " " << srcDepth;
  const khost::HostStats st = host.stats();
  EXPECT_EQ(st.lastRenderFetched, fetched);
  EXPECT_EQ(st.lastRenderReleased, fetched);
  EXPECT_EQ(st.releaseErrors, 0);
}
}  // namespace

// Short and byte RGBA outputs and float RGB output must each be refused as unsupported before any
// image is fetched.
void expectUnsupportedOutputsRefused(EffectHarness& h, const Settings& s) {
  for (const auto& [depth, comps] : {std::pair<std::string, std::string>{kOfxBitDepthShort, kOfxImageComponentRGBA},
                                     {kOfxBitDepthByte, kOfxImageComponentRGBA},
                                     {kOfxBitDepthFloat, kOfxImageComponentRGB}})
    expectRefused(h, s, depth, comps, kOfxBitDepthFloat, kOfxStatErrUnsupported, 0);
}

void expectMismatchedSourceRefused(EffectHarness& h, const Settings& s) {
  // A float RGBA output with a short source must fail with kOfxStatErrValue after both images are
  // fetched, and both must be released.
  expectRefused(h, s, kOfxBitDepthFloat, kOfxImageComponentRGBA, kOfxBitDepthShort, kOfxStatErrValue, 2);
}

void expectBadImagesRefused(EffectHarness& h, const Settings& s) {
  expectUnsupportedOutputsRefused(h, s);
  expectMismatchedSourceRefused(h, s);
}

void expectCudaLaunchCoversTheImage(const void* record) {
  struct {
    int w, h;
    unsigned gx, gy;
  } cases[] = {{17, 16, 2, 1}, {16, 16, 1, 1}, {16, 17, 1, 2}, {1, 1, 1, 1}, {1920, 1080, 120, 68}};
  for (const auto& c : cases) {
    unsigned gx = 0, gy = 0;
    emulatedCudaGrid(c.w, c.h, &gx, &gy);
    EXPECT_EQ(gx, c.gx) << c.w << "x" << c.h;
    EXPECT_EQ(gy, c.gy) << c.w << "x" << c.h;
  }
  // The threads past the image return: a guarded buffer keeps its guards.
  const khost::Image src = khost::makeChart(17, 3);
  // 64 extra floats past the 17 x 3 image are filled with -7. Every image float must be
  // overwritten, and every extra one must keep its guard.
  std::vector<float> out(17 * 3 * 4 + 64, -7.0f);
  ASSERT_EQ(emulatedCudaRun(nullptr, 17, 3, record, src.pixels.data(), out.data()), 0);
  for (size_t i = 0; i < 17 * 3 * 4; ++i) ASSERT_NE(out[i], -7.0f) << i;
  for (size_t i = 17 * 3 * 4; i < out.size(); ++i) ASSERT_EQ(out[i], -7.0f) << i;
}

namespace paramlog {
namespace {
// This state is shared by the wrappers: real is the host's suite, wrapped is the copy handed to
// the plug-in, and on gates logging.
std::mutex m;
Log log;
std::atomic<bool> on{false};
const OfxParameterSuiteV1* real = nullptr;
OfxParameterSuiteV1 wrapped;
const void* (*realFetch)(OfxPropertySetHandle, const char*, int) = nullptr;

OfxStatus getHandle(OfxParamSetHandle ps, const char* name, OfxParamHandle* param, OfxPropertySetHandle* props) {
  if (on && name) {
    std::lock_guard<std::mutex> lock(m);
    log.handles.push_back(name);
  }
  // The name is recorded only while on, then the call is forwarded unchanged.
  return real->paramGetHandle(ps, name, param, props);
}

// Takes the first variadic argument as the output pointer, then finds the parameter's name and
// type through the property suite. Any failed lookup returns kOfxStatErrBadHandle before anything
// is logged. The call is forwarded as double* for double parameters and int* for every other type.
OfxStatus getValueAtTime(OfxParamHandle h, OfxTime t, ...) {
  va_list ap;
  va_start(ap, t);
  void* out = va_arg(ap, void*);
  va_end(ap);
  OfxPropertySetHandle props = nullptr;
  char* name = nullptr;
  char* type = nullptr;
  if (real->paramGetPropertySet(h, &props) != kOfxStatOK ||
      khost::propertySuite()->propGetString(props, kOfxPropName, 0, &name) != kOfxStatOK ||
      khost::propertySuite()->propGetString(props, kOfxParamPropType, 0, &type) != kOfxStatOK)
    return kOfxStatErrBadHandle;
  if (on) {
    std::lock_guard<std::mutex> lock(m);
    log.reads.push_back(name);
  }
  if (std::strcmp(type, kOfxParamTypeDouble) == 0) return real->paramGetValueAtTime(h, t, static_cast<double*>(out));
  return real->paramGetValueAtTime(h, t, static_cast<int*>(out));
}

const void* fetchSuite(OfxPropertySetHandle host, const char* name, int version) {
  const void* s = realFetch(host, name, version);
  // Only version 1 of the parameter suite is intercepted: its two getters are replaced in a copy,
  // and every other suite passes through as the host gives it.
  if (s && version == 1 && std::strcmp(name, kOfxParameterSuite) == 0) {
    real = static_cast<const OfxParameterSuiteV1*>(s);
    wrapped = *real;
    wrapped.paramGetHandle = &getHandle;
    wrapped.paramGetValueAtTime = &getValueAtTime;
    return &wrapped;
  }
  return s;
}
}  // namespace

// Must run before the plug-in fetches the parameter suite, because only fetches made through the
// replaced fetchSuite receive the wrapped one.
void install(khost::Host& host) {
  realFetch = host.ofxHost()->fetchSuite;
  host.ofxHost()->fetchSuite = &fetchSuite;
}

// on is atomic, so recording can be switched while renders run; calls made outside a recording
// window are not logged.
void recording(bool yes) { on = yes; }

Log take() {
  // Swapping under the lock hands back everything logged so far and leaves the log empty for the
  // next window.
  std::lock_guard<std::mutex> lock(m);
  Log out;
  std::swap(out, log);
  return out;
}
}  // namespace paramlog

}  // namespace ktest
