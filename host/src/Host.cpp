// The host object: its property set, suite look-up, counters and messages.
#include "internal.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace khost {

// Each status code listed here maps to the text of its constant's name. Any other value falls
// through to "status " plus its decimal number, so 42 gives "status 42".
std::string statusName(OfxStatus st) {
  switch (st) {
    case kOfxStatOK: return "kOfxStatOK";
    case kOfxStatFailed: return "kOfxStatFailed";
    case kOfxStatErrFatal: return "kOfxStatErrFatal";
    case kOfxStatErrUnknown: return "kOfxStatErrUnknown";
    case kOfxStatErrMissingHostFeature: return "kOfxStatErrMissingHostFeature";
    case kOfxStatErrUnsupported: return "kOfxStatErrUnsupported";
    case kOfxStatErrExists: return "kOfxStatErrExists";
    case kOfxStatErrFormat: return "kOfxStatErrFormat";
    case kOfxStatErrMemory: return "kOfxStatErrMemory";
    case kOfxStatErrBadHandle: return "kOfxStatErrBadHandle";
    case kOfxStatErrBadIndex: return "kOfxStatErrBadIndex";
    case kOfxStatErrValue: return "kOfxStatErrValue";
    case kOfxStatReplyYes: return "kOfxStatReplyYes";
    case kOfxStatReplyNo: return "kOfxStatReplyNo";
    case kOfxStatReplyDefault: return "kOfxStatReplyDefault";
    case kOfxStatUnlicensed: return "kOfxStatUnlicensed";
    case kOfxStatErrImageFormat: return "kOfxStatErrImageFormat";
    case kOfxStatGPUOutOfMemory: return "kOfxStatGPUOutOfMemory";
    case kOfxStatGPURenderFailed: return "kOfxStatGPURenderFailed";
    default: return "status " + std::to_string(st);
  }
}

namespace detail {

namespace {
// The process-wide active host. It is atomic so it can be read and swapped without taking
// gHostsMutex.
std::atomic<HostImpl*> gActive{nullptr};
std::mutex gHostsMutex;
// Maps a host property-set handle back to its HostImpl. This lets fetchSuiteC, which receives only
// that handle, find its host. The map is allocated once and never freed, so lookups made during
// static destruction still see a live map.
std::unordered_map<const void*, HostImpl*>& hostsByProps() {
  static auto* m = new std::unordered_map<const void*, HostImpl*>();
  return *m;
}
// Guards liveImages; it is held only for single insert, erase and find calls.
std::mutex gImagesMutex;
// Maps image handles to the render context that registered them. It has the same never-freed
// lifetime as hostsByProps.
std::unordered_map<const void*, RenderContext*>& liveImages() {
  static auto* m = new std::unordered_map<const void*, RenderContext*>();
  return *m;
}

// The C entry point stored in OfxHost::fetchSuite. The host is looked up under gHostsMutex, and
// the lock is released before HostImpl::fetchSuite runs, so the two locks are never held together.
// An unknown handle or a null name yields nullptr. Any exception also becomes nullptr, because C++
// exceptions must not pass back through the C interface.
const void* fetchSuiteC(OfxPropertySetHandle host, const char* name, int version) {
  try {
    HostImpl* h = nullptr;
    {
      std::lock_guard<std::mutex> lock(gHostsMutex);
      auto it = hostsByProps().find(host);
      if (it != hostsByProps().end()) h = it->second;
    }
    if (!h || !name) return nullptr;
    return h->fetchSuite(name, version);
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

HostImpl* activeHost() { return gActive.load(); }
void setActiveHost(HostImpl* h) { gActive.store(h); }
// Clears the active host only if it is still h. When some other host is active, the
// compare-exchange fails and leaves it untouched, so destroying an inactive host never unsets the
// current one.
void forgetHost(HostImpl* h) {
  HostImpl* expected = h;
  gActive.compare_exchange_strong(expected, nullptr);
}

// Registering the same handle twice overwrites the earlier context.
void registerImage(const void* handle, RenderContext* rc) {
  std::lock_guard<std::mutex> lock(gImagesMutex);
  liveImages()[handle] = rc;
}
void unregisterImage(const void* handle) {
  std::lock_guard<std::mutex> lock(gImagesMutex);
  liveImages().erase(handle);
}
// Returns nullptr for handles never registered or already unregistered.
RenderContext* findImage(const void* handle) {
  std::lock_guard<std::mutex> lock(gImagesMutex);
  auto it = liveImages().find(handle);
  return it == liveImages().end() ? nullptr : it->second;
}

// The GPU property names the constructor sets when gpuRenderProperties is on. The list is built
// once, on first call. The OpenGL property is not in it; it is always set to "false".
const std::vector<std::string>& gpuDescriptorProps() {
  static const std::vector<std::string> names = {
      kOfxImageEffectPropOpenCLRenderSupported, kOfxImageEffectPropOpenCLSupported,
      kOfxImageEffectPropCudaRenderSupported,   kOfxImageEffectPropCudaStreamSupported,
      kOfxImageEffectPropMetalRenderSupported,
  };
  return names;
}

// Fills the property set that plug-ins query: API version 1.5, RGBA float images only, the filter
// and general contexts, and nearly every optional capability reported as off.
HostImpl::HostImpl(const HostOptions& o) : options(o) {
  PropertySet& p = hostProps;
  p.setString(kOfxPropType, kOfxTypeImageEffectHost);
  p.setString(kOfxPropName, "com.kestrane.standinhost");
  p.setString(kOfxPropLabel, "Kestrane stand-in host");
  p.setInts(kOfxPropAPIVersion, {1, 5});
  p.setInts(kOfxPropVersion, {1, 0, 0});
  p.setString(kOfxPropVersionLabel, "1.0");
  p.setPointer(kOfxPropHostOSHandle, nullptr);
  p.setInt(kOfxImageEffectHostPropIsBackground, 0);
  p.setInt(kOfxImageEffectPropSupportsOverlays, 0);
  p.setInt(kOfxImageEffectPropSupportsMultiResolution, 0);
  p.setInt(kOfxImageEffectPropSupportsTiles, 0);
  p.setInt(kOfxImageEffectPropTemporalClipAccess, 0);
  p.setStrings(kOfxImageEffectPropSupportedComponents, {kOfxImageComponentRGBA});
  p.setStrings(kOfxImageEffectPropSupportedContexts, {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral});
  p.setStrings(kOfxImageEffectPropSupportedPixelDepths, {kOfxBitDepthFloat});
  p.setInt(kOfxImageEffectPropSupportsMultipleClipDepths, 0);
  p.setInt(kOfxImageEffectPropSupportsMultipleClipPARs, 0);
  p.setInt(kOfxImageEffectPropSetableFrameRate, 0);
  p.setInt(kOfxImageEffectPropSetableFielding, 0);
  p.setString(kOfxImageEffectHostPropNativeOrigin, kOfxHostNativeOriginBottomLeft);
  p.setInt(kOfxImageEffectInstancePropSequentialRender, 0);
  p.setInt(kOfxImageEffectPropRenderQualityDraft, 0);
  p.setInt(kOfxParamHostPropSupportsCustomInteract, 0);
  p.setInt(kOfxParamHostPropSupportsStringAnimation, 0);
  p.setInt(kOfxParamHostPropSupportsChoiceAnimation, 0);
  p.setInt(kOfxParamHostPropSupportsBooleanAnimation, 0);
  p.setInt(kOfxParamHostPropSupportsCustomAnimation, 0);
  p.setInt(kOfxParamHostPropSupportsStrChoice, 0);
  p.setInt(kOfxParamHostPropSupportsStrChoiceAnimation, 0);
  p.setInt(kOfxParamHostPropMaxParameters, -1);
  p.setInt(kOfxParamHostPropMaxPages, 0);
  p.setInts(kOfxParamHostPropPageRowColumnCount, {0, 0});
  p.setString(kOfxImageEffectPropOpenGLRenderSupported, "false");
  // These GPU properties exist only when the option is set. Without it, reads of them fail or, on
  // a lenient set, read as empty strings.
  if (options.gpuRenderProperties) {
    p.setString(kOfxImageEffectPropOpenCLRenderSupported, "true");
    p.setString(kOfxImageEffectPropOpenCLSupported, "true");
    p.setString(kOfxImageEffectPropCudaRenderSupported, "true");
    p.setString(kOfxImageEffectPropCudaStreamSupported, "true");
    p.setString(kOfxImageEffectPropMetalRenderSupported, "false");
  }
  // Read-only is set only after every property is written. The C++ setters ignore access; the C
  // suite's writes do not. Plug-in writes then get kOfxStatErrValue for existing names and
  // kOfxStatErrUnknown for new ones. Lenient reads make missing properties read as zero or empty
  // instead of failing.
  p.setAccess(PropertySet::Access::ReadOnly);
  p.setLenientReads(!options.strictProperties);

  // The handle given to plug-ins is the same key registered below, which is what lets fetchSuiteC
  // resolve it.
  ofxHost.host = p.handle();
  ofxHost.fetchSuite = &fetchSuiteC;
  {
    std::lock_guard<std::mutex> lock(gHostsMutex);
    hostsByProps()[p.handle()] = this;
  }
  // The first host constructed becomes active. Later hosts become active only through
  // setActiveHost.
  if (!activeHost()) setActiveHost(this);
}

// Unregisters first, so fetchSuiteC can no longer reach this host. It then stops being the active
// host if it was one.
HostImpl::~HostImpl() {
  {
    std::lock_guard<std::mutex> lock(gHostsMutex);
    hostsByProps().erase(hostProps.handle());
  }
  forgetHost(this);
}

// A nonzero options.numCPUs wins. Otherwise the hardware count is used; it can be 0 when unknown,
// so the result is at least 1.
unsigned HostImpl::numCPUs() const {
  if (options.numCPUs) return options.numCPUs;
  const unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

// Each key appears at most once in its list, in the order first requested. The linear search makes
// each call cost the list's length.
void HostImpl::noteSuite(const std::string& key, bool given) {
  std::lock_guard<std::mutex> lock(m);
  auto& list = given ? stats.suitesFetched : stats.suitesRefused;
  if (std::find(list.begin(), list.end(), key) == list.end()) list.push_back(key);
}

// Six suites are offered, all at version 1. Version 2 of the message suite is given only when both
// messageSuiteV2 and optionalSuites are set; every other name or version gets nullptr.
const void* HostImpl::fetchSuite(const std::string& name, int version) {
  const void* s = nullptr;
  if (version == 1) {
    if (name == kOfxPropertySuite) s = propertySuite();
    else if (name == kOfxImageEffectSuite) s = &gImageEffectSuite;
    else if (name == kOfxParameterSuite) s = &gParameterSuite;
    else if (name == kOfxMemorySuite) s = &gMemorySuite;
    else if (name == kOfxMultiThreadSuite) s = &gMultiThreadSuite;
    else if (name == kOfxMessageSuite) s = &gMessageSuiteV1;
  } else if (version == 2 && name == kOfxMessageSuite && options.messageSuiteV2 && options.optionalSuites) {
    s = &gMessageSuiteV2;
  }
  // Every request, granted or not, is recorded as name, slash, version. For example, asking for
  // the message suite at version 3 adds that name followed by "/3" to the refused list.
  noteSuite(name + "/" + std::to_string(version), s != nullptr);
  return s;
}

// The message is stored before printing, and printing happens after the lock is released, so slow
// console output never holds up other threads.
void HostImpl::addMessage(const Message& msg) {
  {
    std::lock_guard<std::mutex> lock(m);
    messages.push_back(msg);
  }
  if (options.printMessages) {
    std::string t = msg.type;
    const std::string prefix = "OfxMessage";
    // The leading "OfxMessage" is stripped only when something follows it. "OfxMessageError"
    // prints as "[Error]", while a type of exactly "OfxMessage" is printed unchanged.
    if (t.compare(0, prefix.size(), prefix) == 0 && t.size() > prefix.size()) t = t.substr(prefix.size());
    std::printf("[%s] %s\n", t.c_str(), msg.text.c_str());
    // Flushing after every message makes it appear at once, even when stdout is buffered.
    std::fflush(stdout);
  }
}

}  // namespace detail

Host::Host(const HostOptions& options) : impl_(new detail::HostImpl(options)) {}
Host::~Host() = default;

const HostOptions& Host::options() const { return impl_->options; }
OfxHost* Host::ofxHost() { return &impl_->ofxHost; }
PropertySet& Host::hostProps() { return impl_->hostProps; }
const void* Host::fetchSuite(const std::string& name, int version) { return impl_->fetchSuite(name, version); }
unsigned Host::numCPUs() const { return impl_->numCPUs(); }

// Returns a copy taken under the lock, so callers can inspect it while plug-ins keep fetching
// suites.
HostStats Host::stats() const {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->stats;
}

void Host::resetStats() {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->stats = HostStats();
}

std::vector<Message> Host::messages() const {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->messages;
}

// Messages come back in the iteration order of persistent, holding only the stored message of each
// entry.
std::vector<Message> Host::persistentMessages() const {
  std::lock_guard<std::mutex> lock(impl_->m);
  std::vector<Message> out;
  for (const auto& p : impl_->persistent) out.push_back(p.second);
  return out;
}

// Empties both the message log and the persistent entries.
void Host::clearMessages() {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->messages.clear();
  impl_->persistent.clear();
}

// Resetting abortCount makes the new limit count from this call rather than from earlier activity.
void Host::setAbortAfter(long n) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->abortAfter = n;
  impl_->abortCount = 0;
}

void Host::setQuestionReply(OfxStatus st) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->questionReply = st;
}

}  // namespace khost
