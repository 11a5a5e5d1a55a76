/*
 * Implements the core support layer that every wrapper relies on. One process-wide HostSuites
 * table, created on first use, holds the suite pointers. Enum/string tables translate contexts,
 * bit depths and pixel components to and from their OFX property strings. PropertySet methods
 * forward each get and set to the host's property suite, and report failure either as an
 * Exception::Suite or by returning the caller's fallback. The property suite must be fetched
 * before any PropertySet call, because propSuite() throws kOfxStatErrMissingHostFeature while it
 * is null.
 */
#include "ofxsCore.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ofxsLog.h"

namespace OFX {

HostSuites& suites() {
  // A function-local static, built on the first call and shared by every caller, so all wrappers
  // see the suites stored once by the load action.
  static HostSuites s;
  return s;
}

void throwSuiteStatusException(OfxStatus status) { throw Exception::Suite(status); }

namespace {
struct NameMap {
  int value;
  const char* name;
};
// Each table pairs an enum value with its property string; lookups scan linearly and the first
// match wins.
const NameMap kContexts[] = {{eContextGenerator, kOfxImageEffectContextGenerator},
                             {eContextFilter, kOfxImageEffectContextFilter},
                             {eContextTransition, kOfxImageEffectContextTransition},
                             {eContextPaint, kOfxImageEffectContextPaint},
                             {eContextGeneral, kOfxImageEffectContextGeneral},
                             {eContextRetimer, kOfxImageEffectContextRetimer}};
const NameMap kDepths[] = {{eBitDepthNone, kOfxBitDepthNone},
                           {eBitDepthUByte, kOfxBitDepthByte},
                           {eBitDepthUShort, kOfxBitDepthShort},
                           {eBitDepthHalf, kOfxBitDepthHalf},
                           {eBitDepthFloat, kOfxBitDepthFloat}};
const NameMap kComponents[] = {{ePixelComponentNone, kOfxImageComponentNone},
                               {ePixelComponentRGBA, kOfxImageComponentRGBA},
                               {ePixelComponentRGB, kOfxImageComponentRGB},
                               {ePixelComponentAlpha, kOfxImageComponentAlpha}};

template <size_t N>
const char* toName(const NameMap (&map)[N], int v) {
  // Values absent from the table, such as eContextNone or eBitDepthCustom, map to an empty string
  // rather than failing.
  for (const NameMap& m : map)
    if (m.value == v) return m.name;
  return "";
}
template <size_t N>
int fromName(const NameMap (&map)[N], const std::string& s, int fallback) {
  // Names not in the table return the caller's fallback, so an unrecognised host string becomes
  // eContextNone, eBitDepthCustom or ePixelComponentCustom.
  for (const NameMap& m : map)
    if (s == m.name) return m.value;
  return fallback;
}

const OfxPropertySuiteV1* propSuite() {
  const OfxPropertySuiteV1* p = suites().property;
  // Every PropertySet call goes through here, so using one before the suites are fetched throws
  // instead of dereferencing null.
  if (!p) throwSuiteStatusException(kOfxStatErrMissingHostFeature);
  return p;
}

// Turns a failed property call into an exception, or swallows it.
bool check(OfxStatus st, bool throwOnFailure) {
  // Only kOfxStatOK counts as success; any other status, reply codes included, is treated as a
  // failure.
  if (st == kOfxStatOK) return true;
  if (throwOnFailure) throwSuiteStatusException(st);
  return false;
}
}  // namespace

const char* mapContextToString(ContextEnum c) { return toName(kContexts, c); }
ContextEnum mapContextFromString(const std::string& s) {
  return static_cast<ContextEnum>(fromName(kContexts, s, eContextNone));
}
const char* mapBitDepthToString(BitDepthEnum d) { return toName(kDepths, d); }
BitDepthEnum mapBitDepthFromString(const std::string& s) {
  return static_cast<BitDepthEnum>(fromName(kDepths, s, eBitDepthCustom));
}
const char* mapPixelComponentToString(PixelComponentEnum c) { return toName(kComponents, c); }
PixelComponentEnum mapPixelComponentFromString(const std::string& s) {
  return static_cast<PixelComponentEnum>(fromName(kComponents, s, ePixelComponentCustom));
}

void PropertySet::setString(const char* name, const std::string& value, int index, bool throwOnFailure) const {
  check(propSuite()->propSetString(_h, name, index, value.c_str()), throwOnFailure);
}
void PropertySet::setInt(const char* name, int value, int index, bool throwOnFailure) const {
  check(propSuite()->propSetInt(_h, name, index, value), throwOnFailure);
}
void PropertySet::setDouble(const char* name, double value, int index, bool throwOnFailure) const {
  check(propSuite()->propSetDouble(_h, name, index, value), throwOnFailure);
}
void PropertySet::setPointer(const char* name, void* value, int index, bool throwOnFailure) const {
  check(propSuite()->propSetPointer(_h, name, index, value), throwOnFailure);
}

std::string PropertySet::getString(const char* name, int index, bool throwOnFailure,
                                   const std::string& fallback) const {
  char* v = nullptr;
  // A successful call that still leaves v null also yields the fallback, so a std::string is never
  // built from a null pointer.
  if (!check(propSuite()->propGetString(_h, name, index, &v), throwOnFailure) || !v) return fallback;
  return std::string(v);
}
int PropertySet::getInt(const char* name, int index, bool throwOnFailure, int fallback) const {
  int v = fallback;
  // On failure the fallback is returned explicitly rather than whatever the host may have written
  // into v.
  if (!check(propSuite()->propGetInt(_h, name, index, &v), throwOnFailure)) return fallback;
  return v;
}
double PropertySet::getDouble(const char* name, int index, bool throwOnFailure, double fallback) const {
  double v = fallback;
  if (!check(propSuite()->propGetDouble(_h, name, index, &v), throwOnFailure)) return fallback;
  return v;
}
void* PropertySet::getPointer(const char* name, int index, bool throwOnFailure, void* fallback) const {
  void* v = fallback;
  if (!check(propSuite()->propGetPointer(_h, name, index, &v), throwOnFailure)) return fallback;
  return v;
}

namespace Log {
namespace {
FILE* gLogFile = nullptr;
}
bool open() { return gLogFile != nullptr; }
void close() {
  if (gLogFile) std::fclose(gLogFile);
  gLogFile = nullptr;
}
void print(const char* format, ...) {
  // Output is dropped when no log file is set; each call writes one line, with the newline
  // appended after the formatted text.
  if (!gLogFile) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(gLogFile, format, args);
  va_end(args);
  std::fputc('\n', gLogFile);
}
}  // namespace Log

}  // namespace OFX
