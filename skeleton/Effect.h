// The plug-in skeleton every effect is built from: factory, effect instance, render
// dispatch and processor. An effect supplies a definition type Def:
//
//   struct Def {
//     using Params = ...;                          // plain record of 4-byte fields
//     static constexpr const char* kIdentifier, kLabel, kDescription;
//     static constexpr unsigned kMajor, kMinor;
//     static const kestrane::Page& page();         // parameter table in page order
//     static bool isIdentity(const kestrane::ParamValues& v);
//     static void cpu(int W, int H, int x, int y, float r, float g, float b, float a,
//                     const Params* p, float* oR, float* oG, float* oB, float* oA);
//     static int runOpenCL(void* queue, int W, int H, const Params& p, const float* in, float* out);
//     static int runCuda(void* stream, int W, int H, const Params& p, const float* in, float* out);
//     static constexpr bool kReadsInPageOrder = true;   // optional: the setup-step effects
//   };
//
// (cpu, runOpenCL and runCuda come from KS_DEF_BACKENDS or KS_DEF_BACKENDS_WH), and
// KS_EFFECT_CLASSES, which gives the skeleton's three parts the effect's names. Render
// checks the output clip and hands a processor to setupAndProcess, which fetches
// the images, fills the record and runs exactly one back-end. The CPU engine gets
// the output's width and height (setDimensions); engines that read them from the
// record find them at its end.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "CpuRows.h"
#include "ParamPage.h"
#include "ofxsImageEffect.h"
#include "ofxsProcessing.h"

// Passes a record's fields as the runner's scalar arguments: PARAMS(KS_FROM_RECORD).
#define KS_FROM_RECORD(type, name) , p.name

// A definition's back-ends: the CPU engine and the two GPU runners, which take the
// record's parameter fields (OpenCL, as scalars) or the record itself (CUDA).
#define KS_DEF_RUNNERS(PARAMS, OPENCL_RUNNER, CUDA_RUNNER)                                     \
  static int runOpenCL(void* queue, int w, int h, const Params& p, const float* in, float* out) { \
    return OPENCL_RUNNER(queue, w, h PARAMS(KS_FROM_RECORD), in, out);                        \
  }                                                                                           \
  static int runCuda(void* stream, int w, int h, const Params& p, const float* in, float* out) { \
    return CUDA_RUNNER(stream, w, h, &p, in, out);                                            \
  }
// For an engine that reads the working size from its record's trailing fields.
#define KS_DEF_BACKENDS(PARAMS, TRANSFORM, OPENCL_RUNNER, CUDA_RUNNER)                            \
  static void cpu(int, int, int x, int y, float r, float g, float b, float a, const Params* p,     \
                  float* oR, float* oG, float* oB, float* oA) {                                    \
    TRANSFORM(x, y, r, g, b, a, p, oR, oG, oB, oA);                                                \
  }                                                                                                \
  KS_DEF_RUNNERS(PARAMS, OPENCL_RUNNER, CUDA_RUNNER)
// For an engine that takes the working size as its first two arguments.
#define KS_DEF_BACKENDS_WH(PARAMS, TRANSFORM, OPENCL_RUNNER, CUDA_RUNNER)                         \
  static void cpu(int W, int H, int x, int y, float r, float g, float b, float a, const Params* p, \
                  float* oR, float* oG, float* oB, float* oA) {                                    \
    TRANSFORM(W, H, x, y, r, g, b, a, p, oR, oG, oB, oA);                                          \
  }                                                                                                \
  KS_DEF_RUNNERS(PARAMS, OPENCL_RUNNER, CUDA_RUNNER)

// Declares a definition's two GPU runners (its OpenCLKernel.cpp and CudaKernel.cu
// define them): the OpenCL one takes the record's fields as arguments, the CUDA one
// the record.
#define KS_DECLARE_RUNNERS(PARAMS, RECORD, OPENCL_RUNNER, CUDA_RUNNER)                                    \
  int OPENCL_RUNNER(void* commandQueue, int width, int height PARAMS(KS_ARG), const float* input,          \
                    float* output);                                                                       \
  int CUDA_RUNNER(void* stream, int width, int height, const RECORD* params, const float* input, float* output)

// Gives the skeleton's three parts the effect's own names.
#define KS_EFFECT_CLASSES(EFFECT, PROCESSOR, FACTORY, DEF)                   \
  class PROCESSOR final : public kestrane::Processor<DEF> {                  \
   public:                                                                   \
    using Processor::Processor;                                              \
  };                                                                         \
  class EFFECT final : public kestrane::Effect<DEF, PROCESSOR> {             \
   public:                                                                   \
    using Effect::Effect;                                                    \
  };                                                                         \
  class FACTORY final : public kestrane::Factory<FACTORY, DEF, EFFECT> {}

// The bundle's one effect, as the OFX layer asks for it: the factory OBJECT, a
// function-local static built on the first call (once per bundle).
#define KS_REGISTER_FACTORY(FACTORY, OBJECT)                      \
  void OFX::Plugin::getPluginIDs(OFX::PluginFactoryArray& ids) { \
    static FACTORY OBJECT;                                        \
    ids.push_back(&OBJECT);                                       \
  }

namespace kestrane {

// The effect's parameter values at one time, looked up by identifier.
class ParamValues {
 public:
  ParamValues(const Page& page, const std::vector<OFX::Param*>& handles, double time)
      : _page(page), _handles(handles), _time(time) {}
  double number(const char* name) const;
  int choice(const char* name) const;
  bool flag(const char* name) const;

 private:
  OFX::Param* find(const char* name, ParamType type) const;
  const Page& _page;
  const std::vector<OFX::Param*>& _handles;
  double _time;
};

// Describe actions, the same for every effect.
void describeEffect(OFX::ImageEffectDescriptor& desc, const char* label, const char* description);
void describePage(OFX::ImageEffectDescriptor& desc, const Page& page);

// Handles of every record parameter, fetched in record order, or in page order for
// the effects whose setup step reads in page order. Page-only parameters (no record
// field) are not fetched: their handles stay null.
std::vector<OFX::Param*> fetchParams(OFX::ImageEffect& effect, const Page& page, bool pageOrder);

// Reads every record parameter at time t into the zero-filled record, in record
// order or, for the effects whose setup step does so, in page order.
void readRecord(const Page& page, const std::vector<OFX::Param*>& handles, double t, void* record,
                std::size_t recordSize, bool pageOrder);

// The output clip must be float RGBA before anything is fetched.
void checkOutputClip(OFX::Clip* dstClip);

template <class D, class = void>
struct PageOrderReads : std::false_type {};
template <class D>
struct PageOrderReads<D, std::void_t<decltype(D::kReadsInPageOrder)>> : std::bool_constant<D::kReadsInPageOrder> {};
template <class D>
constexpr bool readsInPageOrder() {
  return PageOrderReads<D>::value;
}

// The GPU kernels index the output with the source image's size: both images must
// exist, have data and share their bounds, or the render fails without launching.
void checkGpuImages(const OFX::Image* src, const OFX::Image* dst);

// Format checks of the render action; returns the fetched images.
struct RenderImages {
  std::unique_ptr<OFX::Image> dst, src;
};
RenderImages fetchRenderImages(OFX::Clip* dstClip, OFX::Clip* srcClip, double time);

template <class P, class = void>
struct HasRecordSize : std::false_type {};
template <class P>
struct HasRecordSize<P, std::void_t<decltype(std::declval<P&>().width)>> : std::true_type {};

// Records of engines that read the working size from the record end with it.
template <class Params>
void setRecordSize(Params& p, int w, int h) {
  if constexpr (HasRecordSize<Params>::value) {
    p.width = w;
    p.height = h;
  }
}

template <class Def>
class Processor : public OFX::ImageProcessor {
 public:
  using Params = typename Def::Params;
  explicit Processor(OFX::ImageEffect& effect) : OFX::ImageProcessor(effect) {}
  void setSrcImg(OFX::Image* src) { _srcImg = src; }
  void setParams(const Params& p) { _params = p; }
  // The output image's width and height, which the CPU engine works with.
  void setDimensions(int width, int height) {
    _width = width;
    _height = height;
  }

 protected:
  // The CPU path is chosen once per render, before the bands start.
  void preProcess() override { _rows = cpuRows(cpuPath()); }

  void processImagesOpenCL() override {
    checkGpuImages(_srcImg, _dstImg);
    if (!_pOpenCLCmdQ) OFX::throwSuiteStatusException(kOfxStatFailed);
    const OfxRectI& b = _srcImg->getBounds();
    if (Def::runOpenCL(_pOpenCLCmdQ, b.x2 - b.x1, b.y2 - b.y1, _params,
                       static_cast<const float*>(_srcImg->getPixelData()),
                       static_cast<float*>(_dstImg->getPixelData())) != 0)
      OFX::throwSuiteStatusException(kOfxStatFailed);
  }

  void processImagesCuda() override {
#if !defined(KESTRANE_HAVE_CUDA)
    // Built without CUDA: the bundle never declared CUDA support.
    OFX::throwSuiteStatusException(kOfxStatFailed);
#else
    checkGpuImages(_srcImg, _dstImg);
    const OfxRectI& b = _srcImg->getBounds();
    if (Def::runCuda(_pCudaStream, b.x2 - b.x1, b.y2 - b.y1, _params,
                     static_cast<const float*>(_srcImg->getPixelData()),
                     static_cast<float*>(_dstImg->getPixelData())) != 0)
      OFX::throwSuiteStatusException(kOfxStatFailed);
#endif
  }

  void processImagesMetal() override {}

  // CPU rows: the engine gets coordinates relative to the output's origin, so its
  // HUD lands where the GPU kernels put it whatever the host's bounds are. The
  // engine's vector row loop does the source pixels, unless the scalar path was asked for.
  void multiThreadProcessImages(OfxRectI window) override {
    const OfxRectI& ob = _dstImg->getBounds();
    const int W = _width, H = _height;
    const KsCpuRowsFn rows = _rows;
    const OfxRectI sb = _srcImg ? _srcImg->getBounds() : OfxRectI{0, 0, 0, 0};
    for (int y = window.y1; y < window.y2; ++y) {
      if (_effect.abort()) return;
      float* dst = static_cast<float*>(_dstImg->getPixelAddress(window.x1, y));
      if (!dst) continue;
      // Source pixels of this row exist for x in [sx1, sx2); transparent black elsewhere.
      int sx1 = window.x2, sx2 = window.x2;
      const float* srcRow = nullptr;
      if (_srcImg && y >= sb.y1 && y < sb.y2 && sb.x1 < window.x2 && sb.x2 > window.x1) {
        sx1 = sb.x1 > window.x1 ? sb.x1 : window.x1;
        sx2 = sb.x2 < window.x2 ? sb.x2 : window.x2;
        srcRow = static_cast<const float*>(_srcImg->getPixelAddress(sx1, y));
        if (!srcRow) sx1 = sx2 = window.x2;
      }
      int x = window.x1;
      for (; x < sx1; ++x, dst += 4) dst[0] = dst[1] = dst[2] = dst[3] = 0.0f;
      if (rows && x < sx2) {
        rows(&_params, W, H, x - ob.x1, sx2 - ob.x1, y - ob.y1, srcRow, dst);
        dst += 4 * static_cast<std::ptrdiff_t>(sx2 - x);
        x = sx2;
      }
      for (const float* src = srcRow; x < sx2; ++x, dst += 4, src += 4)
        Def::cpu(W, H, x - ob.x1, y - ob.y1, src[0], src[1], src[2], src[3], &_params, dst, dst + 1, dst + 2,
                 dst + 3);
      for (; x < window.x2; ++x, dst += 4) dst[0] = dst[1] = dst[2] = dst[3] = 0.0f;
    }
  }

  OFX::Image* _srcImg = nullptr;
  Params _params{};
  int _width = 0, _height = 0;
  KsCpuRowsFn _rows = nullptr;
};

template <class Def, class ProcessorT>
class Effect : public OFX::ImageEffect {
 public:
  using Params = typename Def::Params;
  explicit Effect(OfxImageEffectHandle handle)
      : OFX::ImageEffect(handle),
        _dstClip(fetchClip(kOfxImageEffectOutputClipName)),
        _srcClip(fetchClip(kOfxImageEffectSimpleSourceClipName)),
        _params(fetchParams(*this, Def::page(), readsInPageOrder<Def>())) {}

  // Checks the output format, then hands a processor to the setup step.
  void render(const OFX::RenderArguments& args) override {
    checkOutputClip(_dstClip);
    ProcessorT processor(*this);
    setupAndProcess(processor, args);
  }

  // Fetches the images, reads the record and runs the processor; the images are
  // released (source first) when it returns or throws.
  void setupAndProcess(ProcessorT& processor, const OFX::RenderArguments& args) {
    RenderImages images = fetchRenderImages(_dstClip, _srcClip, args.time);
    Params record;
    std::memset(&record, 0, sizeof record);
    readRecord(Def::page(), _params, args.time, &record, sizeof record, readsInPageOrder<Def>());
    const OfxRectI& ob = images.dst->getBounds();
    setRecordSize(record, ob.x2 - ob.x1, ob.y2 - ob.y1);

    processor.setGPURenderArgs(args);
    processor.setSrcImg(images.src.get());
    processor.setDstImg(images.dst.get());
    processor.setRenderWindow(args.renderWindow);
    processor.setParams(record);
    processor.setDimensions(ob.x2 - ob.x1, ob.y2 - ob.y1);
    processor.process();
  }

  bool isIdentity(const OFX::IsIdentityArguments& args, OFX::Clip*& clip, double& time) override {
    if (!Def::isIdentity(ParamValues(Def::page(), _params, args.time))) return false;
    clip = _srcClip;
    time = args.time;
    return true;
  }

 private:
  OFX::Clip* _dstClip;
  OFX::Clip* _srcClip;
  std::vector<OFX::Param*> _params;
};

template <class Self, class Def, class EffectT>
class Factory : public OFX::PluginFactoryHelper<Self> {
 public:
  Factory() : OFX::PluginFactoryHelper<Self>(Def::kIdentifier, Def::kMajor, Def::kMinor) {}
  void load() override {}
  void unload() override {}
  void describe(OFX::ImageEffectDescriptor& desc) override {
    describeEffect(desc, Def::kLabel, Def::kDescription);
  }
  void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) override {
    describePage(desc, Def::page());
  }
  OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) override {
    return new EffectT(handle);
  }
};

}  // namespace kestrane
