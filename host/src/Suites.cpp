// The suites handed to plug-ins (apart from the property suite). Every entry
// point checks its handles against the registry and never lets an exception out.
#include "internal.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace khost::detail {

namespace {

// Runs f, turning exceptions into statuses: nothing may unwind into plug-in code.
template <class F>
OfxStatus guarded(F&& f) {
  // The callable must return an OfxStatus. bad_alloc is caught first so allocation failures map to
  // the memory status; every other exception, including ones not derived from std::exception,
  // becomes a fatal status.
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return kOfxStatErrMemory;
  } catch (...) {
    return kOfxStatErrFatal;
  }
}

// Prefers the host recorded on the effect and falls back to activeHost() for a null effect or an
// effect with no host, so the result can still be null when neither is available.
HostImpl* hostOf(const EffectObj* e) { return (e && e->host) ? e->host : activeHost(); }

// Runs f on the host's statistics while holding the host mutex. A null host makes this a no-op, so
// callers can count events without first checking for a host. f must not take host->m itself,
// because std::mutex is not recursive.
template <class F>
void withStats(HostImpl* h, F&& f) {
  if (!h) return;
  std::lock_guard<std::mutex> lock(h->m);
  f(h->stats);
}

// These are the floating-point parameter types. Their defaults and ranges are stored as doubles,
// and only these types are accepted by the derivative and integral entry points.
bool isDoubleType(const std::string& t) {
  return t == kOfxParamTypeDouble || t == kOfxParamTypeDouble2D || t == kOfxParamTypeDouble3D ||
         t == kOfxParamTypeRGB || t == kOfxParamTypeRGBA;
}

// This is the set of type names that paramDefine accepts. Bytes, Group, Page and PushButton are in
// the list, but paramComponents gives them zero components, so they can be defined yet hold no
// value.
bool knownParamType(const std::string& t) {
  static const char* types[] = {kOfxParamTypeInteger,   kOfxParamTypeDouble,   kOfxParamTypeBoolean,
                                kOfxParamTypeChoice,    kOfxParamTypeStrChoice, kOfxParamTypeRGBA,
                                kOfxParamTypeRGB,       kOfxParamTypeDouble2D, kOfxParamTypeInteger2D,
                                kOfxParamTypeDouble3D,  kOfxParamTypeInteger3D, kOfxParamTypeString,
                                kOfxParamTypeCustom,    kOfxParamTypeBytes,    kOfxParamTypeGroup,
                                kOfxParamTypePage,      kOfxParamTypePushButton};
  for (const char* k : types)
    if (t == k) return true;
  return false;
}

// Single-component and string types get an empty list, which makes fillParamDefaults skip the
// dimension-label property.
std::vector<std::string> dimensionLabels(const std::string& t) {
  if (t == kOfxParamTypeDouble2D || t == kOfxParamTypeInteger2D) return {"x", "y"};
  if (t == kOfxParamTypeDouble3D || t == kOfxParamTypeInteger3D) return {"x", "y", "z"};
  if (t == kOfxParamTypeRGB) return {"r", "g", "b"};
  if (t == kOfxParamTypeRGBA) return {"r", "g", "b", "a"};
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------
// Param helpers
// ---------------------------------------------------------------------------

int paramComponents(const std::string& t) {
  // Returns the number of value components per type. String-like types count as one component. A
  // result of 0 (Bytes, Group, Page, PushButton, or any unknown name) marks a type with no value,
  // and the value getters and setters answer such types with an unsupported status.
  if (t == kOfxParamTypeDouble || t == kOfxParamTypeInteger || t == kOfxParamTypeBoolean ||
      t == kOfxParamTypeChoice || paramIsString(t))
    return 1;
  if (t == kOfxParamTypeDouble2D || t == kOfxParamTypeInteger2D) return 2;
  if (t == kOfxParamTypeDouble3D || t == kOfxParamTypeInteger3D || t == kOfxParamTypeRGB) return 3;
  if (t == kOfxParamTypeRGBA) return 4;
  return 0;
}

// String-valued types keep their value in ParamObj::str and strKeys instead of the numeric curve.
bool paramIsString(const std::string& t) {
  return t == kOfxParamTypeString || t == kOfxParamTypeStrChoice || t == kOfxParamTypeCustom;
}

// Choice and Boolean count as integral, so their values cross the varargs interface as ints and
// are rounded when read from the curve.
bool paramIsIntegral(const std::string& t) {
  return t == kOfxParamTypeInteger || t == kOfxParamTypeInteger2D || t == kOfxParamTypeInteger3D ||
         t == kOfxParamTypeChoice || t == kOfxParamTypeBoolean;
}

// String types get a zero-component curve because their data lives elsewhere. Choice and Boolean
// use step interpolation, so the value jumps at each key. All other numeric types interpolate
// linearly, with paramIsIntegral passed as the third constructor argument.
Curve makeCurve(const std::string& t) {
  const int n = paramIsString(t) ? 0 : paramComponents(t);
  if (t == kOfxParamTypeChoice || t == kOfxParamTypeBoolean) return Curve(n, Curve::Interp::Step);
  return Curve(n, Curve::Interp::Linear, paramIsIntegral(t));
}

// Seeds a descriptor's properties in two steps. First come generic properties for every type.
// Then, only for value-carrying types, animation flags and defaults and ranges stored as doubles,
// ints or strings to match the type. initParamValue later reads kOfxParamPropDefault according to
// its stored type, so the storage type chosen here decides how the default is read.
void fillParamDefaults(PropertySet& p, const std::string& t, const std::string& name) {
  p.setString(kOfxPropType, kOfxTypeParameter);
  p.setString(kOfxPropName, name);
  p.setString(kOfxPropLabel, name);
  p.setString(kOfxPropShortLabel, name);
  p.setString(kOfxPropLongLabel, name);
  p.setString(kOfxParamPropType, t);
  p.setString(kOfxParamPropScriptName, name);
  p.setString(kOfxParamPropHint, "");
  p.setString(kOfxParamPropParent, "");
  p.setInt(kOfxParamPropSecret, 0);
  p.setInt(kOfxParamPropEnabled, 1);
  p.setPointer(kOfxParamPropDataPtr, nullptr);
  // The icon property holds two entries, both empty until the plug-in sets them.
  p.setStrings(kOfxPropIcon, {"", ""});
  if (t == kOfxParamTypePage) p.setStrings(kOfxParamPropPageChild, {});
  if (t == kOfxParamTypeGroup) p.setInt(kOfxParamPropGroupOpen, 1);
  const int n = paramComponents(t);
  // Group, Page, PushButton and Bytes stop here: they get no animation, default or range
  // properties.
  if (n == 0) return;
  p.setInt(kOfxParamPropAnimates, 1);
  p.setInt(kOfxParamPropPersistant, 1);
  p.setInt(kOfxParamPropEvaluateOnChange, 1);
  p.setInt(kOfxParamPropPluginMayWrite, 0);
  p.setInt(kOfxParamPropCanUndo, 1);
  p.setString(kOfxParamPropCacheInvalidation, kOfxParamInvalidateValueChange);
  const auto labels = dimensionLabels(t);
  if (!labels.empty()) p.setStrings(kOfxParamPropDimensionLabel, labels);
  if (isDoubleType(t)) {
    // Colour types get a 0..1 display range. Other double types are unbounded for display as well
    // as for value.
    const bool colour = t == kOfxParamTypeRGB || t == kOfxParamTypeRGBA;
    // Every component defaults to 0. For example, an RGBA param gets four zeros, min/max of plus
    // and minus DBL_MAX, and a display range of 0..1.
    p.setDoubles(kOfxParamPropDefault, std::vector<double>(n, 0.0));
    p.setDoubles(kOfxParamPropMin, std::vector<double>(n, -DBL_MAX));
    p.setDoubles(kOfxParamPropMax, std::vector<double>(n, DBL_MAX));
    p.setDoubles(kOfxParamPropDisplayMin, std::vector<double>(n, colour ? 0.0 : -DBL_MAX));
    p.setDoubles(kOfxParamPropDisplayMax, std::vector<double>(n, colour ? 1.0 : DBL_MAX));
    p.setDouble(kOfxParamPropIncrement, 1.0);
    p.setInt(kOfxParamPropDigits, 2);
    // Only non-colour doubles carry a double type and a default coordinate system.
    if (!colour) {
      p.setString(kOfxParamPropDoubleType, kOfxParamDoubleTypePlain);
      p.setString(kOfxParamPropDefaultCoordinateSystem, kOfxParamCoordinatesCanonical);
    }
    if (t == kOfxParamTypeDouble) p.setInt(kOfxParamPropShowTimeMarker, 0);
  } else if (t == kOfxParamTypeInteger || t == kOfxParamTypeInteger2D || t == kOfxParamTypeInteger3D) {
    p.setInts(kOfxParamPropDefault, std::vector<int>(n, 0));
    p.setInts(kOfxParamPropMin, std::vector<int>(n, INT_MIN));
    p.setInts(kOfxParamPropMax, std::vector<int>(n, INT_MAX));
    p.setInts(kOfxParamPropDisplayMin, std::vector<int>(n, INT_MIN));
    p.setInts(kOfxParamPropDisplayMax, std::vector<int>(n, INT_MAX));
  } else if (t == kOfxParamTypeChoice) {
    // Choice keeps its default as a single int index. Its option and order lists start empty for
    // the plug-in to fill.
    p.setInt(kOfxParamPropDefault, 0);
    p.setStrings(kOfxParamPropChoiceOption, {});
    p.setInts(kOfxParamPropChoiceOrder, {});
  } else if (t == kOfxParamTypeBoolean) {
    p.setInt(kOfxParamPropDefault, 0);
  } else if (t == kOfxParamTypeString) {
    p.setString(kOfxParamPropDefault, "");
    p.setString(kOfxParamPropStringMode, kOfxParamStringIsSingleLine);
    p.setInt(kOfxParamPropStringFilePathExists, 1);
  } else if (t == kOfxParamTypeStrChoice) {
    p.setString(kOfxParamPropDefault, "");
    p.setStrings(kOfxParamPropChoiceOption, {});
    p.setStrings(kOfxParamPropChoiceEnum, {});
  } else if (t == kOfxParamTypeCustom) {
    p.setString(kOfxParamPropDefault, "");
    p.setPointer(kOfxParamPropCustomInterpCallbackV1, nullptr);
  }
}

// Loads the current default into a param's live value. For string types, a default not stored as a
// string gives an empty string, and any string keys are dropped. For numeric types, each component
// is read as double or int according to the stored type, and components past the default's
// dimension stay 0. For example, a 3D param whose default holds two doubles d0 and d1 becomes (d0,
// d1, 0).
void initParamValue(ParamObj& p) {
  if (paramIsString(p.type)) {
    p.str = p.props.type(kOfxParamPropDefault) == "string" ? p.props.getString(kOfxParamPropDefault) : "";
    p.strKeys.clear();
    return;
  }
  const int n = paramComponents(p.type);
  std::vector<double> v(static_cast<size_t>(n), 0.0);
  const std::string dt = p.props.type(kOfxParamPropDefault);
  const int dim = p.props.dimension(kOfxParamPropDefault);
  // Any other stored type for the default, such as a string, leaves every component at 0.
  for (int c = 0; c < n && c < dim; ++c)
    v[c] = dt == "double" ? p.props.getDouble(kOfxParamPropDefault, c)
           : dt == "int"  ? p.props.getInt(kOfxParamPropDefault, c)
                          : 0.0;
  // The curve is rebuilt before setConstant, which discards any existing keys, so this call also
  // resets animation.
  p.curve = makeCurve(p.type);
  p.curve.setConstant(v);
}

// The curve initialiser reads the member type, which already holds the moved string, rather than
// t, which is empty after the move. This depends on type being declared before curve in ParamObj,
// because members initialise in declaration order.
ParamObj::ParamObj(std::string n, std::string t, ParamSetObj* o, bool desc)
    : name(std::move(n)), type(std::move(t)), owner(o), descriptor(desc), curve(makeCurve(type)) {}

// Linear search that returns the first param with this name. paramDefine refuses duplicate names,
// so there is at most one match.
ParamObj* ParamSetObj::find(const std::string& name) const {
  for (const auto& p : params)
    if (p->name == name) return p.get();
  return nullptr;
}

// Linear search by name. clipDefine refuses duplicate names, so the first match is the only one.
ClipObj* EffectObj::findClip(const std::string& name) const {
  for (const auto& c : clips)
    if (c->name == name) return c.get();
  return nullptr;
}

// ---------------------------------------------------------------------------
// Image effect suite
// ---------------------------------------------------------------------------

namespace {

// Returns null for any handle the registry does not know as an effect, and every entry point below
// treats that null as a bad handle.
EffectObj* effectOf(OfxImageEffectHandle h) { return lookup<EffectObj>(h, kEffect); }

OfxStatus getPropertySet(OfxImageEffectHandle h, OfxPropertySetHandle* props) {
  return guarded([&] {
    EffectObj* e = effectOf(h);
    if (!e || !props) return kOfxStatErrBadHandle;
    *props = e->props.handle();
    return kOfxStatOK;
  });
}

// The param-set handle is the address of the params member embedded in the effect, so it lives
// exactly as long as the effect.
OfxStatus getParamSet(OfxImageEffectHandle h, OfxParamSetHandle* ps) {
  return guarded([&] {
    EffectObj* e = effectOf(h);
    if (!e || !ps) return kOfxStatErrBadHandle;
    *ps = reinterpret_cast<OfxParamSetHandle>(&e->params);
    return kOfxStatOK;
  });
}

// Clips can only be defined on a context descriptor, never on an instance. The new clip gets
// default properties, its access is opened for the plug-in, and those defaults are snapshotted
// before the clip is stored on the effect.
OfxStatus clipDefine(OfxImageEffectHandle h, const char* name, OfxPropertySetHandle* props) {
  return guarded([&] {
    EffectObj* e = effectOf(h);
    // Clips belong to the descriptor of a context.
    if (!e || e->instance || e->context.empty()) return kOfxStatErrBadHandle;
    if (!name || !*name) return kOfxStatErrValue;
    if (e->findClip(name)) return kOfxStatErrExists;
    auto c = std::make_unique<ClipObj>();
    c->name = name;
    c->effect = e;
    PropertySet& p = c->props;
    p.setString(kOfxPropType, kOfxTypeClip);
    p.setString(kOfxPropName, name);
    p.setString(kOfxPropLabel, name);
    p.setString(kOfxPropShortLabel, name);
    p.setString(kOfxPropLongLabel, name);
    p.setStrings(kOfxImageEffectPropSupportedComponents, {});
    p.setInt(kOfxImageEffectPropTemporalClipAccess, 0);
    p.setInt(kOfxImageClipPropOptional, 0);
    p.setString(kOfxImageClipPropFieldExtraction, kOfxImageFieldDoubled);
    p.setInt(kOfxImageClipPropIsMask, 0);
    p.setInt(kOfxImageEffectPropSupportsTiles, 1);
    p.setAccess(PropertySet::Access::Open);
    p.snapshotDefaults();
    // The handle points into the heap-allocated ClipObj. Moving the unique_ptr into clips on the
    // next line does not relocate that object, so the handle stays valid.
    if (props) *props = p.handle();
    e->clips.push_back(std::move(c));
    return kOfxStatOK;
  });
}

// Clip handles are handed out only by instances. Both a null name and an unmatched name give an
// unknown status; only a missing effect or a null output pointer gives a bad-handle status.
OfxStatus clipGetHandle(OfxImageEffectHandle h, const char* name, OfxImageClipHandle* clip,
                        OfxPropertySetHandle* props) {
  return guarded([&] {
    EffectObj* e = effectOf(h);
    if (!e || !e->instance || !clip) return kOfxStatErrBadHandle;
    if (!name) return kOfxStatErrUnknown;
    ClipObj* c = e->findClip(name);
    if (!c) return kOfxStatErrUnknown;
    *clip = reinterpret_cast<OfxImageClipHandle>(c);
    if (props) *props = c->props.handle();
    return kOfxStatOK;
  });
}

OfxStatus clipGetPropertySet(OfxImageClipHandle clip, OfxPropertySetHandle* props) {
  return guarded([&] {
    ClipObj* c = lookup<ClipObj>(clip, kClip);
    if (!c || !props) return kOfxStatErrBadHandle;
    *props = c->props.handle();
    return kOfxStatOK;
  });
}

// Builds a read-only image property set for the output or simple source clip, and only while a
// render request is active; any other clip name fails. The set is stored in rc->images keyed by
// its own address. That address is also the returned handle, and it is registered so
// clipReleaseImage can find the owning render context.
OfxStatus clipGetImage(OfxImageClipHandle clip, OfxTime time, const OfxRectD* region, OfxPropertySetHandle* out) {
  (void)region;  // the whole image is always handed over
  return guarded([&] {
    ClipObj* c = lookup<ClipObj>(clip, kClip);
    if (!c || !out) return kOfxStatErrBadHandle;
    *out = nullptr;
    EffectObj* e = c->effect;
    if (!e || !e->instance || !e->inst) return kOfxStatErrBadHandle;
    RenderContext* rc = e->inst->rc.load();
    // Outside a render the context or its request is null, so fetching an image fails instead of
    // returning a stale one.
    if (!rc || !rc->req) return kOfxStatFailed;  // images exist only during render
    RenderRequest& req = *rc->req;
    const bool isOutput = c->name == kOfxImageEffectOutputClipName;
    const bool isSource = c->name == kOfxImageEffectSimpleSourceClipName;
    Image* img = isOutput ? req.output : isSource ? req.source : nullptr;
    if (!img) return kOfxStatFailed;
    // This is four values per pixel. For example, a 1920x1080 image needs 8294400 entries in
    // pixels. Negative dimensions clamp to 0.
    const size_t need = static_cast<size_t>(std::max(0, img->width())) * static_cast<size_t>(std::max(0, img->height())) * 4;
    if (img->pixels.size() < need) return kOfxStatFailed;

    void* data = img->pixels.data();
    // On the OpenCL backend the data property carries the context's memory object for that clip
    // instead of the host pixel buffer. A request with nullBuffers set overrides either choice
    // with null.
    if (req.backend == RenderRequest::Backend::OpenCL) data = isOutput ? rc->outputMem : rc->sourceMem;
    if (req.nullBuffers) data = nullptr;

    auto ps = std::make_unique<PropertySet>();
    PropertySet& p = *ps;
    p.setString(kOfxPropType, kOfxTypeImage);
    p.setString(kOfxImageEffectPropPixelDepth, img->depth);
    p.setString(kOfxImageEffectPropComponents, img->components);
    p.setString(kOfxImageEffectPropPreMultiplication, img->premultiplication);
    p.setDoubles(kOfxImageEffectPropRenderScale, {req.renderScale, req.renderScale});
    p.setDouble(kOfxImagePropPixelAspectRatio, 1.0);
    p.setPointer(kOfxImagePropData, data);
    const OfxRectI b = img->bounds;
    p.setInts(kOfxImagePropBounds, {b.x1, b.y1, b.x2, b.y2});
    p.setInts(kOfxImagePropRegionOfDefinition, {b.x1, b.y1, b.x2, b.y2});
    // Row bytes assume four float components per pixel. For example, a width of 100 gives 1600
    // bytes.
    p.setInt(kOfxImagePropRowBytes, img->width() * 4 * static_cast<int>(sizeof(float)));
    p.setString(kOfxImagePropField, kOfxImageFieldNone);
    p.setAccess(PropertySet::Access::ReadOnly);
    if (rc->host) p.setLenientReads(!rc->host->options.strictProperties);

    // rc->m guards the serial counter, the images map and the fetch counter, because several
    // threads may fetch images in the same render.
    std::lock_guard<std::mutex> lock(rc->m);
    ++rc->serial;
    // The identifier has the form clip@time#serial, with the time formatted by std::to_string (for
    // example 3.000000). The serial makes two fetches of the same clip at the same time distinct.
    p.setString(kOfxImagePropUniqueIdentifier,
                c->name + "@" + std::to_string(time) + "#" + std::to_string(rc->serial));
    const void* handle = ps.get();
    // The map takes ownership of the property set. The handle taken just before still points at
    // the same heap object.
    rc->images[handle].props = std::move(ps);
    ++rc->fetched;
    registerImage(handle, rc);
    withStats(rc->host, [](HostStats& s) { ++s.imagesFetched; });
    *out = reinterpret_cast<OfxPropertySetHandle>(const_cast<void*>(handle));
    return kOfxStatOK;
  });
}

// Release only marks the entry and counts it; the property set stays in rc->images. Unknown
// handles and second releases of the same image both give a bad-handle status and are counted as
// release errors.
OfxStatus clipReleaseImage(OfxPropertySetHandle h) {
  return guarded([&] {
    RenderContext* rc = h ? findImage(h) : nullptr;
    if (!rc) {
      // With no owning context there is no host to attribute the error to, so it is counted
      // against activeHost().
      withStats(activeHost(), [](HostStats& s) { ++s.releaseErrors; });
      return kOfxStatErrBadHandle;
    }
    std::lock_guard<std::mutex> lock(rc->m);
    auto it = rc->images.find(h);
    if (it == rc->images.end() || it->second.released) {
      withStats(rc->host, [](HostStats& s) { ++s.releaseErrors; });
      return kOfxStatErrBadHandle;
    }
    it->second.released = true;
    ++rc->released;
    withStats(rc->host, [](HostStats& s) { ++s.imagesReleased; });
    return kOfxStatOK;
  });
}

// The time argument is ignored. Bounds come from the instance's current output or source image;
// for other clips, or when that image is absent, they come from the effect's project size. Missing
// size components read as 0.
OfxStatus clipGetRegionOfDefinition(OfxImageClipHandle clip, OfxTime, OfxRectD* bounds) {
  return guarded([&] {
    ClipObj* c = lookup<ClipObj>(clip, kClip);
    if (!c || !bounds) return kOfxStatErrBadHandle;
    EffectObj* e = c->effect;
    if (!e || !e->instance || !e->inst) return kOfxStatErrBadHandle;
    const Image* img = c->name == kOfxImageEffectOutputClipName       ? e->inst->output
                       : c->name == kOfxImageEffectSimpleSourceClipName ? e->inst->source
                                                                        : nullptr;
    if (img) {
      *bounds = OfxRectD{double(img->bounds.x1), double(img->bounds.y1), double(img->bounds.x2),
                         double(img->bounds.y2)};
    } else {
      const auto size = e->props.getDoubles(kOfxImageEffectPropProjectSize);
      *bounds = OfxRectD{0, 0, size.size() > 0 ? size[0] : 0, size.size() > 1 ? size[1] : 0};
    }
    return kOfxStatOK;
  });
}

// Each call counts against the host. Once the count exceeds abortAfter, the call reports an abort;
// a negative abortAfter disables this. For example, with abortAfter = 2, calls 1 and 2 return 0
// and call 3 onward returns 1. Because the result is an int rather than a status, exceptions map
// to 0.
int abortC(OfxImageEffectHandle h) {
  try {
    HostImpl* host = hostOf(effectOf(h));
    if (!host) return 0;
    std::lock_guard<std::mutex> lock(host->m);
    ++host->stats.abortCalls;
    ++host->abortCount;
    return (host->abortAfter >= 0 && host->abortCount > host->abortAfter) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Backs the image-memory handles. The handle is the object's own address, and reg registers that
// address under kImageMemory so lookup can validate it.
struct ImageMemory {
  std::vector<unsigned char> bytes;
  // Counts outstanding lock calls. It is guarded by m and never goes below 0.
  int locks = 0;
  std::mutex m;
  Registration reg{this, kImageMemory};
};

// A request for zero bytes still allocates one byte, so a later lock always yields a non-null
// pointer. The effect handle is not used.
OfxStatus imageMemoryAlloc(OfxImageEffectHandle, size_t n, OfxImageMemoryHandle* out) {
  return guarded([&] {
    if (!out) return kOfxStatErrBadHandle;
    auto* mem = new ImageMemory();
    mem->bytes.resize(n ? n : 1);
    *out = reinterpret_cast<OfxImageMemoryHandle>(mem);
    withStats(activeHost(), [](HostStats& s) { ++s.imageMemoryAllocs; });
    return kOfxStatOK;
  });
}

// The block is freed whatever its lock count is.
OfxStatus imageMemoryFree(OfxImageMemoryHandle h) {
  return guarded([&] {
    ImageMemory* mem = lookup<ImageMemory>(h, kImageMemory);
    if (!mem) return kOfxStatErrBadHandle;
    delete mem;
    withStats(activeHost(), [](HostStats& s) { ++s.imageMemoryFrees; });
    return kOfxStatOK;
  });
}

// Lock calls nest. The returned pointer stays the same for every lock, because bytes is never
// resized after allocation.
OfxStatus imageMemoryLock(OfxImageMemoryHandle h, void** ptr) {
  return guarded([&] {
    ImageMemory* mem = lookup<ImageMemory>(h, kImageMemory);
    if (!mem || !ptr) return kOfxStatErrBadHandle;
    std::lock_guard<std::mutex> lock(mem->m);
    ++mem->locks;
    *ptr = mem->bytes.data();
    return kOfxStatOK;
  });
}

// Unlocking with no outstanding lock gives a value error and leaves the count at 0.
OfxStatus imageMemoryUnlock(OfxImageMemoryHandle h) {
  return guarded([&] {
    ImageMemory* mem = lookup<ImageMemory>(h, kImageMemory);
    if (!mem) return kOfxStatErrBadHandle;
    std::lock_guard<std::mutex> lock(mem->m);
    if (mem->locks <= 0) return kOfxStatErrValue;
    --mem->locks;
    return kOfxStatOK;
  });
}

}  // namespace

// Aggregate initialisation is positional, so this order must match the field order of
// OfxImageEffectSuiteV1.
const OfxImageEffectSuiteV1 gImageEffectSuite = {
    getPropertySet,    getParamSet,          clipDefine,      clipGetHandle,
    clipGetPropertySet, clipGetImage,        clipReleaseImage, clipGetRegionOfDefinition,
    abortC,            imageMemoryAlloc,     imageMemoryFree, imageMemoryLock,
    imageMemoryUnlock,
};

// ---------------------------------------------------------------------------
// Parameter suite
// ---------------------------------------------------------------------------

namespace {

ParamSetObj* paramSetOf(OfxParamSetHandle h) { return lookup<ParamSetObj>(h, kParamSet); }
ParamObj* paramOf(OfxParamHandle h) { return lookup<ParamObj>(h, kParam); }

// Parameter values exist on instances only.
ParamObj* valuedParam(OfxParamHandle h) {
  // Descriptor params and params without an owning set have no live value, so they are rejected
  // here.
  ParamObj* p = paramOf(h);
  return (p && !p->descriptor && p->owner) ? p : nullptr;
}

// Untimed gets and sets use the instance's current time. Params with no instance behind them use
// time 0.
double currentTime(const ParamObj& p) {
  const EffectObj* e = p.owner ? p.owner->effect : nullptr;
  return (e && e->inst) ? e->inst->currentTime.load() : 0.0;
}

// A param counts as animating when its curve has animation or, for string types, when any string
// key exists.
void noteAnimating(ParamObj& p) {
  p.props.setInt(kOfxParamPropIsAnimating, (p.curve.animated() || !p.strKeys.empty()) ? 1 : 0);
}

// Step lookup: returns the value of the last key at or before t, or the first key when t precedes
// all keys. For example, with keys {1:"a", 5:"b"}, t=0 and t=3 give "a", while t=5 and t=9 give
// "b". With no keys, the constant str is used.
const std::string& stringAt(const ParamObj& p, double t) {
  if (p.strKeys.empty()) return p.str;
  auto it = p.strKeys.upper_bound(t);
  if (it == p.strKeys.begin()) return it->second;
  return std::prev(it)->second;
}

// Writes into the caller's out-pointers, consuming one varargs pointer per component. A string
// type consumes a single const char**. A null pointer stops the write with a value error, leaving
// earlier components already written.
OfxStatus writeValue(ParamObj& p, const std::vector<double>* v, const std::string* s, va_list ap) {
  if (paramIsString(p.type)) {
    const char** out = va_arg(ap, const char**);
    if (!out) return kOfxStatErrValue;
    *out = s->c_str();
    return kOfxStatOK;
  }
  const int n = paramComponents(p.type);
  if (paramIsIntegral(p.type)) {
    for (int c = 0; c < n; ++c) {
      int* out = va_arg(ap, int*);
      if (!out) return kOfxStatErrValue;
      *out = static_cast<int>(std::lround((*v)[c]));
    }
  } else {
    for (int c = 0; c < n; ++c) {
      double* out = va_arg(ap, double*);
      if (!out) return kOfxStatErrValue;
      *out = (*v)[c];
    }
  }
  return kOfxStatOK;
}

// Zero-component types have no value, so they are unsupported. The owner's mutex is held for the
// read so that a concurrent set cannot change the curve or the keys mid-read.
OfxStatus getValueAt(OfxParamHandle h, bool useTime, double time, va_list ap) {
  ParamObj* p = valuedParam(h);
  if (!p) return kOfxStatErrBadHandle;
  if (paramComponents(p->type) == 0) return kOfxStatErrUnsupported;
  const double t = useTime ? time : currentTime(*p);
  std::lock_guard<std::mutex> lock(p->owner->m);
  if (paramIsString(p->type)) return writeValue(*p, nullptr, &stringAt(*p, t), ap);
  const std::vector<double> v = p->curve.value(t);
  return writeValue(*p, &v, nullptr, ap);
}

// The lambda captures ap by reference, so va_end must run only after guarded returns, which is the
// order used here and in every other varargs entry point below.
OfxStatus paramGetValue(OfxParamHandle h, ...) {
  va_list ap;
  va_start(ap, h);
  OfxStatus st = guarded([&] { return getValueAt(h, false, 0, ap); });
  va_end(ap);
  return st;
}

OfxStatus paramGetValueAtTime(OfxParamHandle h, OfxTime t, ...) {
  va_list ap;
  va_start(ap, t);
  OfxStatus st = guarded([&] { return getValueAt(h, true, t, ap); });
  va_end(ap);
  return st;
}

// Writes one double per component, taking one double* per component from the varargs.
OfxStatus writeDoubles(const std::vector<double>& v, va_list ap) {
  for (double x : v) {
    double* out = va_arg(ap, double*);
    if (!out) return kOfxStatErrValue;
    *out = x;
  }
  return kOfxStatOK;
}

// Only double types have a derivative. Integer, Choice and Boolean params are reported as
// unsupported.
OfxStatus paramGetDerivative(OfxParamHandle h, OfxTime t, ...) {
  va_list ap;
  va_start(ap, t);
  OfxStatus st = guarded([&] {
    ParamObj* p = valuedParam(h);
    if (!p) return kOfxStatErrBadHandle;
    if (!isDoubleType(p->type)) return kOfxStatErrUnsupported;
    std::lock_guard<std::mutex> lock(p->owner->m);
    return writeDoubles(p->curve.derivative(t), ap);
  });
  va_end(ap);
  return st;
}

// Integrates each component of the curve from t1 to t2. Only double types are accepted.
OfxStatus paramGetIntegral(OfxParamHandle h, OfxTime t1, OfxTime t2, ...) {
  va_list ap;
  va_start(ap, t2);
  OfxStatus st = guarded([&] {
    ParamObj* p = valuedParam(h);
    if (!p) return kOfxStatErrBadHandle;
    if (!isDoubleType(p->type)) return kOfxStatErrUnsupported;
    std::lock_guard<std::mutex> lock(p->owner->m);
    return writeDoubles(p->curve.integral(t1, t2), ap);
  });
  va_end(ap);
  return st;
}

// Reads the new value from the varargs and stores it. A timed set always writes a key. An untimed
// set writes a key at the current time if the param already animates, and otherwise replaces the
// constant. For example, an unkeyed Double set to 0.5 becomes a constant 0.5, but once it has a
// key, the same untimed call adds a key at the current time.
OfxStatus setValueAt(OfxParamHandle h, bool keyed, double time, va_list ap) {
  ParamObj* p = valuedParam(h);
  if (!p) return kOfxStatErrBadHandle;
  const int n = paramComponents(p->type);
  if (n == 0) return kOfxStatErrUnsupported;
  std::lock_guard<std::mutex> lock(p->owner->m);
  if (paramIsString(p->type)) {
    const char* s = va_arg(ap, const char*);
    if (!s) return kOfxStatErrValue;
    // A string param that already has keys gains or overwrites a key, so the untimed str value no
    // longer affects what is read.
    if (keyed || !p->strKeys.empty()) p->strKeys[keyed ? time : currentTime(*p)] = s;
    else p->str = s;
    noteAnimating(*p);
    return kOfxStatOK;
  }
  std::vector<double> v(static_cast<size_t>(n));
  // The va_arg type must match the promoted argument type: integral types, including Boolean and
  // Choice, are read as int, and all other types as double.
  for (int c = 0; c < n; ++c) v[c] = paramIsIntegral(p->type) ? va_arg(ap, int) : va_arg(ap, double);
  // Without a time: a key at the current time when the param is animated.
  if (keyed || p->curve.animated()) p->curve.setKey(keyed ? time : currentTime(*p), v);
  else p->curve.setConstant(v);
  noteAnimating(*p);
  return kOfxStatOK;
}

OfxStatus paramSetValue(OfxParamHandle h, ...) {
  va_list ap;
  va_start(ap, h);
  OfxStatus st = guarded([&] { return setValueAt(h, false, 0, ap); });
  va_end(ap);
  return st;
}

OfxStatus paramSetValueAtTime(OfxParamHandle h, OfxTime t, ...) {
  va_list ap;
  va_start(ap, t);
  OfxStatus st = guarded([&] { return setValueAt(h, true, t, ap); });
  va_end(ap);
  return st;
}

// Collects key times in ascending order for string keys, because map iteration is ordered. For
// numeric params the times follow the curve's key index order.
std::vector<double> keyTimes(const ParamObj& p) {
  std::vector<double> times;
  if (paramIsString(p.type)) {
    for (const auto& k : p.strKeys) times.push_back(k.first);
  } else {
    for (int k = 0; k < p.curve.numKeys(); ++k) times.push_back(p.curve.keyTime(k));
  }
  return times;
}

OfxStatus paramGetNumKeys(OfxParamHandle h, unsigned int* n) {
  return guarded([&] {
    ParamObj* p = valuedParam(h);
    if (!p || !n) return kOfxStatErrBadHandle;
    std::lock_guard<std::mutex> lock(p->owner->m);
    *n = static_cast<unsigned>(keyTimes(*p).size());
    return kOfxStatOK;
  });
}

OfxStatus paramGetKeyTime(OfxParamHandle h, unsigned int nth, OfxTime* t) {
  return guarded([&] {
    ParamObj* p = valuedParam(h);
    if (!p || !t) return kOfxStatErrBadHandle;
    std::lock_guard<std::mutex> lock(p->owner->m);
    const auto times = keyTimes(*p);
    // nth counts from 0, so any index at or beyond the key count gives a bad-index status.
    if (nth >= times.size()) return kOfxStatErrBadIndex;
    *t = times[nth];
    return kOfxStatOK;
  });
}

// Direction 0 finds a key exactly at t, a negative direction finds the last key before t, and a
// positive direction finds the first key after t. For example, with times {1, 4, 7} and t = 4,
// these give indices 1, 0 and 2. With t = 0 and a negative direction, nothing matches and the
// result is a failed status.
OfxStatus paramGetKeyIndex(OfxParamHandle h, OfxTime t, int direction, int* index) {
  return guarded([&] {
    ParamObj* p = valuedParam(h);
    if (!p || !index) return kOfxStatErrBadHandle;
    std::lock_guard<std::mutex> lock(p->owner->m);
    const auto times = keyTimes(*p);
    int found = -1;
    for (size_t k = 0; k < times.size(); ++k) {
      if (direction == 0 && times[k] == t) found = static_cast<int>(k);
      if (direction < 0 && times[k] < t) found = static_cast<int>(k);
      if (direction > 0 && times[k] > t && found < 0) found = static_cast<int>(k);
    }
    if (found < 0) return kOfxStatFailed;
    *index = found;
    return kOfxStatOK;
  });
}

OfxStatus paramDeleteKey(OfxParamHandle h, OfxTime t) {
  return guarded([&] {
    ParamObj* p = valuedParam(h);
    if (!p) return kOfxStatErrBadHandle;
    std::lock_guard<std::mutex> lock(p->owner->m);
    // Only a key at exactly t is removed. Without one, the result is a bad-index status, although
    // the animating flag is still refreshed.
    const bool gone = paramIsString(p->type) ? p->strKeys.erase(t) > 0 : p->curve.deleteKey(t);
    noteAnimating(*p);
    return gone ? kOfxStatOK : kOfxStatErrBadIndex;
  });
}

OfxStatus paramDeleteAllKeys(OfxParamHandle h) {
  return guarded([&] {
    ParamObj* p = valuedParam(h);
    if (!p) return kOfxStatErrBadHandle;
    std::lock_guard<std::mutex> lock(p->owner->m);
    // Before the string keys are dropped, the first key's value becomes the constant, so the param
    // keeps a value rather than reverting to its earlier constant.
    if (!p->strKeys.empty()) p->str = p->strKeys.begin()->second;
    p->strKeys.clear();
    p->curve.deleteAllKeys();
    noteAnimating(*p);
    return kOfxStatOK;
  });
}

// Copies value and animation between two instance params of the same type, shifting copied keys by
// offset and keeping only keys whose time falls inside range. For example, with source keys at 2
// and 8, range [0,5] and offset 10, the destination gets one key at 12 holding the source value at
// 2.
OfxStatus paramCopy(OfxParamHandle to, OfxParamHandle from, OfxTime offset, const OfxRangeD* range) {
  return guarded([&] {
    ParamObj* dst = valuedParam(to);
    ParamObj* src = valuedParam(from);
    if (!dst || !src) return kOfxStatErrBadHandle;
    if (dst->type != src->type) return kOfxStatErrValue;
    if (dst == src) return kOfxStatOK;
    // Both may live in one param set: lock it once.
    std::unique_lock<std::mutex> l1(dst->owner->m, std::defer_lock), l2(src->owner->m, std::defer_lock);
    // std::mutex is not recursive, so locking the shared set twice would deadlock. For two
    // different sets, std::lock takes both without a lock-order deadlock.
    if (dst->owner == src->owner) l1.lock();
    else std::lock(l1, l2);
    // Both range ends are inclusive, and a null range keeps every key.
    auto inRange = [&](double t) { return !range || (t >= range->min && t <= range->max); };
    if (paramIsString(dst->type)) {
      dst->str = src->str;
      dst->strKeys.clear();
      for (const auto& k : src->strKeys)
        if (inRange(k.first)) dst->strKeys[k.first + offset] = k.second;
    } else {
      Curve c = makeCurve(dst->type);
      // The destination's constant is the source's value at time 0. Copied keys are then laid over
      // that constant.
      c.setConstant(src->curve.value(0));
      for (int k = 0; k < src->curve.numKeys(); ++k) {
        const double t = src->curve.keyTime(k);
        if (inRange(t)) c.setKey(t + offset, src->curve.value(t));
      }
      dst->curve = c;
    }
    noteAnimating(*dst);
    return kOfxStatOK;
  });
}

// Params can only be defined on the descriptor set of a context. The set's mutex is held from the
// duplicate-name check through the insertion, so two concurrent definitions cannot both pass the
// check.
OfxStatus paramDefine(OfxParamSetHandle ps, const char* type, const char* name, OfxPropertySetHandle* props) {
  return guarded([&] {
    ParamSetObj* s = paramSetOf(ps);
    // Params belong to the descriptor of a context.
    if (!s || !s->descriptor || !s->effect || s->effect->context.empty()) return kOfxStatErrBadHandle;
    if (!type || !knownParamType(type)) return kOfxStatErrUnknown;
    if (!name || !*name) return kOfxStatErrValue;
    std::lock_guard<std::mutex> lock(s->m);
    if (s->find(name)) return kOfxStatErrExists;
    auto p = std::make_unique<ParamObj>(name, type, s, true);
    fillParamDefaults(p->props, type, name);
    p->props.setAccess(PropertySet::Access::Open);
    p->props.snapshotDefaults();
    // The handle points into the heap ParamObj, which stays at the same address after the move
    // into params.
    if (props) *props = p->props.handle();
    s->params.push_back(std::move(p));
    return kOfxStatOK;
  });
}

// Works on both descriptor and instance sets. A null name and an unmatched name both give an
// unknown status.
OfxStatus paramGetHandle(OfxParamSetHandle ps, const char* name, OfxParamHandle* param, OfxPropertySetHandle* props) {
  return guarded([&] {
    ParamSetObj* s = paramSetOf(ps);
    if (!s || !param) return kOfxStatErrBadHandle;
    if (!name) return kOfxStatErrUnknown;
    std::lock_guard<std::mutex> lock(s->m);
    ParamObj* p = s->find(name);
    if (!p) return kOfxStatErrUnknown;
    *param = reinterpret_cast<OfxParamHandle>(p);
    if (props) *props = p->props.handle();
    return kOfxStatOK;
  });
}

OfxStatus paramSetGetPropertySet(OfxParamSetHandle ps, OfxPropertySetHandle* props) {
  return guarded([&] {
    ParamSetObj* s = paramSetOf(ps);
    if (!s || !props) return kOfxStatErrBadHandle;
    *props = s->props.handle();
    return kOfxStatOK;
  });
}

// Uses paramOf rather than valuedParam, so descriptor params also expose their properties.
OfxStatus paramGetPropertySet(OfxParamHandle h, OfxPropertySetHandle* props) {
  return guarded([&] {
    ParamObj* p = paramOf(h);
    if (!p || !props) return kOfxStatErrBadHandle;
    *props = p->props.handle();
    return kOfxStatOK;
  });
}

// Edit brackets only validate the set handle and keep no state, so begin and end need not be
// paired.
OfxStatus paramEditBegin(OfxParamSetHandle ps, const char*) {
  return paramSetOf(ps) ? kOfxStatOK : kOfxStatErrBadHandle;
}

OfxStatus paramEditEnd(OfxParamSetHandle ps) { return paramSetOf(ps) ? kOfxStatOK : kOfxStatErrBadHandle; }

}  // namespace

// Positional initialisation, so this order must match OfxParameterSuiteV1.
const OfxParameterSuiteV1 gParameterSuite = {
    paramDefine,      paramGetHandle,    paramSetGetPropertySet, paramGetPropertySet, paramGetValue,
    paramGetValueAtTime, paramGetDerivative, paramGetIntegral,    paramSetValue,       paramSetValueAtTime,
    paramGetNumKeys,  paramGetKeyTime,   paramGetKeyIndex,       paramDeleteKey,      paramDeleteAllKeys,
    paramCopy,        paramEditBegin,    paramEditEnd,
};

// ---------------------------------------------------------------------------
// Memory suite
// ---------------------------------------------------------------------------

namespace {

// Guards liveBlocks. It is held only around set updates, never around malloc or free.
std::mutex gMemMutex;
std::set<void*>& liveBlocks() {
  // The set is allocated once and never destroyed, so frees that happen during static destruction
  // still find it.
  static auto* s = new std::set<void*>();
  return *s;
}

// A request for zero bytes allocates one byte, giving a distinct non-null pointer that memoryFree
// can track. The out pointer is cleared first, so it is null on every failure.
OfxStatus memoryAlloc(void*, size_t n, void** out) {
  return guarded([&] {
    if (!out) return kOfxStatErrBadHandle;
    *out = nullptr;
    void* p = std::malloc(n ? n : 1);
    if (!p) return kOfxStatErrMemory;
    {
      std::lock_guard<std::mutex> lock(gMemMutex);
      liveBlocks().insert(p);
    }
    *out = p;
    withStats(activeHost(), [](HostStats& s) { ++s.memoryAllocs; });
    return kOfxStatOK;
  });
}

// Only pointers still recorded by memoryAlloc are freed. A null pointer, an unknown pointer or a
// second free is counted as an error and returns a bad-handle status without touching the memory.
OfxStatus memoryFree(void* p) {
  return guarded([&] {
    {
      std::lock_guard<std::mutex> lock(gMemMutex);
      if (!p || liveBlocks().erase(p) == 0) {
        withStats(activeHost(), [](HostStats& s) { ++s.memoryErrors; });
        return kOfxStatErrBadHandle;
      }
    }
    std::free(p);
    withStats(activeHost(), [](HostStats& s) { ++s.memoryFrees; });
    return kOfxStatOK;
  });
}

}  // namespace

const OfxMemorySuiteV1 gMemorySuite = {memoryAlloc, memoryFree};

// ---------------------------------------------------------------------------
// Multi-thread suite
// ---------------------------------------------------------------------------

namespace {

// These hold the multiThread index and the spawned flag for the current thread. Outside
// multiThread they are 0 and false.
thread_local unsigned tIndex = 0;
thread_local bool tSpawned = false;

// Saves and restores the thread-local values around fn, so a nested multiThread call run inline on
// this thread hands back the caller's index and flag afterwards. Exceptions from fn set failed
// instead of escaping the thread.
void runOne(OfxThreadFunctionV1* fn, unsigned i, unsigned n, void* arg, bool spawned, std::atomic<bool>* failed) {
  const unsigned prevIndex = tIndex;
  const bool prevSpawned = tSpawned;
  tIndex = i;
  tSpawned = spawned;
  try {
    fn(i, n, arg);
  } catch (...) {
    failed->store(true);
  }
  tIndex = prevIndex;
  tSpawned = prevSpawned;
}

OfxStatus multiThread(OfxThreadFunctionV1 fn, unsigned n, void* arg) {
  return guarded([&] {
    if (!fn) return kOfxStatErrBadHandle;
    HostImpl* host = activeHost();
    // A count of 0 means one call per CPU, or a single call when no host is active.
    if (n == 0) n = host ? host->numCPUs() : 1;
    std::atomic<bool> failed{false};
    if (n == 1) {
      // The single call runs inline with index 0 and keeps the caller's spawned flag instead of
      // claiming to be spawned.
      runOne(fn, 0, 1, arg, tSpawned, &failed);
      return failed ? kOfxStatFailed : kOfxStatOK;
    }
    std::vector<std::thread> threads;
    threads.reserve(n);
    unsigned i = 0;
    try {
      // Thread creation throws std::system_error when no thread can be started, which sends
      // control to the fallback below.
      for (; i < n; ++i) threads.emplace_back(runOne, fn, i, n, arg, true, &failed);
    } catch (...) {
      // Out of threads: the calling thread does the rest, each index still runs once.
      for (; i < n; ++i) runOne(fn, i, n, arg, true, &failed);
    }
    // Every started thread is joined before returning, so arg must outlive only this call.
    // maxThreadsSpawned records threads actually started, not indices run inline.
    for (auto& t : threads) t.join();
    withStats(host, [&](HostStats& s) { s.maxThreadsSpawned = std::max<long>(s.maxThreadsSpawned, static_cast<long>(threads.size())); });
    return failed ? kOfxStatFailed : kOfxStatOK;
  });
}

// This function has no exception guard and reports a single CPU when no host is active.
OfxStatus multiThreadNumCPUs(unsigned* n) {
  if (!n) return kOfxStatErrBadHandle;
  HostImpl* host = activeHost();
  *n = host ? host->numCPUs() : 1;
  return kOfxStatOK;
}

OfxStatus multiThreadIndex(unsigned* i) {
  if (!i) return kOfxStatErrBadHandle;
  *i = tSpawned ? tIndex : 0;
  return kOfxStatOK;
}

int multiThreadIsSpawnedThread() { return tSpawned ? 1 : 0; }

// A recursive mutex that knows its owner, so a bad unlock is an error, not undefined behaviour.
struct MutexObj {
  std::mutex m;
  std::condition_variable cv;
  // Meaningful only while count > 0. A default-constructed id means the mutex has no owner.
  std::thread::id owner;
  // Recursion depth. The owner may lock again, and each unlock lowers this by one.
  int count = 0;
  Registration reg{this, kMutex};
};

void noteMutexError() {
  withStats(activeHost(), [](HostStats& s) { ++s.mutexErrors; });
}

// A positive lockCount creates the mutex already held by the calling thread at that depth.
OfxStatus mutexCreate(OfxMutexHandle* out, int lockCount) {
  return guarded([&] {
    if (!out) return kOfxStatErrBadHandle;
    auto* mx = new MutexObj();
    if (lockCount > 0) {
      mx->owner = std::this_thread::get_id();
      mx->count = lockCount;
    }
    *out = reinterpret_cast<OfxMutexHandle>(mx);
    return kOfxStatOK;
  });
}

OfxStatus mutexDestroy(const OfxMutexHandle h) {
  return guarded([&] {
    MutexObj* mx = lookup<MutexObj>(h, kMutex);
    if (!mx) {
      noteMutexError();
      return kOfxStatErrBadHandle;
    }
    // The mutex is deleted whether or not it is held.
    delete mx;
    return kOfxStatOK;
  });
}

// Blocks until the mutex is free or already owned by the caller. Re-entry by the owner only
// deepens the count.
OfxStatus mutexLock(const OfxMutexHandle h) {
  return guarded([&] {
    MutexObj* mx = lookup<MutexObj>(h, kMutex);
    if (!mx) {
      noteMutexError();
      return kOfxStatErrBadHandle;
    }
    const auto me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mx->m);
    // The predicate is rechecked on every wake, so spurious wakes and races with other waiters are
    // handled.
    mx->cv.wait(lock, [&] { return mx->count == 0 || mx->owner == me; });
    mx->owner = me;
    ++mx->count;
    return kOfxStatOK;
  });
}

OfxStatus mutexUnLock(const OfxMutexHandle h) {
  return guarded([&] {
    MutexObj* mx = lookup<MutexObj>(h, kMutex);
    if (!mx) {
      noteMutexError();
      return kOfxStatErrBadHandle;
    }
    std::unique_lock<std::mutex> lock(mx->m);
    // Unlocking a mutex that is not held, or is held by another thread, gives a value error
    // instead of undefined behaviour.
    if (mx->count == 0 || mx->owner != std::this_thread::get_id()) {
      lock.unlock();
      noteMutexError();
      return kOfxStatErrValue;
    }
    // The owner is cleared only when the last level is released. The internal lock is dropped
    // before notifying, so the woken waiter does not block on it at once.
    if (--mx->count == 0) {
      mx->owner = std::thread::id();
      lock.unlock();
      mx->cv.notify_one();
    }
    return kOfxStatOK;
  });
}

// Never waits for another owner: it fails immediately if a different thread holds the mutex, and
// otherwise locks or deepens exactly like mutexLock.
OfxStatus mutexTryLock(const OfxMutexHandle h) {
  return guarded([&] {
    MutexObj* mx = lookup<MutexObj>(h, kMutex);
    if (!mx) {
      noteMutexError();
      return kOfxStatErrBadHandle;
    }
    const auto me = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(mx->m);
    if (mx->count != 0 && mx->owner != me) return kOfxStatFailed;
    mx->owner = me;
    ++mx->count;
    return kOfxStatOK;
  });
}

}  // namespace

// Positional initialisation, so this order must match OfxMultiThreadSuiteV1.
const OfxMultiThreadSuiteV1 gMultiThreadSuite = {
    multiThread, multiThreadNumCPUs, multiThreadIndex, multiThreadIsSpawnedThread, mutexCreate,
    mutexDestroy, mutexLock,         mutexUnLock,      mutexTryLock,
};

// ---------------------------------------------------------------------------
// Message suites
// ---------------------------------------------------------------------------

namespace {

// A message handle may be any pointer. Only registered effect handles pick their own host, and
// everything else goes to activeHost().
HostImpl* hostOfHandle(void* handle) {
  if (EffectObj* e = lookup<EffectObj>(handle, kEffect)) return hostOf(e);
  return activeHost();
}

// Formats in two passes. The first vsnprintf runs on a copy because it consumes the va_list. For
// example, "%d px" with 42 gives n = 5, a 6-byte buffer for the terminator, then a resize to 5. A
// zero or negative n, which includes formatting errors, gives an empty string.
std::string vformat(const char* fmt, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return "";
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(s.data(), s.size(), fmt, ap);
  s.resize(static_cast<size_t>(n));
  return s;
}

// Null type or format gives a value error. Without a host the message is formatted but dropped,
// and the status is OK. A persistent message replaces any earlier persistent message for the same
// handle, and a question returns the host's preset questionReply.
OfxStatus post(void* handle, const char* type, const char* id, const char* fmt, va_list ap, bool persistent) {
  if (!type || !fmt) return kOfxStatErrValue;
  HostImpl* host = hostOfHandle(handle);
  Message msg;
  msg.type = type;
  msg.id = id ? id : "";
  msg.text = vformat(fmt, ap);
  msg.persistent = persistent;
  if (!host) return kOfxStatOK;
  host->addMessage(msg);
  std::lock_guard<std::mutex> lock(host->m);
  if (persistent) {
    for (auto it = host->persistent.begin(); it != host->persistent.end();)
      it = it->first == handle ? host->persistent.erase(it) : it + 1;
    host->persistent.emplace_back(handle, msg);
  }
  if (msg.type == kOfxMessageQuestion) return host->questionReply;
  return kOfxStatOK;
}

OfxStatus message(void* handle, const char* type, const char* id, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OfxStatus st = guarded([&] { return post(handle, type, id, fmt, ap, false); });
  va_end(ap);
  return st;
}

OfxStatus setPersistentMessage(void* handle, const char* type, const char* id, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OfxStatus st = guarded([&] { return post(handle, type, id, fmt, ap, true); });
  va_end(ap);
  return st;
}

// Removes every persistent message recorded for this handle. A missing host, or a handle with no
// messages, still returns OK.
OfxStatus clearPersistentMessage(void* handle) {
  return guarded([&] {
    HostImpl* host = hostOfHandle(handle);
    if (!host) return kOfxStatOK;
    std::lock_guard<std::mutex> lock(host->m);
    for (auto it = host->persistent.begin(); it != host->persistent.end();)
      it = it->first == handle ? host->persistent.erase(it) : it + 1;
    return kOfxStatOK;
  });
}

}  // namespace

// V1 exposes only the transient message call. V2 reuses the same function and adds the persistent
// pair.
const OfxMessageSuiteV1 gMessageSuiteV1 = {message};
const OfxMessageSuiteV2 gMessageSuiteV2 = {message, setPersistentMessage, clearPersistentMessage};

}  // namespace khost::detail
