// What the reliability tests and the fuzz targets share: an effect's page as the
// host sees it (no per-effect knowledge), parameter values in and out of range,
// and the checks every render must pass whatever it was fed.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kestrane_host/Host.h"

namespace kprobe {

// One parameter of the Filter context, read from its descriptor.
struct ParamInfo {
  enum class Kind { Double, Choice, Boolean, Other };
  std::string name;
  Kind kind = Kind::Other;
  double def = 0, min = 0, max = 0;  // choices: 0 .. options - 1; booleans: 0 .. 1
  int options = 0;                   // choices only
};

std::vector<ParamInfo> readPage(const khost::Effect& effect, const std::string& context = kOfxImageEffectContextFilter);

// Sets a value as a host would hand it over: doubles as given (no clamping),
// choices and booleans as integers (saturated into int).
OfxStatus setValue(khost::Instance& inst, const ParamInfo& p, double value);

// A random value inside the parameter's range (whole numbers for choices and booleans).
double inRange(const ParamInfo& p, std::mt19937& rng);

// Values outside the range a host or an old project may still deliver: beyond
// min/max, NaN, +-inf, +-1e30; for choices indices past the list and negative
// ones; for booleans 2 and -1.
std::vector<double> outOfRange(const ParamInfo& p);

// Equal bit for bit, or both NaN.
bool sameValue(float a, float b);

// Pixels the table and the fuzz targets feed: ordinary values, NaN, +-inf, +-1e30,
// denormals and negatives.
bool isHostile(float v);  // NaN, inf or |v| > 1e30

// The invariants of one CPU render of `output` (filled with `sentinel` before)
// from `source` (may be null) over `window`; status is what the render returned.
// checkFinite: finite source pixels must give finite output channels.
// Returns an empty string when they hold, otherwise what broke and where.
std::string checkCpuRender(const khost::Image* source, const khost::Image& output, float sentinel,
                           const OfxRectI& window, OfxStatus status, bool checkFinite);

// A failed render must leave the output as it was.
std::string checkUntouched(const khost::Image& output, float sentinel);

// Images fetched in the last render were all released, none twice, none leaked.
// `before` is the host's counters before the render.
std::string checkImages(const khost::HostStats& before, const khost::HostStats& after);

// Standard error may hold nothing but the effects' OpenCL diagnostics:
//   "OpenCL <Name>: <step> [<code>]" and "OpenCL <Name> build log:" followed by
//   the log, which ends at the next diagnostic line.
// Returns the first line that is none of them, or an empty string.
std::string unexpectedStderr(const std::string& text);

}  // namespace kprobe
