// Render throughput of every bundle through the stand-in host.
//
//   kestrane-bench [--size WxH] [--reps N] [--threads N] [--no-opencl] [--help] [BundleName ...]
//
// For each bundle, at its default settings and at its stressed setting
// (bench/stress/<Name>.txt: every stage of its engine active, HUD on): the render
// action alone (images allocated before timing), median of N runs on the CPU with all
// the host's threads, in Mpixel/s and as the ratio to the pass-through bundle on the
// same skeleton, timed again just before each effect so that drift in the machine's
// speed does not skew the ratio; then OpenCL on the host's device (PoCL here: a regression guard, not
// a speed target). The host's own share is the time of a render whose window is one
// pixel.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "kestrane_host/Host.h"

namespace {

struct Options {
  int width = 3840, height = 2160, reps = 5;
  unsigned threads = 0;  // 0: every CPU
  bool openCL = true;
  std::vector<std::string> bundles;
};

const char* const kUsage =
    "usage: kestrane-bench [--size WxH] [--reps N] [--threads N] [--no-opencl] [--help] [BundleName ...]\n"
    "  Times each bundle's render of a WxH float RGBA chart (default 3840x2160) on the CPU,\n"
    "  with every thread of the host (or N), and through OpenCL, at its default settings and\n"
    "  at the stressed setting of bench/stress/<Name>.txt; median of N runs (default 5).\n"
    "  Each ratio is to the pass-through bundle timed just before, on the same threads.\n"
    "  BundleName is the effect's name without the Kestrane prefix (Punch, Tone...);\n"
    "  none: every bundle built.\n";

using Settings = std::vector<std::pair<std::string, double>>;

// A stressed setting: one identifier=value per line, '#' starts a comment.
bool readStress(const std::string& name, Settings* out, std::string* err) {
  const std::string path = std::string(KESTRANE_STRESS_DIR) + "/" + name + ".txt";
  std::ifstream f(path);
  if (!f) {
    *err = "no stressed setting (" + path + ")";
    return false;
  }
  std::string line;
  int n = 0;
  while (std::getline(f, line)) {
    ++n;
    line = line.substr(0, line.find('#'));
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    const std::size_t eq = word.find('=');
    char* end = nullptr;
    const double v = eq == std::string::npos ? 0.0 : std::strtod(word.c_str() + eq + 1, &end);
    if (eq == std::string::npos || eq == 0 || !end || *end) {
      *err = path + ":" + std::to_string(n) + ": expected identifier=value";
      return false;
    }
    out->emplace_back(word.substr(0, eq), v);
  }
  return true;
}

std::vector<std::string> allBundles() {
  std::vector<std::string> names;
  if (DIR* d = opendir(KESTRANE_BUNDLE_DIR)) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      const std::string suffix = ".ofx.bundle";
      if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0 &&
          n.rfind("Kestrane", 0) == 0) {
        n = n.substr(8, n.size() - 8 - suffix.size());
        if (n != "BenchCopy" && n.find("BrokenCL") == std::string::npos) names.push_back(n);
      }
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

khost::HostOptions hostOptions(unsigned threads) {
  khost::HostOptions o;
  o.numCPUs = threads;
  return o;
}

struct Bench {
  khost::Host host;
  std::shared_ptr<khost::Bundle> bundle;
  std::unique_ptr<khost::Effect> effect;
  std::unique_ptr<khost::Instance> instance;
  bool ok = false;

  Bench(const std::string& name, unsigned threads) : host(hostOptions(threads)) {
    std::string err;
    bundle = khost::Bundle::open(std::string(KESTRANE_BUNDLE_DIR) + "/Kestrane" + name + ".ofx.bundle", &err);
    if (!bundle) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), err.c_str());
      return;
    }
    effect.reset(new khost::Effect(host, bundle, 0));
    OfxStatus st = kOfxStatOK;
    instance = effect->createInstance(kOfxImageEffectContextFilter, &st);
    ok = instance && st == kOfxStatOK;
  }

  // Applies the settings over the current values; false (and a message) on an
  // identifier the effect does not have.
  bool apply(const Settings& settings) {
    for (const auto& [id, v] : settings) {
      const std::string type = instance->paramType(id);
      OfxStatus st = kOfxStatErrUnknown;
      if (type == kOfxParamTypeDouble)
        st = instance->setDouble(id, v);
      else if (type == kOfxParamTypeChoice || type == kOfxParamTypeBoolean)
        st = instance->setInt(id, static_cast<int>(v));
      if (st != kOfxStatOK) {
        std::fprintf(stderr, "cannot set %s=%g\n", id.c_str(), v);
        return false;
      }
    }
    return true;
  }

  // Seconds spent in the plug-in's render action (and the queue's finish on OpenCL).
  double run(khost::Image& src, khost::Image& out, OfxRectI window, bool openCL) {
    khost::RenderRequest req;
    req.source = &src;
    req.output = &out;
    req.window = window;
    req.sequenceActions = false;
    if (openCL) req.backend = khost::RenderRequest::Backend::OpenCL;
    const OfxStatus st = instance->render(req);
    if (st != kOfxStatOK) {
      std::fprintf(stderr, "render failed: %s\n", khost::statusName(st).c_str());
      return -1;
    }
    return host.stats().lastActionSeconds;
  }

  double medianOf(int reps, khost::Image& src, khost::Image& out, OfxRectI window, bool openCL) {
    std::vector<double> t;
    run(src, out, window, openCL);  // warm-up: OpenCL builds its program here
    for (int i = 0; i < reps; ++i) t.push_back(run(src, out, window, openCL));
    return median(t);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!std::strcmp(a, "--size") && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0) {
        std::fprintf(stderr, "kestrane-bench: --size takes WxH, e.g. 3840x2160\n");
        return 2;
      }
    } else if (!std::strcmp(a, "--reps") && i + 1 < argc) {
      o.reps = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(a, "--threads") && i + 1 < argc) {
      const int n = std::atoi(argv[++i]);
      if (n <= 0) {
        std::fprintf(stderr, "kestrane-bench: --threads takes a positive number\n");
        return 2;
      }
      o.threads = static_cast<unsigned>(n);
    } else if (!std::strcmp(a, "--no-opencl")) {
      o.openCL = false;
    } else if (a[0] == '-') {
      std::fprintf(stderr, "kestrane-bench: unknown option %s\n%s", a, kUsage);
      return 2;
    } else {
      o.bundles.push_back(a);
    }
  }
  if (o.bundles.empty()) o.bundles = allBundles();
  if (o.openCL && !khost::OpenCLDevice::shared()) o.openCL = false;

  khost::Image src = khost::makeChart(o.width, o.height);
  khost::Image out(src.bounds);
  const double mpix = static_cast<double>(o.width) * o.height / 1e6;
  const OfxRectI full = src.bounds, onePixel{0, 0, 1, 1};

  Bench copy("BenchCopy", o.threads);
  if (!copy.ok) return 1;
  const double copyCpu = copy.medianOf(o.reps, src, out, full, false);
  const double hostShare = copy.medianOf(o.reps, src, out, onePixel, false);
  std::printf("frame %dx%d float RGBA, %u CPU threads, %d runs (median)\n", o.width, o.height,
              copy.host.numCPUs(), o.reps);
  std::printf("pass-through copy: %.1f Mpixel/s (%.2f ms); host's own share per render: %.3f ms\n",
              mpix / copyCpu, copyCpu * 1e3, hostShare * 1e3);
  // "time / copy": how many pass-through renders one render of the effect costs.
  std::printf("%-12s %-9s %14s %12s %16s\n", "effect", "setting", "CPU Mpixel/s", "time / copy",
              "OpenCL Mpixel/s");
  int status = 0;
  for (const std::string& name : o.bundles) {
    Settings stress;
    std::string err;
    const bool haveStress = readStress(name, &stress, &err);
    Bench b(name, o.threads);
    if (!b.ok) {
      std::printf("%-12s %-9s %14s\n", name.c_str(), "-", "failed");
      status = 1;
      continue;
    }
    for (int stressed = 0; stressed < 2; ++stressed) {
      const char* label = stressed ? "stressed" : "default";
      if (stressed && (!haveStress || !b.apply(stress))) {
        std::printf("%-12s %-9s %14s\n", name.c_str(), label, haveStress ? "failed" : "-");
        if (!haveStress) std::fprintf(stderr, "%s: %s\n", name.c_str(), err.c_str());
        status = 1;
        continue;
      }
      const double copyNow = copy.medianOf(o.reps, src, out, full, false);
      const double cpu = b.medianOf(o.reps, src, out, full, false);
      if (cpu < 0) {
        std::printf("%-12s %-9s %14s\n", name.c_str(), label, "failed");
        status = 1;
        continue;
      }
      double cl = 0;
      if (o.openCL) cl = b.medianOf(std::max(1, o.reps / 2), src, out, full, true);
      char clText[32] = "-";
      if (o.openCL) std::snprintf(clText, sizeof clText, cl < 0 ? "failed" : "%.1f", mpix / cl);
      std::printf("%-12s %-9s %14.1f %12.1f %16s\n", name.c_str(), label, mpix / cpu, cpu / copyNow, clText);
      std::fflush(stdout);
    }
  }
  return status;
}
