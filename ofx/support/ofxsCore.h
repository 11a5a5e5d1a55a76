// The C++ layer over the OFX C API that every Kestrane bundle compiles in:
// suites, property access, status exceptions, enumerations.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "ofxCore.h"
#include "ofxGPURender.h"
#include "ofxImageEffect.h"
#include "ofxMemory.h"
#include "ofxMessage.h"
#include "ofxMultiThread.h"
#include "ofxParam.h"
#include "ofxProperty.h"

namespace OFX {

enum ContextEnum {
  eContextNone,
  eContextGenerator,
  eContextFilter,
  eContextTransition,
  eContextPaint,
  eContextGeneral,
  eContextRetimer
};
enum BitDepthEnum { eBitDepthNone, eBitDepthUByte, eBitDepthUShort, eBitDepthHalf, eBitDepthFloat, eBitDepthCustom };
enum PixelComponentEnum { ePixelComponentNone, ePixelComponentRGBA, ePixelComponentRGB, ePixelComponentAlpha, ePixelComponentCustom };
enum DoubleTypeEnum { eDoubleTypePlain, eDoubleTypeScale, eDoubleTypeAngle, eDoubleTypeTime, eDoubleTypeAbsoluteTime };

const char* mapContextToString(ContextEnum c);
ContextEnum mapContextFromString(const std::string& s);
const char* mapBitDepthToString(BitDepthEnum d);
BitDepthEnum mapBitDepthFromString(const std::string& s);
const char* mapPixelComponentToString(PixelComponentEnum c);
PixelComponentEnum mapPixelComponentFromString(const std::string& s);

namespace Exception {
// A status that an action returns to the host.
class Suite : public std::runtime_error {
 public:
  explicit Suite(OfxStatus status, const std::string& what = "suite failure")
      : std::runtime_error(what), _status(status) {}
  OfxStatus status() const { return _status; }

 private:
  OfxStatus _status;
};
}  // namespace Exception

[[noreturn]] void throwSuiteStatusException(OfxStatus status);

// Suites fetched from the host on load. Required ones are never null once loaded.
struct HostSuites {
  OfxHost* host = nullptr;
  const OfxPropertySuiteV1* property = nullptr;
  const OfxImageEffectSuiteV1* imageEffect = nullptr;
  const OfxParameterSuiteV1* parameter = nullptr;
  const OfxMemorySuiteV1* memory = nullptr;
  const OfxMultiThreadSuiteV1* multiThread = nullptr;
  const OfxMessageSuiteV1* message = nullptr;
  const OfxMessageSuiteV2* messageV2 = nullptr;  // optional
};
HostSuites& suites();

// Thin wrapper over a property set handle. Getters with throwOnFailure false return
// the given fallback when the host does not know the property.
class PropertySet {
 public:
  explicit PropertySet(OfxPropertySetHandle h = nullptr) : _h(h) {}
  OfxPropertySetHandle handle() const { return _h; }

  void setString(const char* name, const std::string& value, int index = 0, bool throwOnFailure = true) const;
  void setInt(const char* name, int value, int index = 0, bool throwOnFailure = true) const;
  void setDouble(const char* name, double value, int index = 0, bool throwOnFailure = true) const;
  void setPointer(const char* name, void* value, int index = 0, bool throwOnFailure = true) const;

  std::string getString(const char* name, int index = 0, bool throwOnFailure = true,
                        const std::string& fallback = std::string()) const;
  int getInt(const char* name, int index = 0, bool throwOnFailure = true, int fallback = 0) const;
  double getDouble(const char* name, int index = 0, bool throwOnFailure = true, double fallback = 0.0) const;
  void* getPointer(const char* name, int index = 0, bool throwOnFailure = true, void* fallback = nullptr) const;

 private:
  OfxPropertySetHandle _h;
};

}  // namespace OFX
