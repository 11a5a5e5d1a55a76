// A small gain effect written straight on the OFX C API, for testing the host
// without the real plug-ins. Output = Source * gain (RGB, or red only), alpha kept.
// A secret boolean makes it release its source image twice, to test the host's
// bookkeeping. The second plug-in of the binary speaks another API; the third is
// the same gain that also renders with OpenCL on the queue and buffers the host gives.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <ofxCore.h>
#include <ofxGPURender.h>
#include <ofxImageEffect.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// The host sets this through setHost before the load action, and load reads its fetchSuite.
OfxHost* gHost = nullptr;
// These suite tables are fetched once in load and shared by every instance and render thread. The
// other actions use them without checking for null.
const OfxPropertySuiteV1* gProp = nullptr;
const OfxImageEffectSuiteV1* gEffect = nullptr;
const OfxParameterSuiteV1* gParam = nullptr;
const OfxMultiThreadSuiteV1* gThread = nullptr;
const OfxMessageSuiteV1* gMsg = nullptr;  // V2 starts with the same entry

// Holds per-instance handles, looked up once in createInstance and stored as the instance's
// kOfxPropInstanceData pointer, so render and isIdentity need no name lookups.
struct InstanceData {
  OfxImageClipHandle source = nullptr, output = nullptr;
  OfxParamHandle gain = nullptr, channels = nullptr, releaseTwice = nullptr;
};

void setHost(OfxHost* h) { gHost = h; }

// Message suite version 2 is tried first, with version 1 as the fallback. Only a missing message
// suite is tolerated; a missing property, effect, parameter or thread suite fails the load.
OfxStatus load() {
  if (!gHost || !gHost->fetchSuite) return kOfxStatErrMissingHostFeature;
  gProp = static_cast<const OfxPropertySuiteV1*>(gHost->fetchSuite(gHost->host, kOfxPropertySuite, 1));
  gEffect = static_cast<const OfxImageEffectSuiteV1*>(gHost->fetchSuite(gHost->host, kOfxImageEffectSuite, 1));
  gParam = static_cast<const OfxParameterSuiteV1*>(gHost->fetchSuite(gHost->host, kOfxParameterSuite, 1));
  gThread = static_cast<const OfxMultiThreadSuiteV1*>(gHost->fetchSuite(gHost->host, kOfxMultiThreadSuite, 1));
  gMsg = static_cast<const OfxMessageSuiteV1*>(gHost->fetchSuite(gHost->host, kOfxMessageSuite, 2));
  if (!gMsg) gMsg = static_cast<const OfxMessageSuiteV1*>(gHost->fetchSuite(gHost->host, kOfxMessageSuite, 1));
  if (!gProp || !gEffect || !gParam || !gThread) return kOfxStatErrMissingHostFeature;
  return kOfxStatOK;
}

// opencl selects which of the two gain variants is being described; everything else is shared.
OfxStatus describe(OfxImageEffectHandle effect, bool opencl) {
  OfxPropertySetHandle props = nullptr;
  if (gEffect->getPropertySet(effect, &props) != kOfxStatOK) return kOfxStatFailed;
  gProp->propSetString(props, kOfxPropLabel, 0, "Khost Test Gain");
  gProp->propSetString(props, kOfxImageEffectPluginPropGrouping, 0, "Kestrane/Test");
  // Filter and general are written as indices 0 and 1 of the same multi-valued property.
  gProp->propSetString(props, kOfxImageEffectPropSupportedContexts, 0, kOfxImageEffectContextFilter);
  gProp->propSetString(props, kOfxImageEffectPropSupportedContexts, 1, kOfxImageEffectContextGeneral);
  gProp->propSetString(props, kOfxImageEffectPropSupportedPixelDepths, 0, kOfxBitDepthFloat);
  gProp->propSetString(props, kOfxImageEffectPluginRenderThreadSafety, 0, kOfxImageEffectRenderFullySafe);
  // With tiles supported, the render window may be smaller than the image. renderRows handles this
  // by working in window coordinates.
  gProp->propSetInt(props, kOfxImageEffectPropSupportsTiles, 0, 1);
  // A host without the GPU extension refuses this; that is fine, we render on the CPU.
  gProp->propSetString(props, kOfxImageEffectPropOpenCLRenderSupported, 0, opencl ? "true" : "false");
  return kOfxStatOK;
}

// Defines the source and output clips, a page listing gain and channels, and the three parameters.
// The order of the paramDefine calls is the order in which the host records them.
OfxStatus describeInContext(OfxImageEffectHandle effect) {
  OfxPropertySetHandle clip = nullptr;
  if (gEffect->clipDefine(effect, kOfxImageEffectSimpleSourceClipName, &clip) != kOfxStatOK) return kOfxStatFailed;
  gProp->propSetString(clip, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA);
  if (gEffect->clipDefine(effect, kOfxImageEffectOutputClipName, &clip) != kOfxStatOK) return kOfxStatFailed;
  gProp->propSetString(clip, kOfxImageEffectPropSupportedComponents, 0, kOfxImageComponentRGBA);

  OfxParamSetHandle params = nullptr;
  gEffect->getParamSet(effect, &params);
  OfxPropertySetHandle p = nullptr;
  if (gParam->paramDefine(params, kOfxParamTypePage, "Controls", &p) != kOfxStatOK) return kOfxStatFailed;
  gProp->propSetString(p, kOfxParamPropPageChild, 0, "gain");
  gProp->propSetString(p, kOfxParamPropPageChild, 1, "channels");

  if (gParam->paramDefine(params, kOfxParamTypeDouble, "gain", &p) != kOfxStatOK) return kOfxStatFailed;
  gProp->propSetString(p, kOfxPropLabel, 0, "Gain");
  gProp->propSetString(p, kOfxParamPropHint, 0, "Multiplies the colour");
  gProp->propSetDouble(p, kOfxParamPropDefault, 0, 1.0);
  gProp->propSetDouble(p, kOfxParamPropMin, 0, 0.0);
  gProp->propSetDouble(p, kOfxParamPropMax, 0, 10.0);
  gProp->propSetDouble(p, kOfxParamPropDisplayMin, 0, 0.0);
  gProp->propSetDouble(p, kOfxParamPropDisplayMax, 0, 4.0);
  gProp->propSetDouble(p, kOfxParamPropIncrement, 0, 0.01);

  // Choice index 0 means all channels and index 1 means red only; renderRows tests for channels ==
  // 1.
  if (gParam->paramDefine(params, kOfxParamTypeChoice, "channels", &p) != kOfxStatOK) return kOfxStatFailed;
  gProp->propSetString(p, kOfxPropLabel, 0, "Channels");
  gProp->propSetString(p, kOfxParamPropChoiceOption, 0, "All");
  gProp->propSetString(p, kOfxParamPropChoiceOption, 1, "Red only");
  gProp->propSetInt(p, kOfxParamPropDefault, 0, 0);

  // Secret keeps this boolean off the page. Only tests set it, to trigger the extra release in
  // render.
  if (gParam->paramDefine(params, kOfxParamTypeBoolean, "releaseTwice", &p) != kOfxStatOK) return kOfxStatFailed;
  gProp->propSetInt(p, kOfxParamPropSecret, 0, 1);
  gProp->propSetInt(p, kOfxParamPropDefault, 0, 0);
  return kOfxStatOK;
}

// Returns null when the effect's property set or instance pointer cannot be read, so callers
// report a bad handle instead of dereferencing it.
InstanceData* dataOf(OfxImageEffectHandle effect) {
  OfxPropertySetHandle props = nullptr;
  void* d = nullptr;
  if (gEffect->getPropertySet(effect, &props) != kOfxStatOK) return nullptr;
  if (gProp->propGetPointer(props, kOfxPropInstanceData, 0, &d) != kOfxStatOK) return nullptr;
  return static_cast<InstanceData*>(d);
}

// nothrow new turns an allocation failure into kOfxStatErrMemory instead of an exception crossing
// the C entry point.
OfxStatus createInstance(OfxImageEffectHandle effect) {
  auto* d = new (std::nothrow) InstanceData();
  if (!d) return kOfxStatErrMemory;
  OfxParamSetHandle params = nullptr;
  gEffect->getParamSet(effect, &params);
  if (gEffect->clipGetHandle(effect, kOfxImageEffectSimpleSourceClipName, &d->source, nullptr) != kOfxStatOK ||
      gEffect->clipGetHandle(effect, kOfxImageEffectOutputClipName, &d->output, nullptr) != kOfxStatOK ||
      gParam->paramGetHandle(params, "gain", &d->gain, nullptr) != kOfxStatOK ||
      gParam->paramGetHandle(params, "channels", &d->channels, nullptr) != kOfxStatOK ||
      gParam->paramGetHandle(params, "releaseTwice", &d->releaseTwice, nullptr) != kOfxStatOK) {
    // The data is freed here because it is not yet attached to the instance. Once propSetPointer
    // succeeds, destroyInstance is the one that deletes it.
    delete d;
    return kOfxStatFailed;
  }
  OfxPropertySetHandle props = nullptr;
  gEffect->getPropertySet(effect, &props);
  return gProp->propSetPointer(props, kOfxPropInstanceData, 0, d);
}

OfxStatus destroyInstance(OfxImageEffectHandle effect) {
  // dataOf may return null, and deleting null does nothing, so destroying an instance that never
  // stored data still returns OK.
  delete dataOf(effect);
  return kOfxStatOK;
}

// Maps image coordinates to memory. Rows are rowBytes apart, counted from the bottom edge
// bounds[1], and pixels are four floats apart, counted from the left edge bounds[0].
struct View {
  float* data = nullptr;
  int bounds[4] = {0, 0, 0, 0};
  int rowBytes = 0;
  // Example: with bounds {10, 20, 13, 22} and rowBytes 48, pixel(12, 21) is 48 bytes in plus 8
  // floats. The long cast widens the row offset before the multiplication.
  float* pixel(int x, int y) const {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(data) + static_cast<long>(y - bounds[1]) * rowBytes) +
           (x - bounds[0]) * 4;
  }
};

// Both properties must be readable and match exactly; any failure counts as not float RGBA.
bool isFloatRgba(OfxPropertySetHandle img) {
  char* depth = nullptr;
  char* comps = nullptr;
  return gProp->propGetString(img, kOfxImageEffectPropPixelDepth, 0, &depth) == kOfxStatOK &&
         gProp->propGetString(img, kOfxImageEffectPropComponents, 0, &comps) == kOfxStatOK &&
         std::strcmp(depth, kOfxBitDepthFloat) == 0 && std::strcmp(comps, kOfxImageComponentRGBA) == 0;
}

// data is assigned last, so it is set only when every read succeeded. A null image data pointer
// also fails.
bool viewOf(OfxPropertySetHandle img, View* v) {
  void* p = nullptr;
  return gProp->propGetPointer(img, kOfxImagePropData, 0, &p) == kOfxStatOK && p &&
         gProp->propGetIntN(img, kOfxImagePropBounds, 4, v->bounds) == kOfxStatOK &&
         gProp->propGetInt(img, kOfxImagePropRowBytes, 0, &v->rowBytes) == kOfxStatOK &&
         (v->data = static_cast<float*>(p)) != nullptr;
}

// Holds everything a render thread needs. It is passed by pointer to multiThread, so every thread
// reads the same values.
struct Job {
  OfxImageEffectHandle effect;
  View src, dst;
  int window[4];
  double gain;
  int channels;
};

// Each of count threads takes a contiguous band of rows, relative to window[1]. With 10 rows and
// count 4, indices 0..3 get rows 0..2, 2..5, 5..7 and 7..10. Each band ends where the next begins,
// so the bands cover the window without gaps, and the long products are formed before dividing.
void renderRows(unsigned index, unsigned count, void* arg) {
  Job& j = *static_cast<Job*>(arg);
  // Checking abort before any write leaves the output untouched once the host has asked to stop.
  if (gEffect->abort(j.effect)) return;
  const int rows = j.window[3] - j.window[1];
  const int y0 = j.window[1] + static_cast<int>(static_cast<long>(rows) * index / count);
  const int y1 = j.window[1] + static_cast<int>(static_cast<long>(rows) * (index + 1) / count);
  const float g = static_cast<float>(j.gain);
  for (int y = y0; y < y1; ++y)
    for (int x = j.window[0]; x < j.window[2]; ++x) {
      const float* s = j.src.pixel(x, y);
      float* d = j.dst.pixel(x, y);
      d[0] = s[0] * g;
      // With channels 1 (red only), green and blue pass through unscaled; alpha is always copied.
      d[1] = j.channels == 1 ? s[1] : s[1] * g;
      d[2] = j.channels == 1 ? s[2] : s[2] * g;
      d[3] = s[3];
    }
}

// Does the same arithmetic as renderRows, but the indexing assumes source and output share bounds
// and are tightly packed with width bw, so rowBytes is not used. Each work item handles one pixel,
// offset from the window origin.
const char* kKernel =
    "__kernel void gain(__global const float* src, __global float* dst, int bx, int by, int bw,\n"
    "                   int wx, int wy, float g, int redOnly) {\n"
    "  int x = wx + (int)get_global_id(0), y = wy + (int)get_global_id(1);\n"
    "  int i = ((y - by) * bw + (x - bx)) * 4;\n"
    "  dst[i] = src[i] * g;\n"
    "  dst[i + 1] = redOnly ? src[i + 1] : src[i + 1] * g;\n"
    "  dst[i + 2] = redOnly ? src[i + 2] : src[i + 2] * g;\n"
    "  dst[i + 3] = src[i + 3];\n"
    "}\n";

// Source and output must share bounds here: enough for the host's tests.
OfxStatus renderOpenCL(cl_command_queue q, const Job& j, void* srcMem, void* dstMem, const int* srcBounds) {
  // The kernel is built on first use and reused by later calls. The lock is held through the
  // build, the argument setting and the enqueue, so concurrent renders do not interleave arguments
  // on the one kernel object.
  static std::mutex m;
  static cl_kernel kernel = nullptr;
  cl_context ctx = nullptr;
  cl_device_id dev = nullptr;
  // Context and device are read from the host's queue, so the program is built for the device that
  // queue feeds.
  if (clGetCommandQueueInfo(q, CL_QUEUE_CONTEXT, sizeof ctx, &ctx, nullptr) != CL_SUCCESS ||
      clGetCommandQueueInfo(q, CL_QUEUE_DEVICE, sizeof dev, &dev, nullptr) != CL_SUCCESS)
    return kOfxStatFailed;
  std::lock_guard<std::mutex> lock(m);
  if (!kernel) {
    cl_int e = CL_SUCCESS;
    cl_program prog = clCreateProgramWithSource(ctx, 1, &kKernel, nullptr, &e);
    if (e != CL_SUCCESS || clBuildProgram(prog, 1, &dev, "", nullptr, nullptr) != CL_SUCCESS) return kOfxStatFailed;
    kernel = clCreateKernel(prog, "gain", &e);
    if (e != CL_SUCCESS) return kOfxStatFailed;
  }
  cl_mem s = static_cast<cl_mem>(srcMem), d = static_cast<cl_mem>(dstMem);
  const int bw = srcBounds[2] - srcBounds[0], redOnly = j.channels == 1 ? 1 : 0;
  const float g = static_cast<float>(j.gain);
  clSetKernelArg(kernel, 0, sizeof s, &s);
  clSetKernelArg(kernel, 1, sizeof d, &d);
  clSetKernelArg(kernel, 2, sizeof(int), &srcBounds[0]);
  clSetKernelArg(kernel, 3, sizeof(int), &srcBounds[1]);
  clSetKernelArg(kernel, 4, sizeof(int), &bw);
  clSetKernelArg(kernel, 5, sizeof(int), &j.window[0]);
  clSetKernelArg(kernel, 6, sizeof(int), &j.window[1]);
  clSetKernelArg(kernel, 7, sizeof(float), &g);
  clSetKernelArg(kernel, 8, sizeof(int), &redOnly);
  const size_t global[2] = {static_cast<size_t>(j.window[2] - j.window[0]), static_cast<size_t>(j.window[3] - j.window[1])};
  // An empty window enqueues nothing and reports success, because OpenCL 1.2 rejects a zero global
  // work size.
  if (global[0] == 0 || global[1] == 0) return kOfxStatOK;
  // Only an enqueue failure is reported as kOfxStatGPURenderFailed. The kernel is not waited on
  // here, so completion is left to the host's queue.
  return clEnqueueNDRangeKernel(q, kernel, 2, nullptr, global, nullptr, 0, nullptr, nullptr) == CL_SUCCESS
             ? kOfxStatOK
             : kOfxStatGPURenderFailed;
}

// Reads the time and render window, samples the parameters at that time, and fetches both images.
// It then renders through OpenCL or the CPU threads and releases both images on every path that
// fetched them.
OfxStatus render(OfxImageEffectHandle effect, OfxPropertySetHandle in, bool opencl) {
  InstanceData* d = dataOf(effect);
  if (!d) return kOfxStatErrBadHandle;
  Job job{};
  job.effect = effect;
  double time = 0;
  if (gProp->propGetDouble(in, kOfxPropTime, 0, &time) != kOfxStatOK) return kOfxStatFailed;
  if (gProp->propGetIntN(in, kOfxImageEffectPropRenderWindow, 4, job.window) != kOfxStatOK) return kOfxStatFailed;
  int releaseTwice = 0;
  if (gParam->paramGetValueAtTime(d->gain, time, &job.gain) != kOfxStatOK ||
      gParam->paramGetValueAtTime(d->channels, time, &job.channels) != kOfxStatOK ||
      gParam->paramGetValueAtTime(d->releaseTwice, time, &releaseTwice) != kOfxStatOK)
    return kOfxStatFailed;

  OfxPropertySetHandle src = nullptr, dst = nullptr;
  // If the output fetch fails, the source already fetched is released, so the host's fetch and
  // release counts stay equal.
  if (gEffect->clipGetImage(d->source, time, nullptr, &src) != kOfxStatOK) return kOfxStatFailed;
  if (gEffect->clipGetImage(d->output, time, nullptr, &dst) != kOfxStatOK) {
    gEffect->clipReleaseImage(src);
    return kOfxStatFailed;
  }
  OfxStatus st = kOfxStatOK;
  int clEnabled = 0;
  void* queue = nullptr;
  // OpenCL is used only by the OpenCL variant, and only when the host sets
  // kOfxImageEffectPropOpenCLEnabled in the render arguments. The queue pointer is then read from
  // the same arguments.
  if (opencl && gProp->propGetInt(in, kOfxImageEffectPropOpenCLEnabled, 0, &clEnabled) == kOfxStatOK && clEnabled) {
    gProp->propGetPointer(in, kOfxImageEffectPropOpenCLCommandQueue, 0, &queue);
  }
  if (clEnabled) {
    void* sm = nullptr;
    void* dm = nullptr;
    // In this mode the image data pointers are passed to the kernel as cl_mem buffers, so
    // isFloatRgba and viewOf are skipped.
    gProp->propGetPointer(src, kOfxImagePropData, 0, &sm);
    gProp->propGetPointer(dst, kOfxImagePropData, 0, &dm);
    int bounds[4] = {0, 0, 0, 0};
    gProp->propGetIntN(src, kOfxImagePropBounds, 4, bounds);
    // A missing queue or buffer fails before any kernel work, which leaves the output as it was.
    st = (!queue || !sm || !dm) ? kOfxStatFailed
                                : renderOpenCL(static_cast<cl_command_queue>(queue), job, sm, dm, bounds);
  } else if (!isFloatRgba(src) || !isFloatRgba(dst)) {
    // The text is formatted with "this", giving "only float RGBA images, not this".
    if (gMsg) gMsg->message(effect, kOfxMessageError, "khost.test.format", "only float RGBA images, not %s", "this");
    st = kOfxStatErrImageFormat;
  } else if (!viewOf(src, &job.src) || !viewOf(dst, &job.dst)) {
    st = kOfxStatFailed;
  } else {
    // n starts at 1 in case the host leaves it unset, and is capped at 4.
    unsigned n = 1;
    gThread->multiThreadNumCPUs(&n);
    if (n > 4) n = 4;
    st = gThread->multiThread(renderRows, n, &job);
    // An abort seen after the threads finish turns an otherwise successful render into a failure,
    // so partly written output is not reported as done.
    if (st == kOfxStatOK && gEffect->abort(effect)) st = kOfxStatFailed;
  }
  gEffect->clipReleaseImage(src);
  // When the secret parameter is on, the source is released a second time; the host's release
  // counting should catch this.
  if (releaseTwice) gEffect->clipReleaseImage(src);
  gEffect->clipReleaseImage(dst);
  return st;
}

// Reports identity only when gain is exactly 1 at the requested time. Naming the source clip in
// out tells the host to pass that clip through; any other gain returns kOfxStatReplyDefault so the
// host renders.
OfxStatus isIdentity(OfxImageEffectHandle effect, OfxPropertySetHandle in, OfxPropertySetHandle out) {
  InstanceData* d = dataOf(effect);
  if (!d) return kOfxStatErrBadHandle;
  double time = 0, gain = 0;
  gProp->propGetDouble(in, kOfxPropTime, 0, &time);
  if (gParam->paramGetValueAtTime(d->gain, time, &gain) != kOfxStatOK) return kOfxStatFailed;
  if (gain != 1.0) return kOfxStatReplyDefault;
  gProp->propSetString(out, kOfxPropName, 0, kOfxImageEffectSimpleSourceClipName);
  return kOfxStatOK;
}

// Dispatches actions by string comparison, treating the handle as the effect handle for the
// actions handled here. Unknown actions get kOfxStatReplyDefault.
OfxStatus entry(bool opencl, const char* action, const void* handle, OfxPropertySetHandle in,
                OfxPropertySetHandle out) {
  auto effect = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
  if (std::strcmp(action, kOfxActionLoad) == 0) return load();
  if (std::strcmp(action, kOfxActionUnload) == 0) return kOfxStatOK;
  if (std::strcmp(action, kOfxActionDescribe) == 0) return describe(effect, opencl);
  if (std::strcmp(action, kOfxImageEffectActionDescribeInContext) == 0) return describeInContext(effect);
  if (std::strcmp(action, kOfxActionCreateInstance) == 0) return createInstance(effect);
  if (std::strcmp(action, kOfxActionDestroyInstance) == 0) return destroyInstance(effect);
  if (std::strcmp(action, kOfxImageEffectActionRender) == 0) return render(effect, in, opencl);
  if (std::strcmp(action, kOfxImageEffectActionIsIdentity) == 0) return isIdentity(effect, in, out);
  return kOfxStatReplyDefault;
}

// Both entry points share one implementation and differ only in the opencl flag, which describe
// and render read.
OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle in, OfxPropertySetHandle out) {
  return entry(false, action, handle, in, out);
}

OfxStatus clEntry(const char* action, const void* handle, OfxPropertySetHandle in, OfxPropertySetHandle out) {
  return entry(true, action, handle, in, out);
}

// Answers every action with the default reply.
OfxStatus otherEntry(const char*, const void*, OfxPropertySetHandle, OfxPropertySetHandle) {
  return kOfxStatReplyDefault;
}

// Index 0 is the CPU gain, index 1 declares another API and answers nothing, and index 2 is the
// OpenCL gain. The count 3 returned by OfxGetNumberOfPlugins and the bound in OfxGetPlugin must
// match this array.
OfxPlugin gPlugins[3] = {
    {kOfxImageEffectPluginApi, 1, "com.kestrane.test.Gain", 1, 2, setHost, mainEntry},
    {"com.kestrane.test.NotAnEffect", 1, "com.kestrane.test.Other", 0, 1, setHost, otherEntry},
    {kOfxImageEffectPluginApi, 1, "com.kestrane.test.GainCL", 1, 0, setHost, clEntry},
};

}  // namespace

extern "C" {
OfxExport int OfxGetNumberOfPlugins(void) { return 3; }
// Out-of-range indices return null instead of reading past the array.
OfxExport OfxPlugin* OfxGetPlugin(int nth) { return (nth >= 0 && nth < 3) ? &gPlugins[nth] : nullptr; }
}
