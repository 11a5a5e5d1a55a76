/*
 * Wraps the host's image-effect and parameter suites and holds the action dispatch that drives
 * them. Descriptor classes write plug-in, clip and parameter properties during the describe
 * actions. Instance classes cache clips and parameters by name and read images and values at
 * render time. Each factory's static entry point funnels into Private::mainEntry, which maps host
 * action strings onto the factory or onto the ImageEffect stored in the instance data, and turns
 * every exception into an OfxStatus. The exported OfxGetNumberOfPlugins and OfxGetPlugin build a
 * registry of OfxPlugin records from the bundle's factories on first call.
 */
#include "ofxsImageEffect.h"

#include <cstring>
#include <mutex>
#include <new>

namespace OFX {

namespace {
// Both accessors throw kOfxStatErrMissingHostFeature when the suite was not fetched, so callers
// use the result without a null check.
const OfxImageEffectSuiteV1* effectSuite() {
  const OfxImageEffectSuiteV1* s = suites().imageEffect;
  if (!s) throwSuiteStatusException(kOfxStatErrMissingHostFeature);
  return s;
}
const OfxParameterSuiteV1* paramSuite() {
  const OfxParameterSuiteV1* s = suites().parameter;
  if (!s) throwSuiteStatusException(kOfxStatErrMissingHostFeature);
  return s;
}
// Unlike PropertySet's check there is no non-throwing mode: every non-OK status, reply codes
// included, becomes an exception.
void throwIfFailed(OfxStatus st) {
  if (st != kOfxStatOK) throwSuiteStatusException(st);
}
// The GPU support properties are string-valued, so booleans are written as the text "true" or
// "false".
const char* boolString(bool v) { return v ? "true" : "false"; }
}  // namespace

// ---- Parameter descriptors -------------------------------------------------

void ParamDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                const std::string& longLabel) {
  // setString's defaults apply, index 0 and throw on failure, so a host that rejects any label
  // aborts the describe action.
  _props.setString(kOfxPropLabel, label);
  _props.setString(kOfxPropShortLabel, shortLabel);
  _props.setString(kOfxPropLongLabel, longLabel);
}
void ParamDescriptor::setHint(const std::string& hint) { _props.setString(kOfxParamPropHint, hint); }

void DoubleParamDescriptor::setDefault(double v) { _props.setDouble(kOfxParamPropDefault, v); }
void DoubleParamDescriptor::setRange(double min, double max) {
  _props.setDouble(kOfxParamPropMin, min);
  _props.setDouble(kOfxParamPropMax, max);
}
void DoubleParamDescriptor::setDisplayRange(double min, double max) {
  _props.setDouble(kOfxParamPropDisplayMin, min);
  _props.setDouble(kOfxParamPropDisplayMax, max);
}
void DoubleParamDescriptor::setIncrement(double v) { _props.setDouble(kOfxParamPropIncrement, v); }
void DoubleParamDescriptor::setDoubleType(DoubleTypeEnum t) {
  static const char* const kTypes[] = {kOfxParamDoubleTypePlain, kOfxParamDoubleTypeScale, kOfxParamDoubleTypeAngle,
                                       kOfxParamDoubleTypeTime, kOfxParamDoubleTypeAbsoluteTime};
  // t indexes kTypes directly, so the array must follow DoubleTypeEnum's order: eDoubleTypePlain
  // is 0 and selects kOfxParamDoubleTypePlain.
  _props.setString(kOfxParamPropDoubleType, kTypes[t]);
}

void ChoiceParamDescriptor::appendOption(const std::string& label, const std::string& hint) {
  (void)hint;  // option hints are empty in every effect; hosts show the label alone
  // Each label goes to the next index of the multi-valued option property: three calls store
  // labels at indices 0, 1 and 2, and setDefault's index refers to this order.
  _props.setString(kOfxParamPropChoiceOption, label, _options);
  ++_options;
}
void ChoiceParamDescriptor::setDefault(int index) { _props.setInt(kOfxParamPropDefault, index); }
void ChoiceParamDescriptor::setAnimates(bool v) { _props.setInt(kOfxParamPropAnimates, v ? 1 : 0); }

void BooleanParamDescriptor::setDefault(bool v) { _props.setInt(kOfxParamPropDefault, v ? 1 : 0); }

void PageParamDescriptor::addChild(const ParamDescriptor& p) {
  // Children are recorded by name at successive indices, so the page lists them in call order.
  _props.setString(kOfxParamPropPageChild, p.getName(), _children);
  ++_children;
}

// ---- Clip descriptor ---------------------------------------------------------

void ClipDescriptor::addSupportedComponent(PixelComponentEnum c) {
  // Components are appended in call order; an enum missing from kComponents, such as
  // ePixelComponentCustom, writes an empty string.
  _props.setString(kOfxImageEffectPropSupportedComponents, mapPixelComponentToString(c), _components);
  ++_components;
}
// The bool converts to 0 or 1 for the int-valued property.
void ClipDescriptor::setTemporalClipAccess(bool v) { _props.setInt(kOfxImageEffectPropTemporalClipAccess, v); }
void ClipDescriptor::setSupportsTiles(bool v) { _props.setInt(kOfxImageEffectPropSupportsTiles, v); }
void ClipDescriptor::setIsMask(bool v) { _props.setInt(kOfxImageClipPropIsMask, v); }

// ---- Effect descriptor -------------------------------------------------------

ImageEffectDescriptor::ImageEffectDescriptor(OfxImageEffectHandle handle) : _handle(handle) {
  OfxPropertySetHandle props = nullptr;
  // Both handles are fetched up front and any failure throws, so an existing descriptor always
  // holds a property set and a parameter set.
  throwIfFailed(effectSuite()->getPropertySet(handle, &props));
  _props = PropertySet(props);
  throwIfFailed(effectSuite()->getParamSet(handle, &_paramSet));
}

void ImageEffectDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                      const std::string& longLabel) {
  _props.setString(kOfxPropLabel, label);
  _props.setString(kOfxPropShortLabel, shortLabel);
  _props.setString(kOfxPropLongLabel, longLabel);
}
void ImageEffectDescriptor::setPluginGrouping(const std::string& g) {
  _props.setString(kOfxImageEffectPluginPropGrouping, g);
}
void ImageEffectDescriptor::setPluginDescription(const std::string& d) {
  // throwOnFailure is false, so a host without the description property does not fail the describe
  // action.
  _props.setString(kOfxPropPluginDescription, d, 0, false);
}
void ImageEffectDescriptor::addSupportedContext(ContextEnum c) {
  // Contexts accumulate at successive indices, one per call.
  _props.setString(kOfxImageEffectPropSupportedContexts, mapContextToString(c), _contexts);
  ++_contexts;
}
void ImageEffectDescriptor::addSupportedBitDepth(BitDepthEnum d) {
  _props.setString(kOfxImageEffectPropSupportedPixelDepths, mapBitDepthToString(d), _depths);
  ++_depths;
}
void ImageEffectDescriptor::setSingleInstance(bool v) { _props.setInt(kOfxImageEffectPluginPropSingleInstance, v); }
void ImageEffectDescriptor::setHostFrameThreading(bool v) {
  _props.setInt(kOfxImageEffectPluginPropHostFrameThreading, v);
}
void ImageEffectDescriptor::setSupportsMultiResolution(bool v) {
  _props.setInt(kOfxImageEffectPropSupportsMultiResolution, v);
}
void ImageEffectDescriptor::setSupportsTiles(bool v) { _props.setInt(kOfxImageEffectPropSupportsTiles, v); }
void ImageEffectDescriptor::setTemporalClipAccess(bool v) {
  _props.setInt(kOfxImageEffectPropTemporalClipAccess, v);
}
void ImageEffectDescriptor::setRenderTwiceAlways(bool v) {
  _props.setInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, v);
}
void ImageEffectDescriptor::setSupportsMultipleClipPARs(bool v) {
  _props.setInt(kOfxImageEffectPropSupportsMultipleClipPARs, v);
}
void ImageEffectDescriptor::setSupportsCudaRender(bool v) {
  // Written without throwing, so a host lacking the GPU extension ignores these settings.
  _props.setString(kOfxImageEffectPropCudaRenderSupported, boolString(v), 0, false);
}
void ImageEffectDescriptor::setSupportsCudaStream(bool v) {
  _props.setString(kOfxImageEffectPropCudaStreamSupported, boolString(v), 0, false);
}
void ImageEffectDescriptor::setSupportsOpenCLBuffersRender(bool v) {
  _props.setString(kOfxImageEffectPropOpenCLRenderSupported, boolString(v), 0, false);
}

ClipDescriptor* ImageEffectDescriptor::defineClip(const std::string& name) {
  OfxPropertySetHandle props = nullptr;
  throwIfFailed(effectSuite()->clipDefine(_handle, name.c_str(), &props));
  // The descriptor owns each ClipDescriptor; in dispatch the descriptor is a local of the describe
  // actions, so the returned pointer is valid only until that action returns.
  _clips.push_back(std::make_unique<ClipDescriptor>(name, props));
  return _clips.back().get();
}

OfxPropertySetHandle ImageEffectDescriptor::defineParam(const char* type, const std::string& name) {
  OfxPropertySetHandle props = nullptr;
  // The host creates the parameter in the effect's parameter set and returns its property set; a
  // failed define throws before any wrapper is created.
  throwIfFailed(paramSuite()->paramDefine(_paramSet, type, name.c_str(), &props));
  return props;
}

PageParamDescriptor* ImageEffectDescriptor::definePageParam(const std::string& name) {
  auto* p = new PageParamDescriptor(name, defineParam(kOfxParamTypePage, name));
  // _params takes ownership; the raw pointer returned lives as long as the descriptor.
  _params.emplace_back(p);
  return p;
}
DoubleParamDescriptor* ImageEffectDescriptor::defineDoubleParam(const std::string& name) {
  auto* p = new DoubleParamDescriptor(name, defineParam(kOfxParamTypeDouble, name));
  _params.emplace_back(p);
  return p;
}
ChoiceParamDescriptor* ImageEffectDescriptor::defineChoiceParam(const std::string& name) {
  auto* p = new ChoiceParamDescriptor(name, defineParam(kOfxParamTypeChoice, name));
  _params.emplace_back(p);
  return p;
}
BooleanParamDescriptor* ImageEffectDescriptor::defineBooleanParam(const std::string& name) {
  auto* p = new BooleanParamDescriptor(name, defineParam(kOfxParamTypeBoolean, name));
  _params.emplace_back(p);
  return p;
}

// ---- Parameters ------------------------------------------------------------------

double DoubleParam::getValueAtTime(double t) const {
  double v = 0;
  // paramGetValueAtTime is variadic, so the out pointer's type must match the parameter kind:
  // double for double parameters, int for choice and boolean ones.
  throwIfFailed(paramSuite()->paramGetValueAtTime(_h, t, &v));
  return v;
}
int ChoiceParam::getValueAtTime(double t) const {
  int v = 0;
  throwIfFailed(paramSuite()->paramGetValueAtTime(_h, t, &v));
  return v;
}
bool BooleanParam::getValueAtTime(double t) const {
  int v = 0;
  throwIfFailed(paramSuite()->paramGetValueAtTime(_h, t, &v));
  return v != 0;
}

// ---- Images and clips --------------------------------------------------------------

Image::Image(OfxPropertySetHandle props) : _props(props) {
  PropertySet p(props);
  // Every read uses throwOnFailure false, so a missing property leaves a null data pointer, zero
  // bounds or row bytes, and a Custom depth or component.
  _data = p.getPointer(kOfxImagePropData, 0, false);
  // Index i of the bounds property fills the i-th int of the rect starting at x1, giving x1, y1,
  // x2, y2.
  for (int i = 0; i < 4; ++i) (&_bounds.x1)[i] = p.getInt(kOfxImagePropBounds, i, false);
  _rowBytes = p.getInt(kOfxImagePropRowBytes, 0, false);
  _depth = mapBitDepthFromString(p.getString(kOfxImageEffectPropPixelDepth, 0, false));
  _components = mapPixelComponentFromString(p.getString(kOfxImageEffectPropComponents, 0, false));
}

Image::~Image() {
  // Each Image hands its handle back to the host when destroyed; without the suite pointer the
  // release is skipped.
  if (_props && suites().imageEffect) suites().imageEffect->clipReleaseImage(_props);
}

void* Image::getPixelAddress(int x, int y) const {
  // Bounds are half-open: a pixel at x2 or y2 is outside and returns null.
  if (!_data || x < _bounds.x1 || x >= _bounds.x2 || y < _bounds.y1 || y >= _bounds.y2) return nullptr;
  // Anything other than RGBA or RGB counts as one channel, and any depth other than UByte, UShort
  // or Half counts as 4 bytes per channel.
  const int channels = _components == ePixelComponentRGBA ? 4 : _components == ePixelComponentRGB ? 3 : 1;
  const int channelBytes = _depth == eBitDepthUByte ? 1 : (_depth == eBitDepthUShort || _depth == eBitDepthHalf) ? 2 : 4;
  const int bytesPerPixel = channels * channelBytes;
  char* base = static_cast<char*>(_data);
  // Example: RGBA UByte, bounds starting at (10, 20), 400 row bytes; pixel (12, 21) lies
  // (21-20)*400 + (12-10)*4 = 408 bytes past the data. The products are formed in ptrdiff_t, not
  // int.
  return base + static_cast<ptrdiff_t>(y - _bounds.y1) * _rowBytes +
         static_cast<ptrdiff_t>(x - _bounds.x1) * bytesPerPixel;
}

BitDepthEnum Clip::getPixelDepth() const {
  // Read from the clip's properties on every call rather than cached.
  return mapBitDepthFromString(_props.getString(kOfxImageEffectPropPixelDepth, 0, false));
}
PixelComponentEnum Clip::getPixelComponents() const {
  return mapPixelComponentFromString(_props.getString(kOfxImageEffectPropComponents, 0, false));
}
Image* Clip::fetchImage(double t) const {
  OfxPropertySetHandle img = nullptr;
  // A failed fetch yields null rather than an exception; the caller owns the returned Image, and
  // deleting it releases the host image.
  if (effectSuite()->clipGetImage(_h, t, nullptr, &img) != kOfxStatOK || !img) return nullptr;
  return new Image(img);
}

// ---- Effect instance ------------------------------------------------------------------

ImageEffect::ImageEffect(OfxImageEffectHandle handle) : _handle(handle) {
  OfxPropertySetHandle props = nullptr;
  // As with the descriptor, a missing property or parameter set throws, so construction fails
  // inside the factory's createInstance.
  throwIfFailed(effectSuite()->getPropertySet(handle, &props));
  _props = PropertySet(props);
  throwIfFailed(effectSuite()->getParamSet(handle, &_paramSet));
}

// Destroys the cached Clip and Param wrappers; the host handles they hold are not released.
ImageEffect::~ImageEffect() = default;

Clip* ImageEffect::fetchClip(const std::string& name) {
  // Clips are cached by name: only the first fetch asks the host, and later calls return the same
  // pointer, owned by this effect.
  auto it = _clips.find(name);
  if (it != _clips.end()) return it->second.get();
  OfxImageClipHandle clip = nullptr;
  OfxPropertySetHandle props = nullptr;
  throwIfFailed(effectSuite()->clipGetHandle(_handle, name.c_str(), &clip, &props));
  Clip* c = new Clip(name, clip, props);
  _clips[name].reset(c);
  return c;
}

OfxParamHandle ImageEffect::paramHandle(const std::string& name) {
  OfxParamHandle h = nullptr;
  // A null property-set out pointer is passed; an unknown name throws the host's status.
  throwIfFailed(paramSuite()->paramGetHandle(_paramSet, name.c_str(), &h, nullptr));
  return h;
}

template <class P>
P* ImageEffect::fetchParamOf(const std::string& name) {
  auto it = _params.find(name);
  if (it != _params.end()) {
    // A name cached as another parameter type throws kOfxStatErrValue rather than getting a second
    // wrapper.
    if (P* p = dynamic_cast<P*>(it->second.get())) return p;
    throwSuiteStatusException(kOfxStatErrValue);  // the same name fetched as another type
  }
  // The first fetch creates and caches the wrapper, which lives as long as the effect.
  P* p = new P(name, paramHandle(name));
  _params[name].reset(p);
  return p;
}

DoubleParam* ImageEffect::fetchDoubleParam(const std::string& name) { return fetchParamOf<DoubleParam>(name); }
ChoiceParam* ImageEffect::fetchChoiceParam(const std::string& name) { return fetchParamOf<ChoiceParam>(name); }
BooleanParam* ImageEffect::fetchBooleanParam(const std::string& name) { return fetchParamOf<BooleanParam>(name); }

bool ImageEffect::abort() const {
  const OfxImageEffectSuiteV1* s = suites().imageEffect;
  // Returns false when the suite or its abort function is missing, so rendering carries on.
  return s && s->abort && s->abort(_handle) != 0;
}

// The default never reports an identity, so the dispatcher replies kOfxStatReplyDefault and the
// host renders.
bool ImageEffect::isIdentity(const IsIdentityArguments&, Clip*&, double&) { return false; }

// ---- Action dispatch ---------------------------------------------------------------------

namespace Private {
namespace {

template <class S>
const S* fetch(OfxHost* host, const char* name, int version) {
  // A null result means the host does not offer that suite at that version.
  return static_cast<const S*>(host->fetchSuite(host->host, name, version));
}

OfxStatus fetchSuites() {
  HostSuites& s = suites();
  // setHost must have stored the host before this runs.
  if (!s.host || !s.host->fetchSuite) return kOfxStatErrMissingHostFeature;
  s.property = fetch<OfxPropertySuiteV1>(s.host, kOfxPropertySuite, 1);
  s.imageEffect = fetch<OfxImageEffectSuiteV1>(s.host, kOfxImageEffectSuite, 1);
  s.parameter = fetch<OfxParameterSuiteV1>(s.host, kOfxParameterSuite, 1);
  s.memory = fetch<OfxMemorySuiteV1>(s.host, kOfxMemorySuite, 1);
  s.multiThread = fetch<OfxMultiThreadSuiteV1>(s.host, kOfxMultiThreadSuite, 1);
  s.message = fetch<OfxMessageSuiteV1>(s.host, kOfxMessageSuite, 1);
  s.messageV2 = fetch<OfxMessageSuiteV2>(s.host, kOfxMessageSuite, 2);
  // Every suite except messageV2 is required; a null one fails with kOfxStatErrMissingHostFeature,
  // though the pointers already fetched stay set.
  if (!s.property || !s.imageEffect || !s.parameter || !s.memory || !s.multiThread || !s.message)
    return kOfxStatErrMissingHostFeature;
  return kOfxStatOK;
}

ImageEffect* instanceOf(OfxImageEffectHandle handle) {
  OfxPropertySetHandle props = nullptr;
  if (effectSuite()->getPropertySet(handle, &props) != kOfxStatOK) throwSuiteStatusException(kOfxStatErrBadHandle);
  // The pointer stored by the create-instance action; null means the handle has no live instance,
  // including after destroy.
  auto* e = static_cast<ImageEffect*>(PropertySet(props).getPointer(kOfxPropInstanceData, 0, false));
  if (!e) throwSuiteStatusException(kOfxStatErrBadHandle);
  return e;
}

OfxRectI readWindow(const PropertySet& in) {
  OfxRectI w{0, 0, 0, 0};
  // The window is required: getInt throws if any of its four values is missing.
  for (int i = 0; i < 4; ++i) (&w.x1)[i] = in.getInt(kOfxImageEffectPropRenderWindow, i);
  return w;
}

OfxStatus dispatch(const char* action, OfxImageEffectHandle handle, const PropertySet& in,
                   const PropertySet& out, PluginFactory& factory) {
  // Load is handled first because it fetches the suites that every other action relies on;
  // factory.load runs only after they are present.
  if (std::strcmp(action, kOfxActionLoad) == 0) {
    const OfxStatus st = fetchSuites();
    if (st != kOfxStatOK) return st;
    factory.load();
    return kOfxStatOK;
  }
  // Only these three suites are tested; when they are present, the suites are not fetched again.
  if (!suites().property || !suites().imageEffect || !suites().parameter) {
    // A host that skipped the load action still gets a working plug-in.
    const OfxStatus st = fetchSuites();
    if (st != kOfxStatOK) return st;
  }
  if (std::strcmp(action, kOfxActionUnload) == 0) {
    factory.unload();
    return kOfxStatOK;
  }
  if (std::strcmp(action, kOfxActionDescribe) == 0) {
    // The descriptor lives only for this action, so pointers it hands out must not be kept past
    // describe.
    ImageEffectDescriptor desc(handle);
    factory.describe(desc);
    return kOfxStatOK;
  }
  if (std::strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) {
    // The context is required here; an unrecognised string becomes eContextNone.
    const ContextEnum ctx = mapContextFromString(in.getString(kOfxImageEffectPropContext));
    ImageEffectDescriptor desc(handle);
    factory.describeInContext(desc, ctx);
    return kOfxStatOK;
  }
  if (std::strcmp(action, kOfxActionCreateInstance) == 0) {
    OfxPropertySetHandle props = nullptr;
    throwIfFailed(effectSuite()->getPropertySet(handle, &props));
    PropertySet p(props);
    const ContextEnum ctx = mapContextFromString(p.getString(kOfxImageEffectPropContext, 0, false));
    ImageEffect* e = factory.createInstance(handle, ctx);
    try {
      // The instance now belongs to the host-side instance data; if storing the pointer throws, it
      // is deleted and the exception rethrown so it does not leak.
      p.setPointer(kOfxPropInstanceData, e);
    } catch (...) {
      delete e;
      throw;
    }
    return kOfxStatOK;
  }
  if (std::strcmp(action, kOfxActionDestroyInstance) == 0) {
    ImageEffect* e = instanceOf(handle);
    OfxPropertySetHandle props = nullptr;
    // The pointer is cleared before delete, so later actions on this handle throw
    // kOfxStatErrBadHandle instead of reaching freed memory; a failure to clear is ignored.
    if (effectSuite()->getPropertySet(handle, &props) == kOfxStatOK)
      PropertySet(props).setPointer(kOfxPropInstanceData, nullptr, 0, false);
    delete e;
    return kOfxStatOK;
  }
  if (std::strcmp(action, kOfxImageEffectActionRender) == 0) {
    ImageEffect* e = instanceOf(handle);
    RenderArguments args;
    // Time and render window are required and throw if missing; scale defaults to 1.0 per axis and
    // the field to an empty string.
    args.time = in.getDouble(kOfxPropTime);
    args.renderWindow = readWindow(in);
    args.renderScale.x = in.getDouble(kOfxImageEffectPropRenderScale, 0, false, 1.0);
    args.renderScale.y = in.getDouble(kOfxImageEffectPropRenderScale, 1, false, 1.0);
    args.fieldToRender = in.getString(kOfxImageEffectPropFieldToRender, 0, false);
    // The GPU render properties are optional: a host without them renders on the CPU.
    args.isEnabledOpenCLRender = in.getInt(kOfxImageEffectPropOpenCLEnabled, 0, false) != 0;
    args.isEnabledCudaRender = in.getInt(kOfxImageEffectPropCudaEnabled, 0, false) != 0;
    args.isEnabledMetalRender = in.getInt(kOfxImageEffectPropMetalEnabled, 0, false) != 0;
    // Queue and stream pointers are read only for an API the host enabled, and stay null
    // otherwise.
    if (args.isEnabledOpenCLRender) args.pOpenCLCmdQ = in.getPointer(kOfxImageEffectPropOpenCLCommandQueue, 0, false);
    if (args.isEnabledCudaRender) args.pCudaStream = in.getPointer(kOfxImageEffectPropCudaStream, 0, false);
    if (args.isEnabledMetalRender) args.pMetalCmdQ = in.getPointer(kOfxImageEffectPropMetalCommandQueue, 0, false);
    // Exceptions from render propagate to mainEntry, which maps them to a status.
    e->render(args);
    return kOfxStatOK;
  }
  if (std::strcmp(action, kOfxImageEffectActionIsIdentity) == 0) {
    ImageEffect* e = instanceOf(handle);
    IsIdentityArguments args;
    args.time = in.getDouble(kOfxPropTime);
    args.renderWindow = readWindow(in);
    args.fieldToRender = in.getString(kOfxImageEffectPropFieldToRender, 0, false);
    Clip* clip = nullptr;
    double time = args.time;
    // Only a true result with a non-null clip is reported; for example, naming the source clip and
    // time 12.0 tells the host to pass that frame through.
    if (e->isIdentity(args, clip, time) && clip) {
      out.setString(kOfxPropName, clip->name());
      out.setDouble(kOfxPropTime, time);
      return kOfxStatOK;
    }
    return kOfxStatReplyDefault;
  }
  // Unknown actions get kOfxStatReplyDefault, so the host applies its own default behaviour.
  return kOfxStatReplyDefault;
}
}  // namespace

OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                    OfxPropertySetHandle outArgs, PluginFactory& factory) {
  // A null action string is rejected before any dispatch.
  if (!action) return kOfxStatErrBadHandle;
  // No exception may cross into the host.
  try {
    return dispatch(action, static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)), PropertySet(inArgs),
                    PropertySet(outArgs), factory);
  } catch (const Exception::Suite& e) {
    // A suite exception carries the status to return, such as kOfxStatErrBadHandle from
    // instanceOf.
    return e.status();
  } catch (const std::bad_alloc&) {
    return kOfxStatErrMemory;
  } catch (...) {
    return kOfxStatFailed;
  }
}
}  // namespace Private

}  // namespace OFX

// ---- Exported entry points -------------------------------------------------------------------

namespace {
// identifiers owns the strings that each OfxPlugin's pluginIdentifier points to; the three vectors
// run parallel, in the order getPluginIDs appends factories.
struct Registry {
  OFX::PluginFactoryArray factories;
  std::vector<std::string> identifiers;
  std::vector<OfxPlugin> plugins;
};

// Shared by every plug-in of the binary: all of them store into the one HostSuites.host.
void setHost(OfxHost* host) { OFX::suites().host = host; }

// Alive as long as the binary is loaded: a host may still read the OfxPlugin
// structs, or call their entry points, from its own exit handlers after this
// binary's static objects are gone. Freed when the binary is unloaded.
Registry* gRegistry = nullptr;
// Set once the binary is being unloaded and the registry is gone for good.
bool gUnloaded = false;
// True until the unload destructor hook has run.
bool liveRegistry() { return !gUnloaded; }
// Runs when the binary is unloaded. gUnloaded makes the exports return 0 or null afterwards,
// because registry() would otherwise return the deleted object: its once_flag has already fired.
__attribute__((destructor)) void releaseRegistry() {
  delete gRegistry;
  gRegistry = nullptr;
  gUnloaded = true;
}

Registry& registry() {
  static std::once_flag once;
  // call_once builds the registry exactly once, even when several threads make the first call
  // together.
  std::call_once(once, [] {
    gRegistry = new Registry();
    Registry* r = gRegistry;
    OFX::Plugin::getPluginIDs(r->factories);
    // Reserving first stops either vector from reallocating, so each c_str pointer taken into
    // pluginIdentifier and each OfxPlugin address handed out stays valid.
    r->identifiers.reserve(r->factories.size());
    r->plugins.reserve(r->factories.size());
    for (OFX::PluginFactory* f : r->factories) {
      r->identifiers.push_back(f->getID());
      OfxPlugin p;
      p.pluginApi = kOfxImageEffectPluginApi;
      p.apiVersion = kOfxImageEffectPluginApiVersion;
      p.pluginIdentifier = r->identifiers.back().c_str();
      p.pluginVersionMajor = f->getMajorVersion();
      p.pluginVersionMinor = f->getMinorVersion();
      // Every plug-in gets the same setHost.
      p.setHost = &setHost;
      // Each factory supplies its own static entry point, which routes actions back to that
      // factory.
      p.mainEntry = f->getMainEntry();
      r->plugins.push_back(p);
    }
  });
  return *gRegistry;
}
}  // namespace

extern "C" {
OfxExport int OfxGetNumberOfPlugins(void) {
  try {
    // Returns 0 after unload; an exception while building the registry also yields 0.
    if (!liveRegistry()) return 0;
    return static_cast<int>(registry().plugins.size());
  } catch (...) {
    return 0;
  }
}

OfxExport OfxPlugin* OfxGetPlugin(int nth) {
  try {
    if (!liveRegistry()) return nullptr;
    Registry& r = registry();
    // Out-of-range indices, negative ones included, give null.
    if (nth < 0 || nth >= static_cast<int>(r.plugins.size())) return nullptr;
    return &r.plugins[static_cast<size_t>(nth)];
  } catch (...) {
    return nullptr;
  }
}
}
