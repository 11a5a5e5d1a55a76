// Effects and instances: running the plug-in's actions with host-made arguments.
#include "internal.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace khost {

namespace detail {

namespace {

// Drives one plug-in from a bundle through the OFX action sequence: load after setHost, then
// describe, then describe-in-context once per context, then instance creation and per-instance
// actions. Effect owns an EffectCore that each InstanceImpl shares, so the core and its bundle
// stay alive while instances exist. Each stage caches its status, and the earlier stages run on
// demand. Descriptors are filled with host defaults before the plug-in edits them, instances copy
// clip and parameter descriptions from the context descriptor, and argument sets built here are
// read-only with lenient reads unless strictProperties is on. render wraps the render action with
// OpenCL buffers, timing and statistics that are kept under the host mutex.
PropertySet argsSet(HostImpl* host, PropertySet::Access access = PropertySet::Access::ReadOnly) {
  PropertySet p;
  p.setAccess(access);
  p.setLenientReads(host && !host->options.strictProperties);
  return p;
}

}  // namespace

// Destroying the core sends unload only if load succeeded and unload has not been sent yet.
EffectCore::~EffectCore() { doUnload(); }

OfxStatus EffectCore::call(const char* action, const void* handle, PropertySet* in, PropertySet* out) {
  // A missing plug-in or entry point is reported as fatal without calling anything.
  if (!plugin || !plugin->mainEntry) return kOfxStatErrFatal;
  ActiveHostScope scope(host);
  // Exceptions are caught so they do not propagate out through the plug-in's C entry point.
  try {
    return plugin->mainEntry(action, handle, in ? in->handle() : nullptr, out ? out->handle() : nullptr);
  } catch (...) {
    return kOfxStatErrFatal;  // a plug-in that throws across the C boundary
  }
}

OfxStatus EffectCore::doUnload() {
  // The flags change before the call, so unload is sent at most once whatever status the plug-in
  // returns.
  if (!loaded || unloaded) return kOfxStatOK;
  unloaded = true;
  loaded = false;
  return call(kOfxActionUnload, nullptr, nullptr, nullptr);
}

InstanceImpl::~InstanceImpl() {
  // Only instances whose create action succeeded are sent destroy. Lowering liveInstances lets
  // Effect::unload proceed once the count reaches zero.
  if (created && core) {
    core->call(kOfxActionDestroyInstance, obj.get(), nullptr, nullptr);
    --core->liveInstances;
  }
}

}  // namespace detail

using detail::EffectCore;
using detail::EffectObj;
using detail::InstanceImpl;

// ---------------------------------------------------------------------------
// Effect
// ---------------------------------------------------------------------------

Effect::Effect(Host& host, std::shared_ptr<Bundle> bundle, int nth) : core_(std::make_shared<EffectCore>()) {
  core_->host = host.impl();
  core_->bundle = std::move(bundle);
  core_->nth = nth;
  // plugin stays null when there is no bundle or nth is out of range, and load then reports
  // kOfxStatFailed.
  core_->plugin = core_->bundle ? core_->bundle->plugin(nth) : nullptr;
}

Effect::~Effect() = default;

OfxPlugin* Effect::plugin() const { return core_->plugin; }

std::string Effect::identifier() const {
  return (core_->plugin && core_->plugin->pluginIdentifier) ? core_->plugin->pluginIdentifier : "";
}

bool Effect::loaded() const { return core_->loaded; }

OfxStatus Effect::load() {
  EffectCore& c = *core_;
  // Load is attempted once, and later calls return the cached status, including a failure.
  if (c.loadTried) return c.loadStatus;
  c.loadTried = true;
  if (!c.plugin) return c.loadStatus = kOfxStatFailed;
  // Only the image effect API at exactly the expected version is accepted.
  if (!c.plugin->pluginApi || std::strcmp(c.plugin->pluginApi, kOfxImageEffectPluginApi) != 0 ||
      c.plugin->apiVersion != kOfxImageEffectPluginApiVersion)
    return c.loadStatus = kOfxStatErrUnsupported;
  {
    detail::ActiveHostScope scope(c.host);
    if (c.plugin->setHost) {
      try {
        // The host struct is handed over before the load action is sent; a throw from setHost
        // counts as a fatal load.
        c.plugin->setHost(&c.host->ofxHost);
      } catch (...) {
        return c.loadStatus = kOfxStatErrFatal;
      }
    }
  }
  c.loadStatus = c.call(kOfxActionLoad, nullptr, nullptr, nullptr);
  // loaded becomes true only on success, so doUnload only sends unload to a plug-in that loaded.
  c.loaded = succeeded(c.loadStatus);
  return c.loadStatus;
}

OfxStatus Effect::unload() {
  // Unloading is refused while any instance created from this effect is still alive.
  if (core_->liveInstances > 0) return kOfxStatFailed;
  return core_->doUnload();
}

OfxStatus Effect::describe() {
  EffectCore& c = *core_;
  if (c.describeTried) return c.describeStatus;
  const OfxStatus st = load();
  if (!succeeded(st)) return st;
  // This is marked as tried only once load has succeeded, and the describe status is then cached
  // even if describe fails.
  c.describeTried = true;
  auto d = std::make_unique<EffectObj>();
  d->host = c.host;
  PropertySet& p = d->props;
  // Host defaults are written before the plug-in sees the descriptor, so anything the plug-in
  // leaves alone reads as these values.
  p.setString(kOfxPropType, kOfxTypeImageEffect);
  p.setString(kOfxPropLabel, "");
  p.setString(kOfxPropShortLabel, "");
  p.setString(kOfxPropLongLabel, "");
  p.setInts(kOfxPropVersion, {static_cast<int>(c.plugin->pluginVersionMajor), static_cast<int>(c.plugin->pluginVersionMinor)});
  p.setString(kOfxPropVersionLabel, "");
  p.setString(kOfxPropPluginDescription, "");
  p.setString(kOfxPluginPropFilePath, c.bundle ? c.bundle->binaryPath() : "");
  p.setString(kOfxImageEffectPluginPropGrouping, "");
  p.setStrings(kOfxImageEffectPropSupportedContexts, {});
  p.setStrings(kOfxImageEffectPropSupportedPixelDepths, {});
  p.setInt(kOfxImageEffectPluginPropSingleInstance, 0);
  p.setString(kOfxImageEffectPluginRenderThreadSafety, kOfxImageEffectRenderInstanceSafe);
  p.setInt(kOfxImageEffectPluginPropHostFrameThreading, 1);
  p.setPointer(kOfxImageEffectPluginPropOverlayInteractV1, nullptr);
  p.setInt(kOfxImageEffectPropSupportsMultiResolution, 1);
  p.setInt(kOfxImageEffectPropSupportsTiles, 1);
  p.setInt(kOfxImageEffectPropTemporalClipAccess, 0);
  p.setInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, 1);
  p.setInt(kOfxImageEffectPropSupportsMultipleClipDepths, 0);
  p.setInt(kOfxImageEffectPropSupportsMultipleClipPARs, 0);
  p.setStrings(kOfxImageEffectPropClipPreferencesSlaveParam, {});
  p.setInt(kOfxImageEffectInstancePropSequentialRender, 0);
  p.setString(kOfxImageEffectPropOpenGLRenderSupported, "false");
  // Without the gpuRenderProperties option the GPU support properties are not written, and the
  // gpuDescriptorProps names go to rejectOnSet instead.
  if (c.host->options.gpuRenderProperties) {
    p.setString(kOfxImageEffectPropOpenCLRenderSupported, "false");
    p.setString(kOfxImageEffectPropCudaRenderSupported, "false");
    p.setString(kOfxImageEffectPropCudaStreamSupported, "false");
    p.setString(kOfxImageEffectPropMetalRenderSupported, "false");
  } else {
    p.rejectOnSet(detail::gpuDescriptorProps());
  }
  // Access opens and defaults are snapshotted only after every host value is in place, before the
  // describe action runs.
  p.setAccess(PropertySet::Access::Open);
  p.snapshotDefaults();
  d->params.effect = d.get();
  d->params.descriptor = true;
  d->params.props.setAccess(PropertySet::Access::Open);
  c.descriptor = std::move(d);
  c.describeStatus = c.call(kOfxActionDescribe, c.descriptor.get(), nullptr, nullptr);
  return c.describeStatus;
}

OfxStatus Effect::describeInContext(const std::string& context) {
  EffectCore& c = *core_;
  auto found = c.contexts.find(context);
  // Each context is described once, and a repeat returns the stored status, even a failure.
  if (found != c.contexts.end()) return found->second.status;
  const OfxStatus st = describe();
  if (!succeeded(st)) return st;
  // The entry is created only after describe has succeeded, so a failed describe leaves no cached
  // context.
  EffectCore::Ctx& ctx = c.contexts[context];
  auto d = std::make_unique<EffectObj>();
  d->host = c.host;
  d->context = context;
  d->props = c.descriptor->props;  // the in-context descriptor starts from what describe left
  d->params.effect = d.get();
  d->params.descriptor = true;
  // The page order starts empty on the parameter set's properties, which are then opened for the
  // plug-in to write.
  d->params.props.setStrings(kOfxPluginPropParamPageOrder, {});
  d->params.props.setAccess(PropertySet::Access::Open);
  PropertySet in = detail::argsSet(c.host);
  in.setString(kOfxImageEffectPropContext, context);
  ctx.desc = std::move(d);
  ctx.status = c.call(kOfxImageEffectActionDescribeInContext, ctx.desc.get(), &in, nullptr);
  // Clip and parameter descriptions are copied out after the action, so clips() and params() serve
  // these copies.
  for (const auto& clip : ctx.desc->clips) ctx.clips.push_back(ClipDesc{clip->name, clip->props});
  {
    // The parameter list is read under the parameter set's mutex, the same lock setNumeric and the
    // getters take.
    std::lock_guard<std::mutex> lock(ctx.desc->params.m);
    for (const auto& prm : ctx.desc->params.params) ctx.params.push_back(ParamDesc{prm->name, prm->type, prm->props});
  }
  return ctx.status;
}

const PropertySet& Effect::effectProps() const {
  // A static empty set is returned before describe has run, so callers always get a valid
  // reference.
  static const PropertySet empty;
  return core_->descriptor ? core_->descriptor->props : empty;
}

const PropertySet& Effect::contextProps(const std::string& ctx) const {
  static const PropertySet empty;
  auto it = core_->contexts.find(ctx);
  return (it != core_->contexts.end() && it->second.desc) ? it->second.desc->props : empty;
}

std::vector<std::string> Effect::supportedContexts() const {
  const PropertySet& p = effectProps();
  // Contexts are read only when the property holds strings, and any other type yields an empty
  // list.
  return p.type(kOfxImageEffectPropSupportedContexts) == "string" ? p.getStrings(kOfxImageEffectPropSupportedContexts)
                                                                    : std::vector<std::string>{};
}

const std::vector<ClipDesc>& Effect::clips(const std::string& ctx) const {
  static const std::vector<ClipDesc> none;
  auto it = core_->contexts.find(ctx);
  return it == core_->contexts.end() ? none : it->second.clips;
}

const std::vector<ParamDesc>& Effect::params(const std::string& ctx) const {
  static const std::vector<ParamDesc> none;
  auto it = core_->contexts.find(ctx);
  return it == core_->contexts.end() ? none : it->second.params;
}

const ParamDesc* Effect::param(const std::string& ctx, const std::string& name) const {
  for (const ParamDesc& p : params(ctx))
    if (p.name == name) return &p;
  return nullptr;
}

std::unique_ptr<Instance> Effect::createInstance(const std::string& context, OfxStatus* stOut) {
  // dummy takes the status when the caller passes no stOut, so st can always be assigned.
  OfxStatus dummy;
  OfxStatus& st = stOut ? *stOut : dummy;
  st = describeInContext(context);
  if (!succeeded(st)) return nullptr;
  EffectCore& c = *core_;
  // The entry exists here because describeInContext succeeded for this context.
  const EffectCore::Ctx& ctx = c.contexts[context];
  detail::HostImpl* host = c.host;
  const bool lenient = !host->options.strictProperties;

  auto impl = std::make_shared<InstanceImpl>();
  impl->core = core_;
  impl->obj = std::make_unique<EffectObj>();
  EffectObj& obj = *impl->obj;
  obj.instance = true;
  obj.host = host;
  obj.context = context;
  obj.inst = impl.get();

  // dp is the plug-in's in-context descriptor, read for values the instance inherits such as
  // sequential render and tile support.
  const PropertySet& dp = ctx.desc->props;
  PropertySet& p = obj.props;
  p.setString(kOfxPropType, kOfxTypeImageEffectInstance);
  p.setString(kOfxImageEffectPropContext, context);
  p.setPointer(kOfxPropInstanceData, nullptr);
  // Project size, extent, frame rate and duration start as fixed host values, and applyClips later
  // replaces size and extent from a request's images.
  p.setDoubles(kOfxImageEffectPropProjectSize, {1920, 1080});
  p.setDoubles(kOfxImageEffectPropProjectOffset, {0, 0});
  p.setDoubles(kOfxImageEffectPropProjectExtent, {1920, 1080});
  p.setDouble(kOfxImageEffectPropProjectPixelAspectRatio, 1.0);
  p.setDouble(kOfxImageEffectInstancePropEffectDuration, 1.0);
  // A missing value or one of the wrong type falls back to 0 for sequential render and to 1 for
  // tiles.
  p.setInt(kOfxImageEffectInstancePropSequentialRender,
           dp.type(kOfxImageEffectInstancePropSequentialRender) == "int" ? dp.getInt(kOfxImageEffectInstancePropSequentialRender) : 0);
  p.setInt(kOfxImageEffectPropSupportsTiles,
           dp.type(kOfxImageEffectPropSupportsTiles) == "int" ? dp.getInt(kOfxImageEffectPropSupportsTiles) : 1);
  p.setDouble(kOfxImageEffectPropFrameRate, 24.0);
  p.setInt(kOfxPropIsInteractive, 0);
  if (host->options.gpuRenderProperties) {
    for (const char* name : {kOfxImageEffectPropOpenCLRenderSupported, kOfxImageEffectPropCudaRenderSupported,
                             kOfxImageEffectPropCudaStreamSupported, kOfxImageEffectPropMetalRenderSupported}) {
      p.setString(name, dp.type(name) == "string" ? dp.getString(name) : "false");
    }
  }
  // Access switches to Existing only after every instance property is in place.
  p.setAccess(PropertySet::Access::Existing);
  p.setLenientReads(lenient);

  for (const auto& dc : ctx.desc->clips) {
    auto clip = std::make_unique<detail::ClipObj>();
    clip->name = dc->name;
    clip->effect = &obj;
    clip->props = dc->props;
    PropertySet& cp = clip->props;
    cp.rejectOnSet({});
    // Every clip starts as premultiplied float RGBA at 24 fps over frame 0. Only the output clip
    // and the simple source clip are marked connected.
    const bool known = dc->name == kOfxImageEffectOutputClipName || dc->name == kOfxImageEffectSimpleSourceClipName;
    cp.setString(kOfxImageEffectPropPixelDepth, kOfxBitDepthFloat);
    cp.setString(kOfxImageEffectPropComponents, kOfxImageComponentRGBA);
    cp.setString(kOfxImageClipPropUnmappedPixelDepth, kOfxBitDepthFloat);
    cp.setString(kOfxImageClipPropUnmappedComponents, kOfxImageComponentRGBA);
    cp.setString(kOfxImageEffectPropPreMultiplication, kOfxImagePreMultiplied);
    cp.setDouble(kOfxImagePropPixelAspectRatio, 1.0);
    cp.setDouble(kOfxImageEffectPropFrameRate, 24.0);
    cp.setDouble(kOfxImageEffectPropUnmappedFrameRate, 24.0);
    cp.setDoubles(kOfxImageEffectPropFrameRange, {0, 0});
    cp.setDoubles(kOfxImageEffectPropUnmappedFrameRange, {0, 0});
    cp.setString(kOfxImageClipPropFieldOrder, kOfxImageFieldNone);
    cp.setInt(kOfxImageClipPropConnected, known ? 1 : 0);
    cp.setInt(kOfxImageClipPropContinuousSamples, 0);
    cp.setAccess(PropertySet::Access::ReadOnly);
    cp.setLenientReads(lenient);
    obj.clips.push_back(std::move(clip));
  }

  obj.params.effect = &obj;
  obj.params.descriptor = false;
  // The instance's parameter-set properties are copied from the context descriptor, including the
  // page order the plug-in wrote.
  obj.params.props = ctx.desc->params.props;
  obj.params.props.setAccess(PropertySet::Access::Existing);
  obj.params.props.setLenientReads(lenient);
  {
    std::lock_guard<std::mutex> lock(ctx.desc->params.m);
    for (const auto& dprm : ctx.desc->params.params) {
      auto prm = std::make_unique<detail::ParamObj>(dprm->name, dprm->type, &obj.params, false);
      prm->props = dprm->props;
      prm->props.setString(kOfxPropType, kOfxTypeParameterInstance);
      // The animation flags go only on types with numeric components.
      if (detail::paramComponents(prm->type) > 0) {
        prm->props.setInt(kOfxParamPropIsAnimating, 0);
        prm->props.setInt(kOfxParamPropIsAutoKeying, 0);
      }
      prm->props.setAccess(PropertySet::Access::Existing);
      prm->props.setLenientReads(lenient);
      // The starting value is set only after the instance's properties are final.
      detail::initParamValue(*prm);
      obj.params.params.push_back(std::move(prm));
    }
  }

  // The create action runs once everything is assembled. On failure impl is dropped with created
  // still false, so its destructor sends no destroy.
  st = c.call(kOfxActionCreateInstance, &obj, nullptr, nullptr);
  if (!succeeded(st)) return nullptr;
  impl->created = true;
  // liveInstances rises only for instances that were actually created and falls in ~InstanceImpl,
  // which keeps Effect::unload refusing while instances live.
  ++c.liveInstances;
  std::unique_ptr<Instance> out(new Instance());
  out->impl_ = impl;
  return out;
}

// ---------------------------------------------------------------------------
// Instance
// ---------------------------------------------------------------------------

namespace {

detail::ParamObj* findParam(const InstanceImpl& I, const std::string& name) { return I.obj->params.find(name); }

bool isDoubleParam(const std::string& t) {
  return t == kOfxParamTypeDouble || t == kOfxParamTypeDouble2D || t == kOfxParamTypeDouble3D || t == kOfxParamTypeRGB ||
         t == kOfxParamTypeRGBA;
}

bool isIntParam(const std::string& t) {
  return t == kOfxParamTypeInteger || t == kOfxParamTypeInteger2D || t == kOfxParamTypeInteger3D ||
         t == kOfxParamTypeChoice || t == kOfxParamTypeBoolean;
}

// Sets a numeric param: constant (keys dropped) when time is null, else a key.
OfxStatus setNumeric(InstanceImpl& I, const std::string& name, const std::vector<double>& v, const double* time,
                     bool (*accepts)(const std::string&)) {
  detail::ParamObj* p = findParam(I, name);
  if (!p) return kOfxStatErrUnknown;
  if (!accepts(p->type)) return kOfxStatErrValue;
  const int n = detail::paramComponents(p->type);
  std::vector<double> vals = v;
  // A single value fills every component, e.g. setDouble of 0.5 on an RGBA parameter stores {0.5,
  // 0.5, 0.5, 0.5}; any other count mismatch is rejected.
  if (vals.size() == 1 && n > 1) vals.assign(static_cast<size_t>(n), v[0]);
  if (static_cast<int>(vals.size()) != n) return kOfxStatErrValue;
  // The curve and the animation flag change under the parameter mutex that the getters also lock.
  std::lock_guard<std::mutex> lock(I.obj->params.m);
  if (time) {
    p->curve.setKey(*time, vals);
  } else {
    p->curve.deleteAllKeys();
    p->curve.setConstant(vals);
  }
  // IsAnimating is recomputed from the curve after every change, whether a key was added or a
  // constant set.
  p->props.setInt(kOfxParamPropIsAnimating, p->curve.animated() ? 1 : 0);
  return kOfxStatOK;
}

bool anyNumeric(const std::string& t) { return isDoubleParam(t) || isIntParam(t); }
bool boolOnly(const std::string& t) { return t == kOfxParamTypeBoolean; }

// Records the request's images on the instance and makes the output and source clip properties
// match them, so the following action reads the request's formats.
void applyClips(InstanceImpl& I, const RenderRequest& req) {
  I.source = req.source;
  I.output = req.output;
  I.outputDepth = req.outputClipDepth;
  I.outputComponents = req.outputClipComponents;
  EffectObj& obj = *I.obj;
  if (detail::ClipObj* out = obj.findClip(kOfxImageEffectOutputClipName)) {
    out->props.setString(kOfxImageEffectPropPixelDepth, req.outputClipDepth);
    out->props.setString(kOfxImageEffectPropComponents, req.outputClipComponents);
    out->props.setString(kOfxImageClipPropUnmappedPixelDepth, req.outputClipDepth);
    out->props.setString(kOfxImageClipPropUnmappedComponents, req.outputClipComponents);
    // The output premultiplication changes only when an output image is given.
    if (req.output) out->props.setString(kOfxImageEffectPropPreMultiplication, req.output->premultiplication);
  }
  if (detail::ClipObj* src = obj.findClip(kOfxImageEffectSimpleSourceClipName)) {
    if (req.source) {
      src->props.setString(kOfxImageEffectPropPixelDepth, req.source->depth);
      src->props.setString(kOfxImageEffectPropComponents, req.source->components);
      src->props.setString(kOfxImageClipPropUnmappedPixelDepth, req.source->depth);
      src->props.setString(kOfxImageClipPropUnmappedComponents, req.source->components);
      src->props.setString(kOfxImageEffectPropPreMultiplication, req.source->premultiplication);
    }
  }
  // Project size and extent follow the output image, or the source when the output is absent or
  // empty. With neither image, the previous values stay.
  const Image* ref = (req.output && !req.output->empty()) ? req.output : req.source;
  if (ref && !ref->empty()) {
    obj.props.setDoubles(kOfxImageEffectPropProjectSize, {double(ref->width()), double(ref->height())});
    obj.props.setDoubles(kOfxImageEffectPropProjectExtent, {double(ref->width()), double(ref->height())});
  }
}

void gpuArgs(PropertySet& p, const RenderRequest& req, void* queue, bool gpuProps) {
  if (!gpuProps) return;
  using B = RenderRequest::Backend;
  // An explicit flag in the request wins; otherwise the flag is set when the backend matches, e.g.
  // the OpenCL backend with openCLEnabled unset gives 1.
  p.setInt(kOfxImageEffectPropOpenCLEnabled, req.openCLEnabled.value_or(req.backend == B::OpenCL) ? 1 : 0);
  // The queue comes in as a separate argument because render may pass null here while still
  // working on its own queue.
  p.setPointer(kOfxImageEffectPropOpenCLCommandQueue, queue);
  p.setInt(kOfxImageEffectPropCudaEnabled, req.cudaEnabled.value_or(req.backend == B::CUDA) ? 1 : 0);
  p.setPointer(kOfxImageEffectPropCudaStream, req.cudaStream);
  p.setInt(kOfxImageEffectPropMetalEnabled, req.metalEnabled.value_or(req.backend == B::Metal) ? 1 : 0);
  p.setPointer(kOfxImageEffectPropMetalCommandQueue, req.metalQueue);
}

// The all-zero default means the whole output; any other window, empty or not, goes as given.
OfxRectI renderWindow(const RenderRequest& req) {
  const OfxRectI w = req.window;
  if (w.x1 == 0 && w.y1 == 0 && w.x2 == 0 && w.y2 == 0) {
    const Image* ref = req.output ? req.output : req.source;
    // With no image at all, the all-zero window goes through unchanged.
    return ref ? ref->bounds : w;
  }
  return w;
}

size_t imageBytes(const Image* img) {
  // The size assumes four float channels per pixel, e.g. 1920x1080 gives 1920*1080*16 = 33177600
  // bytes; negative dimensions count as zero.
  return img ? static_cast<size_t>(std::max(0, img->width())) * static_cast<size_t>(std::max(0, img->height())) * 4 *
                   sizeof(float)
             : 0;
}

}  // namespace

Instance::~Instance() = default;

const std::string& Instance::context() const { return impl_->obj->context; }
// The handle is the EffectObj address, the same pointer passed as handle to every instance action.
OfxImageEffectHandle Instance::handle() const { return reinterpret_cast<OfxImageEffectHandle>(impl_->obj.get()); }
PropertySet& Instance::props() { return impl_->obj->props; }
const std::string& Instance::lastError() const { return impl_->lastError; }

PropertySet* Instance::clipProps(const std::string& clip) {
  detail::ClipObj* c = impl_->obj->findClip(clip);
  return c ? &c->props : nullptr;
}

PropertySet* Instance::paramProps(const std::string& param) {
  detail::ParamObj* p = findParam(*impl_, param);
  return p ? &p->props : nullptr;
}

// Names come back in the instance's parameter order, which follows the context descriptor.
std::vector<std::string> Instance::paramNames() const {
  std::vector<std::string> out;
  for (const auto& p : impl_->obj->params.params) out.push_back(p->name);
  return out;
}

std::string Instance::paramType(const std::string& param) const {
  detail::ParamObj* p = findParam(*impl_, param);
  return p ? p->type : "";
}

OfxStatus Instance::setDouble(const std::string& name, double v) {
  return setNumeric(*impl_, name, {v}, nullptr, isDoubleParam);
}
// Integers are stored as doubles in the curve, and choice and boolean parameters accept setInt
// too.
OfxStatus Instance::setInt(const std::string& name, int v) { return setNumeric(*impl_, name, {double(v)}, nullptr, isIntParam); }
OfxStatus Instance::setBool(const std::string& name, bool v) {
  return setNumeric(*impl_, name, {v ? 1.0 : 0.0}, nullptr, boolOnly);
}
OfxStatus Instance::setValues(const std::string& name, const std::vector<double>& v) {
  if (v.empty()) return kOfxStatErrValue;
  return setNumeric(*impl_, name, v, nullptr, anyNumeric);
}
OfxStatus Instance::setKey(const std::string& name, double time, double value) {
  // A single value is spread over all components, just as in setValues.
  return setNumeric(*impl_, name, {value}, &time, anyNumeric);
}
OfxStatus Instance::setKeyValues(const std::string& name, double time, const std::vector<double>& v) {
  if (v.empty()) return kOfxStatErrValue;
  return setNumeric(*impl_, name, v, &time, anyNumeric);
}

OfxStatus Instance::setString(const std::string& name, const std::string& v) {
  detail::ParamObj* p = findParam(*impl_, name);
  if (!p) return kOfxStatErrUnknown;
  if (!detail::paramIsString(p->type)) return kOfxStatErrValue;
  std::lock_guard<std::mutex> lock(impl_->obj->params.m);
  // Clearing the string keys makes the new value hold at every time.
  p->strKeys.clear();
  p->str = v;
  return kOfxStatOK;
}

OfxStatus Instance::deleteAllKeys(const std::string& name) {
  detail::ParamObj* p = findParam(*impl_, name);
  if (!p) return kOfxStatErrUnknown;
  std::lock_guard<std::mutex> lock(impl_->obj->params.m);
  p->curve.deleteAllKeys();
  // As in Curve::deleteAllKeys, the string keeps the value of its first key rather than its old
  // constant.
  if (!p->strKeys.empty()) p->str = p->strKeys.begin()->second;
  p->strKeys.clear();
  if (detail::paramComponents(p->type) > 0) p->props.setInt(kOfxParamPropIsAnimating, 0);
  return kOfxStatOK;
}

OfxStatus Instance::getValues(const std::string& name, double time, std::vector<double>* out) const {
  detail::ParamObj* p = findParam(*impl_, name);
  if (!p) return kOfxStatErrUnknown;
  if (!anyNumeric(p->type) || !out) return kOfxStatErrValue;
  // The value is read under the parameter mutex, and the curve clamps it before the first key and
  // after the last.
  std::lock_guard<std::mutex> lock(impl_->obj->params.m);
  *out = p->curve.value(time);
  return kOfxStatOK;
}

OfxStatus Instance::getString(const std::string& name, double time, std::string* out) const {
  detail::ParamObj* p = findParam(*impl_, name);
  if (!p) return kOfxStatErrUnknown;
  if (!detail::paramIsString(p->type) || !out) return kOfxStatErrValue;
  std::lock_guard<std::mutex> lock(impl_->obj->params.m);
  if (p->strKeys.empty()) {
    *out = p->str;
  } else {
    // Picks the last key at or before time; before the first key, upper_bound returns begin and
    // that first key's value is used.
    auto it = p->strKeys.upper_bound(time);
    *out = it == p->strKeys.begin() ? it->second : std::prev(it)->second;
  }
  return kOfxStatOK;
}

OfxStatus Instance::render(RenderRequest& req) {
  InstanceImpl& I = *impl_;
  detail::HostImpl* host = I.core->host;
  // lastError is cleared first so that it only describes this render.
  I.lastError.clear();
  applyClips(I, req);
  I.currentTime = req.time;

  const OfxRectI window = renderWindow(req);

  detail::RenderContext rc;
  rc.host = host;
  rc.req = &req;

  // OpenCL: the plug-in gets cl_mem buffers made in the queue's context.
  void* workQueue = nullptr;
  // finishStats records the outcome and counters under the host mutex on every exit path and
  // returns the status it was given.
  auto finishStats = [&](OfxStatus st) {
    std::lock_guard<std::mutex> lock(host->m);
    host->stats.lastRenderStatus = st;
    host->stats.lastRenderFetched = rc.fetched;
    host->stats.lastRenderReleased = rc.released;
    ++host->stats.renders;
    return st;
  };
  // Releases both device buffers and nulls their pointers in rc.
  auto releaseBuffers = [&] {
    OpenCLDevice::releaseBuffer(rc.sourceMem);
    OpenCLDevice::releaseBuffer(rc.outputMem);
    rc.sourceMem = rc.outputMem = nullptr;
  };
  if (req.backend == RenderRequest::Backend::OpenCL) {
    // A queue given in the request is used as it is; otherwise the shared device's queue is used.
    // Having no queue fails the render before any action runs.
    OpenCLDevice* dev = req.openCLQueue ? nullptr : OpenCLDevice::shared();
    workQueue = req.openCLQueue ? req.openCLQueue : (dev ? dev->queue() : nullptr);
    if (!workQueue) {
      I.lastError = "no OpenCL device";
      return finishStats(kOfxStatErrMissingHostFeature);
    }
    // With nullBuffers no device buffers are made, so rc's buffer pointers stay null.
    if (!req.nullBuffers) {
      std::string err;
      bool ok = true;
      if (req.source) {
        rc.sourceMem = OpenCLDevice::createBuffer(workQueue, imageBytes(req.source), &err);
        // Each buffer is sized by imageBytes and filled from host pixels. The output is uploaded
        // too, so the device copy starts from its current contents.
        ok = rc.sourceMem && OpenCLDevice::upload(workQueue, rc.sourceMem, req.source->pixels.data(),
                                                  imageBytes(req.source), &err);
      }
      if (ok && req.output) {
        rc.outputMem = OpenCLDevice::createBuffer(workQueue, imageBytes(req.output), &err);
        ok = rc.outputMem && OpenCLDevice::upload(workQueue, rc.outputMem, req.output->pixels.data(),
                                                  imageBytes(req.output), &err);
      }
      // A failure in any allocation or upload releases whatever was made and ends the render with
      // kOfxStatErrMemory.
      if (!ok) {
        releaseBuffers();
        I.lastError = err;
        return finishStats(kOfxStatErrMemory);
      }
    }
  }
  // nullQueue hides the queue from the plug-in's arguments, while the host still finishes and
  // downloads through workQueue.
  void* argQueue = req.nullQueue ? nullptr : workQueue;
  const bool gpuProps = host->options.gpuRenderProperties;

  PropertySet in = detail::argsSet(host);
  in.setDouble(kOfxPropTime, req.time);
  in.setString(kOfxImageEffectPropFieldToRender, kOfxImageFieldNone);
  in.setInts(kOfxImageEffectPropRenderWindow, {window.x1, window.y1, window.x2, window.y2});
  in.setDoubles(kOfxImageEffectPropRenderScale, {req.renderScale, req.renderScale});
  in.setInt(kOfxImageEffectPropSequentialRenderStatus, 0);
  in.setInt(kOfxImageEffectPropInteractiveRenderStatus, 0);
  in.setInt(kOfxImageEffectPropRenderQualityDraft, 0);
  gpuArgs(in, req, argQueue, gpuProps);

  // The sequence arguments cover a single frame, from req.time to req.time with step 1.
  PropertySet seq = detail::argsSet(host);
  seq.setDoubles(kOfxImageEffectPropFrameRange, {req.time, req.time});
  seq.setDouble(kOfxImageEffectPropFrameStep, 1.0);
  seq.setInt(kOfxPropIsInteractive, 0);
  seq.setDoubles(kOfxImageEffectPropRenderScale, {req.renderScale, req.renderScale});
  seq.setInt(kOfxImageEffectPropSequentialRenderStatus, 0);
  seq.setInt(kOfxImageEffectPropInteractiveRenderStatus, 0);
  gpuArgs(seq, req, argQueue, gpuProps);

  OfxStatus st = kOfxStatOK;
  bool begun = false;
  // With sequenceActions, render runs only if begin succeeded, and end is sent only after a
  // successful begin.
  if (req.sequenceActions) {
    st = I.core->call(kOfxImageEffectActionBeginSequenceRender, I.obj.get(), &seq, nullptr);
    begun = succeeded(st);
    if (!begun) I.lastError = "begin sequence render failed";
  }
  // The render action alone is timed (on OpenCL up to the queue's finish), so a
  // benchmark sees the plug-in's cost, not the host's uploads and downloads.
  const auto actionStart = std::chrono::steady_clock::now();
  bool finished = false;
  std::string finishErr;
  if (!req.sequenceActions || begun) {
    // rc is reachable from the instance only during the render action, and it tracks the images
    // fetched and released inside that action.
    I.rc = &rc;
    st = I.core->call(kOfxImageEffectActionRender, I.obj.get(), &in, nullptr);
    I.rc = nullptr;
    if (workQueue) finished = OpenCLDevice::finish(workQueue, &finishErr);
  }
  const double actionSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - actionStart).count();
  if (begun) I.core->call(kOfxImageEffectActionEndSequenceRender, I.obj.get(), &seq, nullptr);
  {
    std::lock_guard<std::mutex> lock(host->m);
    host->stats.lastActionSeconds = actionSeconds;
  }

  if (workQueue) {
    std::string err = finishErr;
    // A finish already done in the timed span is not repeated; otherwise it runs here, e.g. when
    // the sequence begin failed and render was skipped.
    bool ok = finished || OpenCLDevice::finish(workQueue, &err);
    if (ok && rc.outputMem && req.output)
      ok = OpenCLDevice::download(workQueue, rc.outputMem, req.output->pixels.data(), imageBytes(req.output), &err);
    releaseBuffers();
    if (!ok) {
      I.lastError = err;
      // A GPU failure turns a plug-in success into kOfxStatFailed but keeps an error status the
      // plug-in returned itself.
      if (succeeded(st)) st = kOfxStatFailed;
    }
  }

  // Images not marked released after the action count as leaked. Every image is unregistered
  // either way and the table is cleared.
  long leaked = 0;
  {
    std::lock_guard<std::mutex> lock(rc.m);
    for (auto& kv : rc.images) {
      if (!kv.second.released) ++leaked;
      detail::unregisterImage(kv.first);
    }
    rc.images.clear();
  }
  {
    std::lock_guard<std::mutex> lock(host->m);
    host->stats.imagesLeaked += leaked;
  }
  return finishStats(st);
}

OfxStatus Instance::isIdentity(double time, OfxRectI window, bool* identity, std::string* clipName,
                               double* identityTime) {
  InstanceImpl& I = *impl_;
  detail::HostImpl* host = I.core->host;
  I.currentTime = time;
  PropertySet in = detail::argsSet(host);
  in.setDouble(kOfxPropTime, time);
  in.setString(kOfxImageEffectPropFieldToRender, kOfxImageFieldNone);
  in.setInts(kOfxImageEffectPropRenderWindow, {window.x1, window.y1, window.x2, window.y2});
  in.setDoubles(kOfxImageEffectPropRenderScale, {1.0, 1.0});
  // out is prefilled with an empty clip name and the query time, since the plug-in may only change
  // existing properties.
  PropertySet out = detail::argsSet(host, PropertySet::Access::Existing);
  out.setString(kOfxPropName, "");
  out.setDouble(kOfxPropTime, time);
  const OfxStatus st = I.core->call(kOfxImageEffectActionIsIdentity, I.obj.get(), &in, &out);
  // Only kOfxStatOK means identity. Any other status gives false, an empty clip name and the
  // unchanged time.
  const bool yes = st == kOfxStatOK;
  if (identity) *identity = yes;
  if (clipName) *clipName = yes ? out.getString(kOfxPropName) : "";
  if (identityTime) *identityTime = yes ? out.getDouble(kOfxPropTime) : time;
  return st;
}

OfxStatus Instance::isIdentity(RenderRequest& req, bool* identity, std::string* clipName, double* identityTime) {
  // Clips are updated from the request first so the plug-in sees the request's images.
  applyClips(*impl_, req);
  const OfxRectI window = renderWindow(req);
  return isIdentity(req.time, window, identity, clipName, identityTime);
}

OfxStatus Instance::getRegionOfDefinition(RenderRequest& req, OfxRectD* rod) {
  InstanceImpl& I = *impl_;
  applyClips(I, req);
  I.currentTime = req.time;
  detail::HostImpl* host = I.core->host;
  PropertySet in = detail::argsSet(host);
  in.setDouble(kOfxPropTime, req.time);
  in.setDoubles(kOfxImageEffectPropRenderScale, {req.renderScale, req.renderScale});
  PropertySet out = detail::argsSet(host, PropertySet::Access::Existing);
  // The default region is the source bounds, else the output bounds, else all zeros, and the
  // plug-in may overwrite it.
  const Image* ref = req.source ? req.source : req.output;
  const OfxRectI b = ref ? ref->bounds : OfxRectI{0, 0, 0, 0};
  out.setDoubles(kOfxImageEffectPropRegionOfDefinition, {double(b.x1), double(b.y1), double(b.x2), double(b.y2)});
  const OfxStatus st = I.core->call(kOfxImageEffectActionGetRegionOfDefinition, I.obj.get(), &in, &out);
  if (rod) {
    // Four doubles are read back whatever the status, so if the plug-in left them alone the
    // prefilled bounds come back.
    const auto v = out.getDoubles(kOfxImageEffectPropRegionOfDefinition);
    *rod = OfxRectD{v[0], v[1], v[2], v[3]};
  }
  return st;
}

OfxStatus Instance::getClipPreferences(PropertySet* outArgs) {
  InstanceImpl& I = *impl_;
  detail::HostImpl* host = I.core->host;
  PropertySet out = detail::argsSet(host, PropertySet::Access::Existing);
  for (const auto& c : I.obj->clips) {
    // Per-clip keys join a fixed prefix and the clip name, e.g. OfxImageClipPropComponents_Output,
    // and they start from the clip's current components and depth.
    out.setString("OfxImageClipPropComponents_" + c->name, c->props.getString(kOfxImageEffectPropComponents));
    out.setString("OfxImageClipPropDepth_" + c->name, c->props.getString(kOfxImageEffectPropPixelDepth));
    out.setDouble("OfxImageClipPropPAR_" + c->name, 1.0);
  }
  out.setDouble(kOfxImageEffectPropFrameRate, 24.0);
  out.setString(kOfxImageClipPropFieldOrder, kOfxImageFieldNone);
  detail::ClipObj* output = I.obj->findClip(kOfxImageEffectOutputClipName);
  out.setString(kOfxImageEffectPropPreMultiplication,
                output ? output->props.getString(kOfxImageEffectPropPreMultiplication) : kOfxImagePreMultiplied);
  out.setInt(kOfxImageClipPropContinuousSamples, 0);
  out.setInt(kOfxImageEffectFrameVarying, 0);
  const OfxStatus st = I.core->call(kOfxImageEffectActionGetClipPreferences, I.obj.get(), nullptr, &out);
  // The whole argument set is copied out, including any values the plug-in left as prefilled.
  if (outArgs) *outArgs = out;
  return st;
}

OfxStatus Instance::paramChanged(const std::string& name, double time, const std::string& reason) {
  InstanceImpl& I = *impl_;
  detail::HostImpl* host = I.core->host;
  if (!findParam(I, name)) return kOfxStatErrUnknown;
  I.currentTime = time;
  PropertySet edit = detail::argsSet(host);
  edit.setString(kOfxPropChangeReason, reason);
  PropertySet in = detail::argsSet(host);
  in.setString(kOfxPropType, kOfxTypeParameter);
  in.setString(kOfxPropName, name);
  in.setString(kOfxPropChangeReason, reason);
  in.setDouble(kOfxPropTime, time);
  in.setDoubles(kOfxImageEffectPropRenderScale, {1.0, 1.0});
  // Begin and end bracket the change with the same reason. Their statuses are ignored, and only
  // the instanceChanged status is returned.
  I.core->call(kOfxActionBeginInstanceChanged, I.obj.get(), &edit, nullptr);
  const OfxStatus st = I.core->call(kOfxActionInstanceChanged, I.obj.get(), &in, nullptr);
  I.core->call(kOfxActionEndInstanceChanged, I.obj.get(), &edit, nullptr);
  return st;
}

OfxStatus Instance::action(const std::string& action, PropertySet* inArgs, PropertySet* outArgs) {
  // Passes any action name through as it is, with argument sets supplied by the caller.
  return impl_->core->call(action.c_str(), impl_->obj.get(), inArgs, outArgs);
}

}  // namespace khost
