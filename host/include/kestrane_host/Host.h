// Stand-in OFX host: loads plug-in binaries, runs their actions on host-owned
// float RGBA images (CPU or OpenCL through PoCL) and records what the plug-ins
// did, so end-to-end tests can assert on it.
//
// Lifetime rules: a Host outlives its Effects, an Effect outlives nothing it
// needs (Instances keep its internals alive). Two Hosts may exist at once, but a
// binary's globals are shared (dlopen hands back the same library), so only one
// Host should drive a given plug-in at a time.
#pragma once

#include <ofxCore.h>
#include <ofxGPURender.h>
#include <ofxImageEffect.h>
#include <ofxMemory.h>
#include <ofxMessage.h>
#include <ofxMultiThread.h>
#include <ofxParam.h>
#include <ofxProperty.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace khost {

namespace detail {
struct PropAccess;
struct HostImpl;
struct EffectCore;
struct InstanceImpl;
}  // namespace detail

// "kOfxStatOK", "kOfxStatErrValue", ... or the number for codes we do not know.
std::string statusName(OfxStatus st);
// OK and ReplyDefault both mean the action went through.
inline bool succeeded(OfxStatus st) { return st == kOfxStatOK || st == kOfxStatReplyDefault; }

// ---------------------------------------------------------------------------
// Property sets
// ---------------------------------------------------------------------------

// A typed OFX property set: each property has one type (int, double, string,
// pointer) and N values. The same object is what the plug-in sees through
// handle(); the C property suite honours access() and the read options.
// Every method is thread-safe.
class PropertySet {
 public:
  enum class Type { Int, Double, String, Pointer };
  // Open: the plug-in may create properties (descriptors).
  // Existing: the plug-in may change (and append to) existing properties of the same type.
  // ReadOnly: the plug-in may only read.
  enum class Access { Open, Existing, ReadOnly };

  PropertySet();
  PropertySet(const PropertySet& o);
  PropertySet& operator=(const PropertySet& o);
  ~PropertySet();

  bool has(const std::string& name) const;
  int dimension(const std::string& name) const;  // 0 when missing
  std::string type(const std::string& name) const;  // "int", "double", "string", "pointer" or "" when missing
  std::vector<std::string> names() const;           // in creation order

  // Getters throw std::out_of_range when the property is missing, has another type
  // or the index is outside it.
  int getInt(const std::string& name, int i = 0) const;
  double getDouble(const std::string& name, int i = 0) const;
  std::string getString(const std::string& name, int i = 0) const;
  void* getPointer(const std::string& name, int i = 0) const;
  std::vector<int> getInts(const std::string& name) const;
  std::vector<double> getDoubles(const std::string& name) const;
  std::vector<std::string> getStrings(const std::string& name) const;
  std::vector<void*> getPointers(const std::string& name) const;

  // Setters create the property, grow it (zero-filled) up to index, and replace a
  // property of another type. They ignore access(): they are the host's own.
  void setInt(const std::string& name, int v, int index = 0);
  void setDouble(const std::string& name, double v, int index = 0);
  void setString(const std::string& name, const std::string& v, int index = 0);
  void setPointer(const std::string& name, void* v, int index = 0);
  void setInts(const std::string& name, const std::vector<int>& v);
  void setDoubles(const std::string& name, const std::vector<double>& v);
  void setStrings(const std::string& name, const std::vector<std::string>& v);
  void setPointers(const std::string& name, const std::vector<void*>& v);
  void erase(const std::string& name);

  // Values formatted for printing: "1, 2", "\"abc\"", "0x..." or "null"; "" when missing.
  std::string format(const std::string& name) const;

  // What plug-ins get. Live as long as this object.
  OfxPropertySetHandle handle() const;
  // The live set behind a handle, or null (never dereferences a dead handle).
  static PropertySet* fromHandle(OfxPropertySetHandle h);

  void setAccess(Access a);
  Access access() const;
  // Lenient reads: a missing property reads as zero / "" / null with kOfxStatOK
  // through the C suite instead of kOfxStatErrUnknown.
  void setLenientReads(bool lenient);
  // Names the plug-in may not set through the C suite (kOfxStatErrUnknown).
  void rejectOnSet(const std::vector<std::string>& names);
  // Remember current values as what propReset restores.
  void snapshotDefaults();

 private:
  friend struct detail::PropAccess;
  struct Data;
  std::unique_ptr<Data> d_;
};

// The C property suite every property set handle works with.
const OfxPropertySuiteV1* propertySuite();

// ---------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------

// Host-owned float RGBA image. Rows bottom-up: row y starts at
// pixels[((y - bounds.y1) * width()) * 4], packed, no gaps.
struct Image {
  OfxRectI bounds{0, 0, 0, 0};
  std::vector<float> pixels;  // 4 floats per pixel
  // What the host reports for it (tests may claim other formats than the storage).
  std::string depth = kOfxBitDepthFloat;
  std::string components = kOfxImageComponentRGBA;
  std::string premultiplication = kOfxImagePreMultiplied;

  Image() = default;
  explicit Image(OfxRectI b);  // allocated, zero-filled
  int width() const { return bounds.x2 - bounds.x1; }
  int height() const { return bounds.y2 - bounds.y1; }
  bool empty() const { return width() <= 0 || height() <= 0; }
  // Absolute coordinates; null outside the bounds.
  float* at(int x, int y);
  const float* at(int x, int y) const;
  void fill(float r, float g, float b, float a);
};

// Deterministic test chart, top to bottom: a horizontal grey ramp 0..1, grey
// steps, saturated primaries and secondaries, skin-like and natural tones,
// out-of-range values (-0.2, 1.5 .. 4, mixed), and a band of premultiplied
// patches whose alpha runs 0..1. Alpha is 1 everywhere else.
Image makeChart(int width, int height);

// EXR files hold R, G, B, A as 32-bit float. Reading converts any channel type,
// fills missing colour with 0 (or Y when only luminance is there) and missing
// alpha with 1. The data window keeps the image's bounds.
bool readExr(const std::string& path, Image& out, std::string* err);
bool writeExr(const std::string& path, const Image& img, std::string* err);
// 8-bit RGB preview: clamp 0..1, gamma 1/2.2, top row first, alpha dropped.
bool writePngPreview(const std::string& path, const Image& img, std::string* err);

// ---------------------------------------------------------------------------
// Animation curves (parameter values over time)
// ---------------------------------------------------------------------------

class Curve {
 public:
  enum class Interp { Linear, Step };
  // roundToInt: linear values are rounded to the nearest integer (integer params).
  explicit Curve(int components = 1, Interp interp = Interp::Linear, bool roundToInt = false);

  int components() const { return components_; }
  Interp interp() const { return interp_; }
  void setConstant(const std::vector<double>& v);  // sizes other than components() are padded/cut
  void setKey(double time, const std::vector<double>& v);
  bool deleteKey(double time);  // false when there is no key at time
  void deleteAllKeys();
  bool animated() const { return !keys_.empty(); }
  int numKeys() const { return static_cast<int>(keys_.size()); }
  double keyTime(int nth) const;  // throws std::out_of_range
  // direction 0: the key at time; -1: the last key before; 1: the first key after. -1 when none.
  int keyIndex(double time, int direction) const;

  // Constant when there are no keys; held flat before the first and after the last key.
  std::vector<double> value(double time) const;
  std::vector<double> derivative(double time) const;
  std::vector<double> integral(double t1, double t2) const;

 private:
  int components_;
  Interp interp_;
  bool round_;
  std::vector<double> constant_;
  std::map<double, std::vector<double>> keys_;
};

// ---------------------------------------------------------------------------
// Bundles
// ---------------------------------------------------------------------------

// One loaded .ofx binary (dlopen RTLD_LOCAL | RTLD_NOW).
class Bundle {
 public:
  // A binary path, or a bundle directory "X.ofx.bundle" (→ Contents/Linux-x86-64/X.ofx).
  static std::shared_ptr<Bundle> open(const std::string& path, std::string* err);
  ~Bundle();
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  const std::string& binaryPath() const { return path_; }
  int numberOfPlugins();
  OfxPlugin* plugin(int nth);  // null when out of range or the binary returns null
  bool exports(const std::string& symbol);

 private:
  Bundle() = default;
  void* dl_ = nullptr;
  std::string path_;
  int (*getNumber_)() = nullptr;
  OfxPlugin* (*getPlugin_)(int) = nullptr;
  int count_ = -1;
};

// ---------------------------------------------------------------------------
// The host
// ---------------------------------------------------------------------------

struct HostOptions {
  // false: a host that knows nothing of the GPU render extension: the OpenCL/CUDA/Metal
  // properties are absent from the host, descriptors and render in-args, and a plug-in
  // setting ...RenderSupported on its descriptor gets kOfxStatErrUnknown.
  bool gpuRenderProperties = true;
  bool messageSuiteV2 = true;  // false: only V1 of the message suite is offered
  // false: fetchSuite returns null for anything but property, image effect,
  // parameter, memory, multi-thread and message V1.
  bool optionalSuites = true;
  unsigned numCPUs = 0;  // 0: std::thread::hardware_concurrency()
  // Reading a property missing from a host-made set returns kOfxStatErrUnknown;
  // false: it reads as zero with kOfxStatOK.
  bool strictProperties = true;
  bool printMessages = true;  // echo plug-in messages to stdout as "[type] text"
};

struct Message {
  std::string type, id, text;
  bool persistent = false;
};

struct HostStats {
  long imagesFetched = 0, imagesReleased = 0;  // over all renders
  long releaseErrors = 0;  // releases of unknown or already released images
  long imagesLeaked = 0;   // images still held when a render returned (the host frees them)
  long lastRenderFetched = 0, lastRenderReleased = 0;
  long renders = 0;
  OfxStatus lastRenderStatus = kOfxStatOK;
  long abortCalls = 0;
  long memoryAllocs = 0, memoryFrees = 0, memoryErrors = 0;  // memory suite
  long imageMemoryAllocs = 0, imageMemoryFrees = 0;          // image-effect suite
  long mutexErrors = 0;  // unlocking a mutex the thread does not hold, bad handles
  long maxThreadsSpawned = 0;
  double lastActionSeconds = 0;  // the last render action alone (OpenCL: up to its queue's finish)
  std::vector<std::string> suitesFetched;  // "OfxPropertySuite/1", first-fetch order
  std::vector<std::string> suitesRefused;  // asked for and answered with null
};

class Host {
 public:
  explicit Host(const HostOptions& options = HostOptions());
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  const HostOptions& options() const;
  OfxHost* ofxHost();        // what setHost hands to plug-ins
  PropertySet& hostProps();  // kOfxPropName "com.kestrane.standinhost", ...
  const void* fetchSuite(const std::string& name, int version);  // as a plug-in would
  unsigned numCPUs() const;

  HostStats stats() const;
  void resetStats();
  std::vector<Message> messages() const;  // in arrival order, persistent ones too
  std::vector<Message> persistentMessages() const;  // currently set (cleared ones removed)
  void clearMessages();
  // abort() answers 0 for the next n calls, then 1. n < 0: never abort (the default).
  void setAbortAfter(long n);
  // What message(kOfxMessageQuestion, ...) answers (kOfxStatReplyYes by default).
  void setQuestionReply(OfxStatus st);

  detail::HostImpl* impl() { return impl_.get(); }

 private:
  std::unique_ptr<detail::HostImpl> impl_;
};

struct ParamDesc {
  std::string name, type;
  PropertySet props;
};
struct ClipDesc {
  std::string name;
  PropertySet props;
};

struct RenderRequest {
  double time = 0;
  OfxRectI window{0, 0, 0, 0};  // all zero: the output's bounds; anything else is passed as given
  Image* source = nullptr;      // null: clipGetImage on "Source" fails with kOfxStatFailed
  Image* output = nullptr;      // null: clipGetImage on "Output" fails
  enum class Backend { CPU, OpenCL, CUDA, Metal } backend = Backend::CPU;
  // Unset: follows backend. Set them to hand the plug-in contradictory requests.
  std::optional<bool> openCLEnabled, cudaEnabled, metalEnabled;
  // OpenCL: null uses OpenCLDevice::shared()'s queue. Buffers are made in this queue's context.
  void* openCLQueue = nullptr;
  bool nullQueue = false;    // fault injection: the in-args carry a null queue
  bool nullBuffers = false;  // fault injection: kOfxImagePropData is null
  // CUDA and Metal have no device here: kOfxImagePropData stays the host pointer.
  void* cudaStream = nullptr;
  void* metalQueue = nullptr;
  // What the output clip declares before images are fetched.
  std::string outputClipDepth = kOfxBitDepthFloat, outputClipComponents = kOfxImageComponentRGBA;
  double renderScale = 1.0;
  bool sequenceActions = true;  // wrap the render in begin/end sequence render
};

class Instance;

// One plug-in of a bundle inside a Host. Actions are sent once; later calls
// return the first status. Missing earlier steps are run first (describe loads,
// createInstance describes in the context).
// As in any conforming host, clips and params can only be defined on the
// descriptor handed to describe-in-context (which starts as a copy of what
// describe left), and clipGetHandle works on instances only. On an instance the
// plug-in may change existing effect and param properties but not clip ones.
class Effect {
 public:
  Effect(Host& host, std::shared_ptr<Bundle> bundle, int nth);
  ~Effect();  // unloads when no instance is alive any more
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;

  OfxPlugin* plugin() const;  // null when the bundle has no such plug-in
  std::string identifier() const;

  OfxStatus load();  // setHost, then kOfxActionLoad; kOfxStatErrUnsupported for a non image-effect API
  OfxStatus describe();
  OfxStatus describeInContext(const std::string& context);
  OfxStatus unload();  // kOfxStatFailed while instances are alive
  bool loaded() const;

  const PropertySet& effectProps() const;                          // after describe
  const PropertySet& contextProps(const std::string& ctx) const;   // after describe in context
  std::vector<std::string> supportedContexts() const;
  const std::vector<ClipDesc>& clips(const std::string& ctx) const;    // definition order
  const std::vector<ParamDesc>& params(const std::string& ctx) const;  // definition order, pages too
  const ParamDesc* param(const std::string& ctx, const std::string& name) const;

  std::unique_ptr<Instance> createInstance(const std::string& ctx, OfxStatus* st = nullptr);

 private:
  std::shared_ptr<detail::EffectCore> core_;
};

class Instance {
 public:
  ~Instance();  // kOfxActionDestroyInstance
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const std::string& context() const;
  OfxImageEffectHandle handle() const;
  PropertySet& props();
  PropertySet* clipProps(const std::string& clip);    // null when no such clip
  PropertySet* paramProps(const std::string& param);  // null when no such param
  std::vector<std::string> paramNames() const;
  std::string paramType(const std::string& param) const;  // "" when missing

  // Host-side edits (no instance-changed action; see paramChanged). kOfxStatErrUnknown
  // for a missing param, kOfxStatErrValue for a value of the wrong kind. Values are not
  // clamped to the param's range.
  OfxStatus setDouble(const std::string& name, double v);  // double params (all components)
  OfxStatus setInt(const std::string& name, int v);        // integer, choice, boolean
  OfxStatus setBool(const std::string& name, bool v);
  OfxStatus setString(const std::string& name, const std::string& v);
  OfxStatus setValues(const std::string& name, const std::vector<double>& v);  // multi-component
  // Keys: linear for doubles, rounded linear for integers, step for choice/boolean.
  OfxStatus setKey(const std::string& name, double time, double value);
  OfxStatus setKeyValues(const std::string& name, double time, const std::vector<double>& v);
  OfxStatus deleteAllKeys(const std::string& name);
  // Value as the plug-in would see it at time (integers and booleans as doubles).
  OfxStatus getValues(const std::string& name, double time, std::vector<double>* out) const;
  OfxStatus getString(const std::string& name, double time, std::string* out) const;

  // kOfxImageEffectActionRender (inside begin/end sequence render). For OpenCL the
  // host makes buffers, uploads source and output, runs, finishes the queue and
  // reads the output back.
  OfxStatus render(RenderRequest& req);
  OfxStatus isIdentity(double time, OfxRectI window, bool* identity, std::string* clipName,
                       double* identityTime);
  // Same, with the clip formats and images of req.
  OfxStatus isIdentity(RenderRequest& req, bool* identity, std::string* clipName,
                       double* identityTime);
  OfxStatus getRegionOfDefinition(RenderRequest& req, OfxRectD* rod);
  // Out-args as the host pre-fills them, then as the plug-in left them.
  OfxStatus getClipPreferences(PropertySet* outArgs);
  // Begin / instance changed / end, for a param the user edited.
  OfxStatus paramChanged(const std::string& name, double time = 0,
                         const std::string& reason = kOfxChangeUserEdited);
  // Any action on this instance's handle.
  OfxStatus action(const std::string& action, PropertySet* inArgs, PropertySet* outArgs);

  const std::string& lastError() const;  // host-side failure behind the last status

 private:
  friend class Effect;
  Instance() = default;
  std::shared_ptr<detail::InstanceImpl> impl_;
};

// ---------------------------------------------------------------------------
// OpenCL (PoCL on this machine)
// ---------------------------------------------------------------------------

class OpenCLDevice {
 public:
  // First device of the first platform with one (CPU preferred); null without OpenCL.
  static OpenCLDevice* shared();
  // On shared()'s device and context: its own in-order queue when ownQueue,
  // otherwise shared()'s queue. valid() is false without OpenCL.
  explicit OpenCLDevice(bool ownQueue);
  ~OpenCLDevice();
  OpenCLDevice(const OpenCLDevice&) = delete;
  OpenCLDevice& operator=(const OpenCLDevice&) = delete;

  bool valid() const { return queue_ != nullptr; }
  void* context() const { return context_; }  // cl_context
  void* device() const { return device_; }    // cl_device_id
  void* queue() const { return queue_; }      // cl_command_queue
  std::string deviceName() const;
  std::string platformName() const;

  // Buffers on any queue's context; the transfers block.
  static void* createBuffer(void* queue, size_t bytes, std::string* err);  // cl_mem
  static bool upload(void* queue, void* buffer, const void* src, size_t bytes, std::string* err);
  static bool download(void* queue, void* buffer, void* dst, size_t bytes, std::string* err);
  static bool finish(void* queue, std::string* err);
  static void releaseBuffer(void* buffer);

 private:
  OpenCLDevice() = default;
  void* platform_ = nullptr;
  void* device_ = nullptr;
  void* context_ = nullptr;
  void* queue_ = nullptr;
};

// ---------------------------------------------------------------------------
// Capturing what plug-ins print
// ---------------------------------------------------------------------------

// Redirects a file descriptor (2 = stderr, 1 = stdout) into a temp file.
class FdCapture {
 public:
  explicit FdCapture(int fd) : fd_(fd) {}
  ~FdCapture();
  bool start();
  std::string stop();  // what was written since start()

 private:
  int fd_;
  int saved_ = -1;
  int tmp_ = -1;
  std::string path_;
};

class StderrCapture : public FdCapture {
 public:
  StderrCapture() : FdCapture(2) {}
};

}  // namespace khost
