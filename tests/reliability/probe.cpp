/*
 * Reads an effect's parameters from their descriptors, produces in-range and out-of-range values
 * and sets them on an instance, then checks a finished render: the output pixels, the host's image
 * counters and the text on standard error. readPage yields the ParamInfo entries that inRange,
 * outOfRange and setValue work from. The check functions take what a test collected and return an
 * empty string when every rule holds, otherwise a message naming the first broken rule and the
 * pixel where it broke. Nothing is kept between calls; unexpectedStderr only tracks, while it
 * walks the text, whether it is inside a build log.
 */
#include "probe.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace kprobe {

namespace {
// A property declared as double or int is read as a double; a missing or differently typed one
// gives the fallback, so a parameter without a min gets the lowest double as its min.
double propDouble(const khost::PropertySet& p, const char* name, double fallback) {
  if (p.type(name) == "double") return p.getDouble(name);
  if (p.type(name) == "int") return p.getInt(name);
  return fallback;
}

// Half-open on both axes: {0,0,2,2} holds only the four pixels with x and y in 0..1.
bool inside(const OfxRectI& r, int x, int y) { return x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2; }

std::string where(int x, int y) {
  std::ostringstream s;
  s << " at (" << x << ", " << y << ")";
  return s.str();
}

std::string pixelText(const float* p) {
  std::ostringstream s;
  s << "[" << p[0] << ", " << p[1] << ", " << p[2] << ", " << p[3] << "]";
  return s.str();
}
}  // namespace

// Only Double, Choice and Boolean entries are kept, in descriptor order, which is the order every
// Values vector is indexed by.
std::vector<ParamInfo> readPage(const khost::Effect& effect, const std::string& context) {
  std::vector<ParamInfo> out;
  for (const khost::ParamDesc& d : effect.params(context)) {
    ParamInfo p;
    p.name = d.name;
    if (d.type == kOfxParamTypeDouble) {
      p.kind = ParamInfo::Kind::Double;
      p.def = propDouble(d.props, kOfxParamPropDefault, 0);
      p.min = propDouble(d.props, kOfxParamPropMin, -std::numeric_limits<double>::max());
      p.max = propDouble(d.props, kOfxParamPropMax, std::numeric_limits<double>::max());
    } else if (d.type == kOfxParamTypeChoice) {
      p.kind = ParamInfo::Kind::Choice;
      // options is the number of option strings; with none, the range collapses to 0..0.
      p.options = d.props.dimension(kOfxParamPropChoiceOption);
      p.def = propDouble(d.props, kOfxParamPropDefault, 0);
      p.min = 0;
      p.max = p.options > 0 ? p.options - 1 : 0;
    } else if (d.type == kOfxParamTypeBoolean) {
      p.kind = ParamInfo::Kind::Boolean;
      p.def = propDouble(d.props, kOfxParamPropDefault, 0);
      p.min = 0;
      p.max = 1;
    } else {
      continue;  // pages and groups hold no value
    }
    out.push_back(p);
  }
  return out;
}

// Integer kinds: NaN becomes 0, values at or beyond the int limits saturate, and the rest are
// truncated toward zero, so 2.9 gives 2, -0.7 gives 0, 1e9 stays 1000000000 and 1e30 gives
// INT_MAX.
OfxStatus setValue(khost::Instance& inst, const ParamInfo& p, double value) {
  if (p.kind == ParamInfo::Kind::Double) return inst.setDouble(p.name, value);
  int v = 0;
  if (std::isnan(value))
    v = 0;
  else if (value >= static_cast<double>(std::numeric_limits<int>::max()))
    v = std::numeric_limits<int>::max();
  else if (value <= static_cast<double>(std::numeric_limits<int>::min()))
    v = std::numeric_limits<int>::min();
  else
    v = static_cast<int>(value);
  return inst.setInt(p.name, v);
}

// For integer kinds both ends are included, so three choices draw 0, 1 or 2, returned as a double.
double inRange(const ParamInfo& p, std::mt19937& rng) {
  if (p.kind == ParamInfo::Kind::Double) {
    std::uniform_real_distribution<double> d(p.min, p.max);
    return d(rng);
  }
  std::uniform_int_distribution<int> d(static_cast<int>(p.min), static_cast<int>(p.max));
  return d(rng);
}

std::vector<double> outOfRange(const ParamInfo& p) {
  const double inf = std::numeric_limits<double>::infinity();
  switch (p.kind) {
    case ParamInfo::Kind::Double: {
      // A zero or negative width is replaced by 1 so the first two values still leave the range;
      // for min 0 and max 1 the list is -1, 2, -0.001, 1.001, NaN, inf, -inf, 1e30, -1e30.
      const double span = p.max - p.min > 0 ? p.max - p.min : 1.0;
      return {p.min - span, p.max + span, p.min - 1e-3, p.max + 1e-3, std::nan(""), inf, -inf, 1e30, -1e30};
    }
    case ParamInfo::Kind::Choice:
      // For three options this gives -1, 3, 10, 1e9, -1e9, INT_MAX and INT_MIN; the last two also
      // exercise the saturation in setValue.
      return {-1.0, static_cast<double>(p.options), static_cast<double>(p.options) + 7, 1e9, -1e9,
              static_cast<double>(std::numeric_limits<int>::max()),
              static_cast<double>(std::numeric_limits<int>::min())};
    case ParamInfo::Kind::Boolean:
      return {2.0, -1.0, static_cast<double>(std::numeric_limits<int>::max()),
              static_cast<double>(std::numeric_limits<int>::min())};
    case ParamInfo::Kind::Other:
      break;
  }
  return {};
}

// The NaN test comes first because NaN never equals itself; the bit comparison then also tells +0
// from -0.
bool sameValue(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool isHostile(float v) { return !std::isfinite(v) || std::fabs(v) > 1e30f; }

std::string checkCpuRender(const khost::Image* source, const khost::Image& output, float sentinel,
                           const OfxRectI& window, OfxStatus status, bool checkFinite) {
  if (status != kOfxStatOK) return "render failed with " + khost::statusName(status);
  const OfxRectI& ob = output.bounds;
  // runs is false for an empty, inverted or partly outside window; then the whole output must
  // still hold the sentinel.
  const bool runs = window.x1 < window.x2 && window.y1 < window.y2 && ob.x1 <= window.x1 && window.x2 <= ob.x2 &&
                    ob.y1 <= window.y1 && window.y2 <= ob.y2;
  for (int y = ob.y1; y < ob.y2; ++y)
    for (int x = ob.x1; x < ob.x2; ++x) {
      const float* o = output.at(x, y);
      if (!runs || !inside(window, x, y)) {
        for (int c = 0; c < 4; ++c)
          if (!sameValue(o[c], sentinel)) return "pixel outside the render window written" + where(x, y);
        continue;
      }
      // A source pixel exists only inside the source's own bounds; with a null source every window
      // pixel must be transparent black.
      const float* s = (source && inside(source->bounds, x, y)) ? source->at(x, y) : nullptr;
      if (!s) {
        for (int c = 0; c < 4; ++c)
          if (o[c] != 0.0f) return "no source pixel but output " + pixelText(o) + where(x, y);
        continue;
      }
      // Alpha is compared bit for bit, so a NaN source alpha must come out as NaN.
      if (!sameValue(o[3], s[3]))
        return "alpha " + std::to_string(o[3]) + " of source alpha " + std::to_string(s[3]) + where(x, y) +
               ", source " + pixelText(s);
      // Finite colour is only required when all four source channels are non-hostile; one inf or
      // NaN channel, alpha included, exempts the whole pixel.
      if (checkFinite && !isHostile(s[0]) && !isHostile(s[1]) && !isHostile(s[2]) && !isHostile(s[3]))
        for (int c = 0; c < 3; ++c)
          if (!std::isfinite(o[c]))
            return "non-finite output " + pixelText(o) + " of finite source " + pixelText(s) + where(x, y);
    }
  return "";
}

// Every channel of every pixel must still equal the sentinel.
std::string checkUntouched(const khost::Image& output, float sentinel) {
  for (int y = output.bounds.y1; y < output.bounds.y2; ++y)
    for (int x = output.bounds.x1; x < output.bounds.x2; ++x) {
      const float* o = output.at(x, y);
      for (int c = 0; c < 4; ++c)
        if (!sameValue(o[c], sentinel)) return "output written by a failed render" + where(x, y);
    }
  return "";
}

std::string checkImages(const khost::HostStats& before, const khost::HostStats& after) {
  std::ostringstream s;
  // Fetched and released are the counts of the last render alone; release errors and leaks
  // accumulate over the host's life, so only their growth since before counts.
  if (after.lastRenderFetched != after.lastRenderReleased)
    s << after.lastRenderFetched << " images fetched but " << after.lastRenderReleased << " released; ";
  if (after.releaseErrors != before.releaseErrors)
    s << (after.releaseErrors - before.releaseErrors) << " bad releases; ";
  if (after.imagesLeaked != before.imagesLeaked) s << (after.imagesLeaked - before.imagesLeaked) << " images leaked; ";
  return s.str();
}

namespace {
// "OpenCL <Name>: <step> [<code>]"
bool isDiagnostic(const std::string& line) {
  // The name runs from position 7 to ": " and must be non-empty without spaces; " [" must come
  // after a non-empty step, and the bracket holds digits with an optional leading minus, so
  // "[-11]" passes and "[x1]" does not.
  if (line.compare(0, 7, "OpenCL ") != 0) return false;
  const size_t colon = line.find(": ", 7);
  if (colon == std::string::npos || colon == 7 || line.find(' ', 7) < colon) return false;
  if (line.size() < 3 || line.back() != ']') return false;
  const size_t open = line.rfind(" [");
  if (open == std::string::npos || open <= colon + 2) return false;
  const std::string code = line.substr(open + 2, line.size() - open - 3);
  if (code.empty()) return false;
  for (size_t i = 0; i < code.size(); ++i)
    if (!(std::isdigit(static_cast<unsigned char>(code[i])) || (i == 0 && code[i] == '-'))) return false;
  return true;
}

// "OpenCL <Name> build log:"
bool isLogHeader(const std::string& line) {
  const std::string tail = " build log:";
  // The name between "OpenCL " and " build log:" must be non-empty and hold no space.
  if (line.compare(0, 7, "OpenCL ") != 0 || line.size() <= 7 + tail.size()) return false;
  if (line.compare(line.size() - tail.size(), tail.size(), tail) != 0) return false;
  const std::string name = line.substr(7, line.size() - 7 - tail.size());
  return name.find(' ') == std::string::npos;
}
}  // namespace

// A header opens a log whose free-form lines, blank ones included, are skipped until a diagnostic
// line closes it; any other line outside a log is returned at once, and a log still open at the
// end is reported because its diagnostic never came.
std::string unexpectedStderr(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  bool inLog = false;
  while (std::getline(in, line)) {
    if (isDiagnostic(line)) {
      inLog = false;
      continue;
    }
    if (isLogHeader(line)) {
      inLog = true;
      continue;
    }
    if (inLog) continue;
    return line.empty() ? std::string("(an empty line)") : line;
  }
  if (inLog) return "(a build log without its diagnostic line)";
  return "";
}

}  // namespace kprobe
