/*
 * Holds the work every effect shares: describing the effect, its clips and its parameter page;
 * fetching parameter handles; packing their values into the engine's record; looking values up by
 * name; and checking image formats before a render. fetchParams and readRecord both walk the order
 * readOrder gives, which is record order, or page order when the definition asks for it. A
 * parameter with a negative offset appears on the page but gets no handle and no record bytes.
 */
#include "Effect.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace kestrane {

namespace {
// Record parameters by offset first, then the page-only ones in page order.
std::vector<std::size_t> recordOrder(const Page& page) {
  std::vector<std::size_t> order(page.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto key = [&](std::size_t i) {
      // Negative offsets sort as PTRDIFF_MAX, so page-only parameters come last, and stable_sort
      // keeps equal keys in page order. Example: offsets {8, -1, 0, 4} give the order {2, 3, 0,
      // 1}.
      return page[i].offset < 0 ? PTRDIFF_MAX : page[i].offset;
    };
    return key(a) < key(b);
  });
  return order;
}

std::vector<std::size_t> readOrder(const Page& page, bool pageOrder) {
  if (!pageOrder) return recordOrder(page);
  std::vector<std::size_t> order(page.size());
  std::iota(order.begin(), order.end(), 0);
  return order;
}
}  // namespace

OFX::Param* ParamValues::find(const char* name, ParamType type) const {
  for (std::size_t i = 0; i < _page.size(); ++i)
    if (_page[i].name == name && _page[i].type == type && _handles[i]) return _handles[i];
  // An unknown name, a wrong type or a page-only parameter ends in an exception, not a null.
  OFX::throwSuiteStatusException(kOfxStatErrUnknown);
}
double ParamValues::number(const char* name) const {
  return static_cast<OFX::DoubleParam*>(find(name, ParamType::Double))->getValueAtTime(_time);
}
int ParamValues::choice(const char* name) const {
  return static_cast<OFX::ChoiceParam*>(find(name, ParamType::Choice))->getValueAtTime(_time);
}
bool ParamValues::flag(const char* name) const {
  return static_cast<OFX::BooleanParam*>(find(name, ParamType::Boolean))->getValueAtTime(_time);
}

void describeEffect(OFX::ImageEffectDescriptor& desc, const char* label, const char* description) {
  desc.setLabels(label, label, label);
  desc.setPluginGrouping("Kestrane");
  desc.setPluginDescription(description);
  desc.addSupportedContext(OFX::eContextFilter);
  desc.addSupportedContext(OFX::eContextGeneral);
  desc.addSupportedBitDepth(OFX::eBitDepthFloat);
  desc.setSingleInstance(false);
  desc.setHostFrameThreading(false);
  desc.setSupportsMultiResolution(false);
  desc.setSupportsTiles(false);
  desc.setTemporalClipAccess(false);
  desc.setRenderTwiceAlways(false);
  desc.setSupportsMultipleClipPARs(false);
#if defined(KESTRANE_HAVE_CUDA)
  desc.setSupportsCudaRender(true);
  desc.setSupportsCudaStream(true);
#endif
  // OpenCL buffer rendering is always declared. CUDA is declared only in builds with
  // KESTRANE_HAVE_CUDA, which matches processImagesCuda failing in other builds.
  desc.setSupportsOpenCLBuffersRender(true);
}

void describePage(OFX::ImageEffectDescriptor& desc, const Page& page) {
  OFX::ClipDescriptor* src = desc.defineClip(kOfxImageEffectSimpleSourceClipName);
  src->addSupportedComponent(OFX::ePixelComponentRGBA);
  src->setTemporalClipAccess(false);
  src->setSupportsTiles(false);
  src->setIsMask(false);
  OFX::ClipDescriptor* dst = desc.defineClip(kOfxImageEffectOutputClipName);
  dst->addSupportedComponent(OFX::ePixelComponentRGBA);
  dst->setSupportsTiles(false);

  OFX::PageParamDescriptor* controls = desc.definePageParam("Controls");
  for (const ParamSpec& spec : page) {
    OFX::ParamDescriptor* defined = nullptr;
    switch (spec.type) {
      case ParamType::Double: {
        OFX::DoubleParamDescriptor* p = desc.defineDoubleParam(spec.name);
        p->setLabels(spec.label, spec.shortLabel, spec.longLabel);
        if (!spec.hint.empty()) p->setHint(spec.hint);
        p->setDefault(spec.def);
        p->setRange(spec.min, spec.max);
        p->setDisplayRange(spec.min, spec.max);
        p->setIncrement(spec.increment);
        p->setDoubleType(OFX::eDoubleTypePlain);
        defined = p;
        break;
      }
      case ParamType::Choice: {
        OFX::ChoiceParamDescriptor* p = desc.defineChoiceParam(spec.name);
        p->setLabels(spec.label, spec.shortLabel, spec.longLabel);
        if (!spec.hint.empty()) p->setHint(spec.hint);
        for (const std::string& option : spec.options) p->appendOption(option, "");
        // def is a double for every type: a choice's default is an index truncated to int, and a
        // boolean's default is true for any non-zero value.
        p->setDefault(static_cast<int>(spec.def));
        p->setAnimates(false);
        defined = p;
        break;
      }
      case ParamType::Boolean: {
        OFX::BooleanParamDescriptor* p = desc.defineBooleanParam(spec.name);
        p->setLabels(spec.label, spec.shortLabel, spec.longLabel);
        if (!spec.hint.empty()) p->setHint(spec.hint);
        p->setDefault(spec.def != 0.0);
        defined = p;
        break;
      }
    }
    // Every parameter, page-only ones included, is added to the Controls page in table order.
    controls->addChild(*defined);
  }
}

std::vector<OFX::Param*> fetchParams(OFX::ImageEffect& effect, const Page& page, bool pageOrder) {
  std::vector<OFX::Param*> handles(page.size(), nullptr);
  for (std::size_t i : readOrder(page, pageOrder)) {
    const ParamSpec& spec = page[i];
    if (spec.offset < 0) continue;  // on the page for the host to store; nothing reads it
    switch (spec.type) {
      case ParamType::Double: handles[i] = effect.fetchDoubleParam(spec.name); break;
      case ParamType::Choice: handles[i] = effect.fetchChoiceParam(spec.name); break;
      case ParamType::Boolean: handles[i] = effect.fetchBooleanParam(spec.name); break;
    }
  }
  return handles;
}

void readRecord(const Page& page, const std::vector<OFX::Param*>& handles, double t, void* record,
                std::size_t recordSize, bool pageOrder) {
  unsigned char* bytes = static_cast<unsigned char*>(record);
  for (std::size_t i : readOrder(page, pageOrder)) {
    const ParamSpec& spec = page[i];
    // Every field is 4 bytes wide. A field that would end past recordSize is skipped and keeps the
    // zero fill. Example: in a 16-byte record, offset 12 is written but offset 13 is not.
    if (spec.offset < 0 || static_cast<std::size_t>(spec.offset) + 4 > recordSize) continue;
    unsigned char* at = bytes + spec.offset;
    switch (spec.type) {
      case ParamType::Double: {
        // Doubles are narrowed to float to fit the 4-byte field.
        const float v = static_cast<float>(static_cast<OFX::DoubleParam*>(handles[i])->getValueAtTime(t));
        std::memcpy(at, &v, 4);
        break;
      }
      case ParamType::Choice: {
        const int32_t v = static_cast<OFX::ChoiceParam*>(handles[i])->getValueAtTime(t);
        std::memcpy(at, &v, 4);
        break;
      }
      case ParamType::Boolean: {
        // Booleans are stored as int32 values of 0 or 1.
        const int32_t v = static_cast<OFX::BooleanParam*>(handles[i])->getValueAtTime(t) ? 1 : 0;
        std::memcpy(at, &v, 4);
        break;
      }
    }
  }
}

void checkGpuImages(const OFX::Image* src, const OFX::Image* dst) {
  if (!src || !dst || !src->getPixelData() || !dst->getPixelData()) OFX::throwSuiteStatusException(kOfxStatFailed);
  const OfxRectI& a = src->getBounds();
  const OfxRectI& b = dst->getBounds();
  // All four edges must match, not just the size, because the GPU kernels get one width and height
  // for both buffers.
  if (a.x1 != b.x1 || a.y1 != b.y1 || a.x2 != b.x2 || a.y2 != b.y2) OFX::throwSuiteStatusException(kOfxStatFailed);
}

void checkOutputClip(OFX::Clip* dstClip) {
  if (dstClip->getPixelDepth() != OFX::eBitDepthFloat || dstClip->getPixelComponents() != OFX::ePixelComponentRGBA)
    OFX::throwSuiteStatusException(kOfxStatErrUnsupported);
}

RenderImages fetchRenderImages(OFX::Clip* dstClip, OFX::Clip* srcClip, double time) {
  RenderImages images;
  images.dst.reset(dstClip->fetchImage(time));
  images.src.reset(srcClip->fetchImage(time));
  // A missing source is accepted here: the CPU rows then write transparent black, and the GPU
  // paths reject it in checkGpuImages.
  if (!images.dst) OFX::throwSuiteStatusException(kOfxStatFailed);
  // When a source exists, its depth and components must match the output's; this check comes
  // before the output's own float RGBA check.
  if (images.src && (images.src->getPixelDepth() != images.dst->getPixelDepth() ||
                     images.src->getPixelComponents() != images.dst->getPixelComponents()))
    OFX::throwSuiteStatusException(kOfxStatErrValue);
  // The pixel loops write four floats per pixel: an image that is not float RGBA
  // (whatever its clip claimed) is refused rather than overrun.
  if (images.dst->getPixelDepth() != OFX::eBitDepthFloat ||
      images.dst->getPixelComponents() != OFX::ePixelComponentRGBA)
    OFX::throwSuiteStatusException(kOfxStatErrUnsupported);
  return images;
}

}  // namespace kestrane
