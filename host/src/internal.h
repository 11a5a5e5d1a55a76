// Host-side objects behind the opaque OFX handles, and the registry that lets
// every suite function check a handle before touching it.
#pragma once

#include "kestrane_host/Host.h"

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace khost::detail {

// Kinds of live handles. A pointer may be live as several kinds at once (a struct
// whose first member is a PropertySet shares its address), so they are bits.
enum Kind : unsigned {
  kProps = 1u << 0,
  kEffect = 1u << 1,
  kClip = 1u << 2,
  kParamSet = 1u << 3,
  kParam = 1u << 4,
  kImageMemory = 1u << 5,
  kMutex = 1u << 6,
  kHost = 1u << 7,
};

void registerHandle(const void* p, Kind k);
void unregisterHandle(const void* p, Kind k);
bool isHandle(const void* p, Kind k);

template <class T>
T* lookup(const void* p, Kind k) {
  return (p && isHandle(p, k)) ? static_cast<T*>(const_cast<void*>(p)) : nullptr;
}

// Registers itself for its whole life (place it after the object it stands for is built).
class Registration {
 public:
  Registration(const void* p, Kind k) : p_(p), k_(k) { registerHandle(p, k); }
  ~Registration() { unregisterHandle(p_, k_); }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  const void* p_;
  Kind k_;
};

struct EffectObj;
struct InstanceImpl;

struct HostImpl {
  explicit HostImpl(const HostOptions& o);
  ~HostImpl();

  HostOptions options;
  PropertySet hostProps;
  OfxHost ofxHost{};

  mutable std::mutex m;
  HostStats stats;
  std::vector<Message> messages;
  std::vector<std::pair<const void*, Message>> persistent;  // by the handle that set it
  long abortAfter = -1;
  long abortCount = 0;
  OfxStatus questionReply = kOfxStatReplyYes;

  Registration reg{this, kHost};

  const void* fetchSuite(const std::string& name, int version);
  void noteSuite(const std::string& key, bool given);
  unsigned numCPUs() const;
  void addMessage(const Message& msg);
};

// The host whose action is running (or the latest one made): suite calls that
// carry no handle (memory, threads, messages with a null handle) report to it.
HostImpl* activeHost();
void setActiveHost(HostImpl* h);
void forgetHost(HostImpl* h);

// Makes h the active host for the scope of one action.
class ActiveHostScope {
 public:
  explicit ActiveHostScope(HostImpl* h) : prev_(activeHost()) { setActiveHost(h); }
  ~ActiveHostScope() { setActiveHost(prev_ ? prev_ : activeHost()); }

 private:
  HostImpl* prev_;
};

struct ParamSetObj;

struct ParamObj {
  std::string name, type;
  PropertySet props;
  ParamSetObj* owner = nullptr;
  bool descriptor = true;
  Curve curve;
  // String-valued params (string, str-choice, custom).
  std::string str;
  std::map<double, std::string> strKeys;

  ParamObj(std::string n, std::string t, ParamSetObj* o, bool desc);
  Registration reg{this, kParam};
};

struct ParamSetObj {
  int tag = 0;  // keeps props off this object's address
  PropertySet props;
  EffectObj* effect = nullptr;
  bool descriptor = true;
  std::vector<std::unique_ptr<ParamObj>> params;  // definition order
  mutable std::mutex m;                            // guards values and params
  Registration reg{this, kParamSet};

  ParamObj* find(const std::string& name) const;
};

struct ClipObj {
  std::string name;
  PropertySet props;
  EffectObj* effect = nullptr;
  Registration reg{this, kClip};
};

// What the plug-in sees as an OfxImageEffectHandle: a descriptor (global or in a
// context) or an instance.
struct EffectObj {
  bool instance = false;
  HostImpl* host = nullptr;
  std::string context;
  PropertySet props;
  ParamSetObj params;
  std::vector<std::unique_ptr<ClipObj>> clips;  // definition order
  InstanceImpl* inst = nullptr;                 // instances only
  Registration reg{this, kEffect};

  ClipObj* findClip(const std::string& name) const;
};

struct ImageRec {
  std::unique_ptr<PropertySet> props;
  bool released = false;
};

// Alive while the render action runs; clipGetImage and clipReleaseImage use it.
struct RenderContext {
  HostImpl* host = nullptr;
  RenderRequest* req = nullptr;
  std::mutex m;
  std::unordered_map<const void*, ImageRec> images;  // by handle
  void* sourceMem = nullptr;                          // cl_mem when OpenCL
  void* outputMem = nullptr;
  long fetched = 0, released = 0, serial = 0;
};

// Image handles of all running renders, so a release finds its render.
void registerImage(const void* handle, RenderContext* rc);
void unregisterImage(const void* handle);
RenderContext* findImage(const void* handle);

struct EffectCore {
  HostImpl* host = nullptr;
  std::shared_ptr<Bundle> bundle;
  OfxPlugin* plugin = nullptr;
  int nth = 0;
  bool loadTried = false, loaded = false, unloaded = false;
  OfxStatus loadStatus = kOfxStatOK;
  bool describeTried = false;
  OfxStatus describeStatus = kOfxStatOK;
  std::unique_ptr<EffectObj> descriptor;
  struct Ctx {
    OfxStatus status = kOfxStatOK;
    std::unique_ptr<EffectObj> desc;
    std::vector<ClipDesc> clips;
    std::vector<ParamDesc> params;
  };
  std::map<std::string, Ctx> contexts;
  std::atomic<int> liveInstances{0};

  ~EffectCore();
  OfxStatus call(const char* action, const void* handle, PropertySet* in, PropertySet* out);
  OfxStatus doUnload();
};

struct InstanceImpl {
  std::shared_ptr<EffectCore> core;
  std::unique_ptr<EffectObj> obj;
  std::atomic<RenderContext*> rc{nullptr};
  std::atomic<double> currentTime{0};
  bool created = false;
  std::string lastError;
  // Formats last applied to the clips.
  std::string outputDepth = kOfxBitDepthFloat, outputComponents = kOfxImageComponentRGBA;
  Image* source = nullptr;
  Image* output = nullptr;

  ~InstanceImpl();
};

// Suites handed to plug-ins.
extern const OfxImageEffectSuiteV1 gImageEffectSuite;
extern const OfxParameterSuiteV1 gParameterSuite;
extern const OfxMemorySuiteV1 gMemorySuite;
extern const OfxMultiThreadSuiteV1 gMultiThreadSuite;
extern const OfxMessageSuiteV1 gMessageSuiteV1;
extern const OfxMessageSuiteV2 gMessageSuiteV2;

// Defaults of a fresh param descriptor of that type.
void fillParamDefaults(PropertySet& props, const std::string& type, const std::string& name);
// Components of a param's value; 0 for params without one (page, group, push button).
int paramComponents(const std::string& type);
bool paramIsString(const std::string& type);
bool paramIsIntegral(const std::string& type);  // integer, choice, boolean (int* in the ABI)
Curve makeCurve(const std::string& type);
void initParamValue(ParamObj& p);  // from kOfxParamPropDefault

// The GPU render properties a host without the extension knows nothing of.
const std::vector<std::string>& gpuDescriptorProps();

}  // namespace khost::detail
