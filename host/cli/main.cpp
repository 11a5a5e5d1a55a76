// kestrane-host: lists, describes and renders OFX plug-ins with the stand-in host.
#include "kestrane_host/Host.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace khost;

namespace {

// Printed to stderr after a usage error and to stdout for help. applySet also accepts yes/no for
// booleans and plain text for string, string-choice and custom params, which this text does not
// mention.
const char* kUsage =
    "usage:\n"
    "  kestrane-host list <bundle-or-binary>...\n"
    "  kestrane-host describe <bundle> [--plugin N|ID] [--context filter|general]\n"
    "  kestrane-host render <bundle> [--out out.exr] [--png out.png] [--in in.exr | --chart WxH]\n"
    "                       [--set name=value ...] [--opencl] [--time t] [--plugin N|ID] [--context C]\n"
    "  kestrane-host identity <bundle> [--set name=value ...] [--time t] [--plugin N|ID] [--context C]\n"
    "  kestrane-host chart [--out chart.exr] [--png chart.png] [--size WxH]\n"
    "\n"
    "--set takes numbers for double params (a,b,c for several components), integers or\n"
    "option labels for choices, on/off/true/false/1/0 for booleans.\n";

// Prints the reason when there is one, then the usage text, and returns 2, which is distinct from
// the 1 that fail returns.
int usage(const std::string& why) {
  if (!why.empty()) std::cerr << "kestrane-host: " << why << "\n";
  std::cerr << kUsage;
  return 2;
}

// Prints one error line and returns exit code 1; the commands return this value straight out of
// main.
int fail(const std::string& why) {
  std::cerr << "kestrane-host: " << why << "\n";
  return 1;
}

// One record for the options of every command: parseArgs fills it without knowing the command, so
// each command ignores the options it does not use (render ignores --size, chart ignores --set).
struct Args {
  std::vector<std::string> positional;
  std::string out, png, in, chart, size, plugin, context;
  std::vector<std::string> sets;
  bool opencl = false;
  // Stays 0 when --time is absent.
  double time = 0;
};

// Scans argv from index from, with options allowed anywhere among positional arguments. An option
// that takes a value consumes the next argument whatever it looks like, so "--out --png" stores
// "--png" as the output path. Stops at the first problem and returns false with err set.
bool parseArgs(int argc, char** argv, int from, Args* a, std::string* err) {
  for (int i = from; i < argc; ++i) {
    const std::string arg = argv[i];
    // Advances i past the consumed value so the loop does not read it again; fails only when the
    // option is the last argument.
    auto value = [&](std::string* dst) {
      if (i + 1 >= argc) {
        *err = arg + " needs a value";
        return false;
      }
      *dst = argv[++i];
      return true;
    };
    if (arg == "--out") {
      if (!value(&a->out)) return false;
    } else if (arg == "--png") {
      if (!value(&a->png)) return false;
    } else if (arg == "--in") {
      if (!value(&a->in)) return false;
    } else if (arg == "--chart") {
      if (!value(&a->chart)) return false;
    } else if (arg == "--size") {
      if (!value(&a->size)) return false;
    } else if (arg == "--plugin") {
      if (!value(&a->plugin)) return false;
    } else if (arg == "--context") {
      if (!value(&a->context)) return false;
    } else if (arg == "--set") {
      std::string s;
      // --set may repeat; assignments keep their command-line order, and startSession applies them
      // in that order, so a later value for the same name overrides an earlier one.
      if (!value(&s)) return false;
      a->sets.push_back(s);
    } else if (arg == "--time") {
      std::string s;
      if (!value(&s)) return false;
      char* end = nullptr;
      a->time = std::strtod(s.c_str(), &end);
      // Rejects a value with no digits parsed, and any trailing text: "1.5s" stops at 's' and
      // fails.
      if (end == s.c_str() || *end) {
        *err = "bad time " + s;
        return false;
      }
    } else if (arg == "--opencl") {
      a->opencl = true;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      *err = "unknown option " + arg;
      return false;
    } else {
      a->positional.push_back(arg);
    }
  }
  return true;
}

// Accepts WxH with 'x' or 'X', each side from 1 to 32768, and nothing after it. Whitespace around
// the parts is skipped, so "640 x 360" gives 640 and 360, while "640x360p" fails on the 'p'. The
// outputs are left unchanged on failure.
bool parseSize(const std::string& s, int* w, int* h) {
  int a = 0, b = 0;
  char x = 0, extra = 0;
  std::istringstream is(s);
  if (!(is >> a >> x >> b) || (x != 'x' && x != 'X') || (is >> extra) || a <= 0 || b <= 0 || a > 32768 || b > 32768)
    return false;
  *w = a;
  *h = b;
  return true;
}

// Strips the prefix only when s starts with it and is longer than it, so "OfxParamTypeDouble"
// becomes "Double" while the bare prefix is kept whole.
std::string shortName(std::string s, const std::string& prefix) {
  if (s.compare(0, prefix.size(), prefix) == 0 && s.size() > prefix.size()) s = s.substr(prefix.size());
  return s;
}

// Maps the short names to OFX context strings; any other text passes through unchanged, so a full
// context string also works.
std::string contextName(const std::string& c) {
  if (c == "filter") return kOfxImageEffectContextFilter;
  if (c == "general") return kOfxImageEffectContextGeneral;
  if (c == "generator") return kOfxImageEffectContextGenerator;
  return c;
}

// Returns the formatted value, or "-" when the property is absent.
std::string get(const PropertySet& p, const std::string& name) {
  return p.has(name) ? p.format(name) : std::string("-");
}

// Returns empty unless the property is string-typed with at least one element, so reading other
// property kinds as strings is avoided.
std::string getString(const PropertySet& p, const std::string& name) {
  return (p.type(name) == "string" && p.dimension(name) > 0) ? p.getString(name) : std::string();
}

// Opens the bundle and picks the plug-in: an index, an identifier, or the first image effect.
struct Loaded {
  std::shared_ptr<Bundle> bundle;
  // Stays -1 until openPlugin picks a plug-in.
  int nth = -1;
};

// True only for non-null plug-ins whose API string equals the image-effect API.
bool isImageEffect(OfxPlugin* p) {
  return p && p->pluginApi && std::string(p->pluginApi) == kOfxImageEffectPluginApi;
}

// Returns true with out->nth set, or false with err set; out->bundle stays open either way once
// Bundle::open succeeds.
bool openPlugin(const std::string& path, const std::string& which, Loaded* out, std::string* err) {
  out->bundle = Bundle::open(path, err);
  if (!out->bundle) return false;
  const int n = out->bundle->numberOfPlugins();
  if (n <= 0) {
    *err = path + " has no plug-ins";
    return false;
  }
  if (!which.empty()) {
    char* end = nullptr;
    const long idx = std::strtol(which.c_str(), &end, 10);
    // The whole text must parse as a decimal number to count as an index. An out-of-range number
    // fails at once instead of being tried as an identifier, while "2a" falls through to the
    // identifier search.
    if (end != which.c_str() && !*end) {
      if (idx < 0 || idx >= n) {
        *err = "no plug-in " + which + " (the binary has " + std::to_string(n) + ")";
        return false;
      }
      out->nth = static_cast<int>(idx);
      return true;
    }
    for (int i = 0; i < n; ++i) {
      OfxPlugin* p = out->bundle->plugin(i);
      if (p && p->pluginIdentifier && which == p->pluginIdentifier) {
        out->nth = i;
        return true;
      }
    }
    *err = "no plug-in with identifier " + which;
    return false;
  }
  // With no selection, the first plug-in with the image-effect API wins, skipping null entries and
  // other APIs.
  for (int i = 0; i < n; ++i)
    if (isImageEffect(out->bundle->plugin(i))) {
      out->nth = i;
      return true;
    }
  *err = path + " holds no image-effect plug-in";
  return false;
}

// A requested context must appear in the supported list. Without a request, filter is tried before
// general, so the generator context is reached only by asking for it.
bool chooseContext(Effect& fx, const std::string& requested, std::string* ctx, std::string* err) {
  const auto supported = fx.supportedContexts();
  if (!requested.empty()) {
    *ctx = contextName(requested);
    if (std::find(supported.begin(), supported.end(), *ctx) == supported.end()) {
      *err = "the plug-in does not support the context " + requested;
      return false;
    }
    return true;
  }
  for (const char* c : {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral})
    if (std::find(supported.begin(), supported.end(), c) != supported.end()) {
      *ctx = c;
      return true;
    }
  *err = "the plug-in supports neither the filter nor the general context";
  return false;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Each comma-separated item must parse completely, so "1,,2" and "1,x" fail. A trailing comma ends
// the items without adding an empty one. An empty string gives no items and returns false.
bool parseDoubles(const std::string& s, std::vector<double>* out) {
  out->clear();
  std::string item;
  std::istringstream is(s);
  while (std::getline(is, item, ',')) {
    char* end = nullptr;
    const double v = std::strtod(item.c_str(), &end);
    if (item.empty() || end == item.c_str() || *end) return false;
    out->push_back(v);
  }
  return !out->empty();
}

// Splits at the first '=', so the value may itself contain '='; the name must be non-empty. The
// result stays kOfxStatErrValue whenever no branch accepts the value, for example a boolean
// "maybe".
OfxStatus applySet(Instance& inst, const std::string& assignment, std::string* err) {
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos || eq == 0) {
    *err = "--set wants name=value, not " + assignment;
    return kOfxStatErrValue;
  }
  const std::string name = assignment.substr(0, eq), value = assignment.substr(eq + 1);
  const std::string type = inst.paramType(name);
  if (type.empty()) {
    std::string all;
    for (const auto& n : inst.paramNames()) all += " " + n;
    *err = "no parameter " + name + "; the plug-in has:" + all;
    // An unknown name fails with the full list of parameter names, each preceded by a space.
    return kOfxStatErrUnknown;
  }
  OfxStatus st = kOfxStatErrValue;
  if (type == kOfxParamTypeBoolean) {
    const std::string v = lower(value);
    if (v == "on" || v == "true" || v == "1" || v == "yes") st = inst.setBool(name, true);
    else if (v == "off" || v == "false" || v == "0" || v == "no") st = inst.setBool(name, false);
  } else if (type == kOfxParamTypeChoice) {
    char* end = nullptr;
    const long idx = std::strtol(value.c_str(), &end, 10);
    // An integer value is taken as an index, including a negative one, which the instance's setInt
    // then judges. Otherwise the value is matched against the option labels case-insensitively.
    // Because the loop does not stop at a match, the last matching label wins.
    if (!value.empty() && !*end) {
      st = inst.setInt(name, static_cast<int>(idx));
    } else if (PropertySet* p = inst.paramProps(name)) {
      const auto options = p->type(kOfxParamPropChoiceOption) == "string" ? p->getStrings(kOfxParamPropChoiceOption)
                                                                          : std::vector<std::string>{};
      for (size_t k = 0; k < options.size(); ++k)
        if (lower(options[k]) == lower(value)) st = inst.setInt(name, static_cast<int>(k));
    }
  } else if (type == kOfxParamTypeString || type == kOfxParamTypeStrChoice || type == kOfxParamTypeCustom) {
    st = inst.setString(name, value);
  } else {
    std::vector<double> v;
    // A single number goes to setDouble for the double-valued kinds, including RGB, RGBA, 2D and
    // 3D, and to setInt for the rest, truncated toward zero, so 2.7 sets 2. Several numbers go to
    // setValues.
    if (parseDoubles(value, &v)) st = v.size() == 1 ? (type == kOfxParamTypeDouble || type == kOfxParamTypeRGB ||
                                                               type == kOfxParamTypeRGBA || type == kOfxParamTypeDouble2D ||
                                                               type == kOfxParamTypeDouble3D
                                                           ? inst.setDouble(name, v[0])
                                                           : inst.setInt(name, static_cast<int>(v[0])))
                                                    : inst.setValues(name, v);
  }
  // The message names the type without its OfxParamType prefix, e.g. "(Double)".
  if (st != kOfxStatOK) *err = "cannot set " + name + " (" + shortName(type, "OfxParamType") + ") to " + value;
  return st;
}

// ---------------------------------------------------------------------------

int cmdList(const Args& a) {
  // A bundle that fails to open sets the exit code to 1 but does not stop the remaining paths.
  if (a.positional.empty()) return usage("list needs at least one bundle");
  int rc = 0;
  for (const std::string& path : a.positional) {
    std::string err;
    auto bundle = Bundle::open(path, &err);
    if (!bundle) {
      std::cerr << "kestrane-host: " << err << "\n";
      rc = 1;
      continue;
    }
    std::cout << bundle->binaryPath() << "\n";
    const int n = bundle->numberOfPlugins();
    // Each bundle gets its own quiet host, so plug-in messages do not mix into the listing.
    HostOptions opts;
    opts.printMessages = false;
    Host host(opts);
    for (int i = 0; i < n; ++i) {
      OfxPlugin* p = bundle->plugin(i);
      if (!p) {
        std::cout << "  [" << i << "] (null plug-in)\n";
        rc = 1;
        continue;
      }
      std::cout << "  [" << i << "] " << (p->pluginIdentifier ? p->pluginIdentifier : "(no identifier)") << " v"
                << p->pluginVersionMajor << "." << p->pluginVersionMinor;
      if (!isImageEffect(p)) {
        std::cout << "  (API " << (p->pluginApi ? p->pluginApi : "?") << ", not an image effect)\n";
        continue;
      }
      // Only image-effect plug-ins are described, to read their label and grouping; a failed
      // describe sets rc to 1 and the listing moves on.
      Effect fx(host, bundle, i);
      const OfxStatus st = fx.describe();
      if (!succeeded(st)) {
        std::cout << "  (describe failed: " << statusName(st) << ")\n";
        rc = 1;
        continue;
      }
      std::cout << "  label=\"" << getString(fx.effectProps(), kOfxPropLabel) << "\" grouping=\""
                << getString(fx.effectProps(), kOfxImageEffectPluginPropGrouping) << "\"\n";
    }
  }
  return rc;
}

// Describes the plug-in in general, then in the chosen context. It then prints the context's
// effect properties, clips and parameters, with the OFX prefixes trimmed from type and context
// names.
int cmdDescribe(const Args& a) {
  if (a.positional.size() != 1) return usage("describe needs one bundle");
  std::string err;
  Loaded l;
  if (!openPlugin(a.positional[0], a.plugin, &l, &err)) return fail(err);
  HostOptions opts;
  Host host(opts);
  Effect fx(host, l.bundle, l.nth);
  OfxStatus st = fx.describe();
  if (!succeeded(st)) return fail("describe failed: " + statusName(st));
  std::string ctx;
  if (!chooseContext(fx, a.context, &ctx, &err)) return fail(err);
  st = fx.describeInContext(ctx);
  if (!succeeded(st)) return fail("describe in context " + ctx + " failed: " + statusName(st));

  std::cout << "plug-in " << fx.identifier() << " v" << fx.plugin()->pluginVersionMajor << "."
            << fx.plugin()->pluginVersionMinor << " (" << l.bundle->binaryPath() << ")\n";
  std::cout << "effect properties:\n";
  const PropertySet& ep = fx.contextProps(ctx);
  for (const auto& n : ep.names()) std::cout << "  " << n << " = " << ep.format(n) << "\n";
  std::cout << "context " << shortName(ctx, "OfxImageEffectContext") << "\n";
  std::cout << "clips:\n";
  for (const ClipDesc& c : fx.clips(ctx)) {
    std::cout << "  " << c.name << ": components " << get(c.props, kOfxImageEffectPropSupportedComponents)
              << ", optional " << get(c.props, kOfxImageClipPropOptional) << ", tiles "
              << get(c.props, kOfxImageEffectPropSupportsTiles) << "\n";
  }
  std::cout << "parameters:\n";
  for (const ParamDesc& p : fx.params(ctx)) {
    const PropertySet& pp = p.props;
    std::cout << "  " << p.name << " (" << shortName(p.type, "OfxParamType") << ")\n";
    std::cout << "    label " << get(pp, kOfxPropLabel) << "\n";
    const std::string label = getString(pp, kOfxPropLabel);
    // Short and long labels start as the name; only ones the plug-in set are worth showing.
    auto own = [&](const char* prop) {
      const std::string v = getString(pp, prop);
      return v != label && v != p.name;
    };
    if (own(kOfxPropShortLabel) || own(kOfxPropLongLabel))
      std::cout << "    short/long label " << get(pp, kOfxPropShortLabel) << " / " << get(pp, kOfxPropLongLabel) << "\n";
    if (pp.has(kOfxParamPropHint) && !getString(pp, kOfxParamPropHint).empty())
      std::cout << "    hint " << get(pp, kOfxParamPropHint) << "\n";
    if (pp.has(kOfxParamPropParent) && !getString(pp, kOfxParamPropParent).empty())
      std::cout << "    parent " << get(pp, kOfxParamPropParent) << "\n";
    if (pp.has(kOfxParamPropPageChild)) std::cout << "    children " << get(pp, kOfxParamPropPageChild) << "\n";
    if (pp.has(kOfxParamPropDefault)) std::cout << "    default " << get(pp, kOfxParamPropDefault) << "\n";
    if (pp.has(kOfxParamPropMin))
      std::cout << "    range " << get(pp, kOfxParamPropMin) << " .. " << get(pp, kOfxParamPropMax) << "\n";
    if (pp.has(kOfxParamPropDisplayMin))
      std::cout << "    display " << get(pp, kOfxParamPropDisplayMin) << " .. " << get(pp, kOfxParamPropDisplayMax)
                << "\n";
    if (pp.has(kOfxParamPropIncrement)) std::cout << "    increment " << get(pp, kOfxParamPropIncrement) << "\n";
    if (pp.has(kOfxParamPropChoiceOption)) std::cout << "    options " << get(pp, kOfxParamPropChoiceOption) << "\n";
    if (pp.has(kOfxParamPropAnimates)) std::cout << "    animates " << get(pp, kOfxParamPropAnimates) << "\n";
    // Printed only when the property is int-typed and non-zero.
    if (pp.has(kOfxParamPropSecret) && pp.type(kOfxParamPropSecret) == "int" && pp.getInt(kOfxParamPropSecret))
      std::cout << "    secret 1\n";
  }
  return 0;
}

// Loads, describes and instantiates the plug-in of a render or identity command.
struct Session {
  std::unique_ptr<Host> host;
  Loaded loaded;
  std::unique_ptr<Effect> fx;
  std::string ctx;
  std::unique_ptr<Instance> inst;
};

// Runs, in order: pick the plug-in, make a host, describe, choose a context, create an instance
// and apply the --set assignments in command-line order. The first failure stops the chain and
// leaves its message in err.
bool startSession(const Args& a, Session* s, std::string* err) {
  if (a.positional.size() != 1) {
    *err = "needs exactly one bundle";
    return false;
  }
  if (!openPlugin(a.positional[0], a.plugin, &s->loaded, err)) return false;
  s->host = std::make_unique<Host>();
  s->fx = std::make_unique<Effect>(*s->host, s->loaded.bundle, s->loaded.nth);
  OfxStatus st = s->fx->describe();
  if (!succeeded(st)) {
    *err = "describe failed: " + statusName(st);
    return false;
  }
  if (!chooseContext(*s->fx, a.context, &s->ctx, err)) return false;
  s->inst = s->fx->createInstance(s->ctx, &st);
  if (!s->inst) {
    *err = "creating an instance failed: " + statusName(st);
    return false;
  }
  for (const std::string& assignment : a.sets)
    if (applySet(*s->inst, assignment, err) != kOfxStatOK) return false;
  return true;
}

// --in reads an EXR file. Otherwise a chart is generated at the --chart size, or at 256x144 when
// none is given.
bool loadSource(const Args& a, Image* img, std::string* err) {
  if (!a.in.empty() && !a.chart.empty()) {
    *err = "--in and --chart exclude each other";
    return false;
  }
  if (!a.in.empty()) return readExr(a.in, *img, err);
  int w = 256, h = 144;
  if (!a.chart.empty() && !parseSize(a.chart, &w, &h)) {
    *err = "bad chart size " + a.chart + " (want WxH)";
    return false;
  }
  *img = makeChart(w, h);
  return true;
}

// The output image takes the source's bounds. Status, backend and image counts are printed before
// the status is checked, so they also appear for a failed render.
int cmdRender(const Args& a) {
  if (a.out.empty() && a.png.empty()) return usage("render needs --out and/or --png");
  Session s;
  std::string err;
  if (!startSession(a, &s, &err)) return fail(err);
  Image source;
  if (!loadSource(a, &source, &err)) return fail(err);
  Image output(source.bounds);

  RenderRequest req;
  req.time = a.time;
  req.source = &source;
  req.output = &output;
  std::string backend = "CPU";
  if (a.opencl) {
    const std::string support = getString(s.fx->contextProps(s.ctx), kOfxImageEffectPropOpenCLRenderSupported);
    // OpenCL is attempted only when the context reports "true" or "needed" and a shared device
    // exists; otherwise the render stays on the CPU backend.
    if (support != "true" && support != "needed")
      return fail("the plug-in does not render with OpenCL (OpenCLRenderSupported is \"" + support + "\")");
    OpenCLDevice* dev = OpenCLDevice::shared();
    if (!dev) return fail("no OpenCL device (is an ICD such as PoCL installed?)");
    req.backend = RenderRequest::Backend::OpenCL;
    backend = "OpenCL (" + dev->platformName() + ", " + dev->deviceName() + ")";
  }
  const OfxStatus st = s.inst->render(req);
  const HostStats stats = s.host->stats();
  std::cout << "status: " << statusName(st) << "\n";
  std::cout << "backend: " << backend << "\n";
  std::cout << "images: " << stats.lastRenderFetched << " fetched, " << stats.lastRenderReleased << " released\n";
  if (st != kOfxStatOK) {
    std::string why = "render failed: " + statusName(st);
    if (!s.inst->lastError().empty()) why += " (" + s.inst->lastError() + ")";
    return fail(why);
  }
  // A fetch/release mismatch only warns: the images are still written and the exit code stays 0.
  if (stats.lastRenderFetched != stats.lastRenderReleased || stats.releaseErrors)
    std::cerr << "kestrane-host: warning: the plug-in did not release its images properly\n";
  if (!a.out.empty()) {
    if (!writeExr(a.out, output, &err)) return fail(err);
    std::cout << "wrote " << a.out << "\n";
  }
  if (!a.png.empty()) {
    if (!writePngPreview(a.png, output, &err)) return fail(err);
    std::cout << "wrote " << a.png << "\n";
  }
  return 0;
}

// kOfxStatReplyDefault counts as success, and identity then stays false, so "no" is printed.
// Nothing is rendered or written.
int cmdIdentity(const Args& a) {
  Session s;
  std::string err;
  if (!startSession(a, &s, &err)) return fail(err);
  Image source;
  if (!loadSource(a, &source, &err)) return fail(err);
  Image output(source.bounds);
  RenderRequest req;
  req.time = a.time;
  req.source = &source;
  req.output = &output;
  bool identity = false;
  std::string clip;
  double t = 0;
  const OfxStatus st = s.inst->isIdentity(req, &identity, &clip, &t);
  if (st != kOfxStatOK && st != kOfxStatReplyDefault) return fail("is-identity failed: " + statusName(st));
  if (identity)
    std::cout << "identity: yes (clip " << clip << ", time " << t << ")\n";
  else
    std::cout << "identity: no\n";
  return 0;
}

// Needs no bundle; the size defaults to 256x144, as in loadSource.
int cmdChart(const Args& a) {
  if (!a.positional.empty()) return usage("chart takes no bundle");
  if (a.out.empty() && a.png.empty()) return usage("chart needs --out and/or --png");
  int w = 256, h = 144;
  if (!a.size.empty() && !parseSize(a.size, &w, &h)) return fail("bad size " + a.size + " (want WxH)");
  const Image chart = makeChart(w, h);
  std::string err;
  if (!a.out.empty()) {
    if (!writeExr(a.out, chart, &err)) return fail(err);
    std::cout << "wrote " << a.out << "\n";
  }
  if (!a.png.empty()) {
    if (!writePngPreview(a.png, chart, &err)) return fail(err);
    std::cout << "wrote " << a.png << "\n";
  }
  return 0;
}

}  // namespace

// Help is answered before any parsing. Options are parsed before the command is checked, so a bad
// option is reported ahead of an unknown command. An exception escaping a command ends with exit
// code 1.
int main(int argc, char** argv) {
  if (argc < 2) return usage("");
  const std::string cmd = argv[1];
  if (cmd == "-h" || cmd == "--help" || cmd == "help") {
    std::cout << kUsage;
    return 0;
  }
  Args a;
  std::string err;
  if (!parseArgs(argc, argv, 2, &a, &err)) return usage(err);
  try {
    if (cmd == "list") return cmdList(a);
    if (cmd == "describe") return cmdDescribe(a);
    if (cmd == "render") return cmdRender(a);
    if (cmd == "identity") return cmdIdentity(a);
    if (cmd == "chart") return cmdChart(a);
  } catch (const std::exception& e) {
    return fail(std::string("unexpected error: ") + e.what());
  }
  return usage("unknown command " + cmd);
}
