// The OFX C declarations real hosts rely on, and the skeleton's arithmetic.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "CpuRows.h"
#include "OpenCLRunner.h"
#include "ofxGPURender.h"
#include "ofxImageEffect.h"
#include "ofxsProcessing.h"

extern const char* const KernelSourceBuffers;

// Every bundle defines the row entries from its engine; here they only need to exist.
extern "C" {
// These bodies are empty because CpuPathChoice only compares their addresses with what
// kestrane::cpuRows returns; nothing here calls them.
void ks_cpu_rows_sse2(const void*, int, int, int, int, int, const float*, float*) {}
void ks_cpu_rows_avx2(const void*, int, int, int, int, int, const float*, float*) {}
void ks_cpu_rows_avx512(const void*, int, int, int, int, int, const float*, float*) {}
}

namespace {

// Pins the numeric value of each OFX status code. A host reads these as plain integers, so a
// renumbered constant would be read as a different outcome.
TEST(OfxApi, StatusCodes) {
  const struct {
    int value, expected;
  } codes[] = {
      {kOfxStatOK, 0},
      {kOfxStatFailed, 1},
      {kOfxStatErrFatal, 2},
      {kOfxStatErrUnknown, 3},
      {kOfxStatErrMissingHostFeature, 4},
      {kOfxStatErrUnsupported, 5},
      {kOfxStatErrExists, 6},
      {kOfxStatErrFormat, 7},
      {kOfxStatErrMemory, 8},
      {kOfxStatErrBadHandle, 9},
      {kOfxStatErrBadIndex, 10},
      {kOfxStatErrValue, 11},
      {kOfxStatReplyYes, 12},
      {kOfxStatReplyNo, 13},
      {kOfxStatReplyDefault, 14},
      {kOfxStatUnlicensed, 15},
      {kOfxStatErrImageFormat, 1000},
      {kOfxStatGPUOutOfMemory, 1001},
      {kOfxStatGPURenderFailed, 1002},
  };
  // Each code is checked on its own, so a failure names the first mismatched pair rather than
  // stopping the loop.
  for (const auto& c : codes) EXPECT_EQ(c.value, c.expected);
}

// The expected strings are what a host compares, and they don't always follow the macro name. For
// example, kOfxImageEffectPropSupportsMultipleClipDepths must read
// "OfxImageEffectPropMultipleClipDepths", and kOfxHostNativeOriginBottomLeft keeps its leading
// "k".
TEST(OfxApi, PropertyAndActionStrings) {
  const struct {
    const char* value;
    const char* expected;
  } names[] = {
      {kOfxImageEffectPluginApi, "OfxImageEffectPluginAPI"},
      {kOfxActionLoad, "OfxActionLoad"},
      {kOfxActionDescribe, "OfxActionDescribe"},
      {kOfxImageEffectActionDescribeInContext, "OfxImageEffectActionDescribeInContext"},
      {kOfxImageEffectActionRender, "OfxImageEffectActionRender"},
      {kOfxImageEffectActionIsIdentity, "OfxImageEffectActionIsIdentity"},
      {kOfxPropInstanceData, "OfxPropInstanceData"},
      {kOfxImagePropData, "OfxImagePropData"},
      {kOfxImagePropBounds, "OfxImagePropBounds"},
      {kOfxImagePropRowBytes, "OfxImagePropRowBytes"},
      {kOfxImageEffectPropRenderWindow, "OfxImageEffectPropRenderWindow"},
      {kOfxImageEffectPropSupportsMultipleClipDepths, "OfxImageEffectPropMultipleClipDepths"},
      {kOfxImageEffectPropProjectPixelAspectRatio, "OfxImageEffectPropPixelAspectRatio"},
      {kOfxHostNativeOriginBottomLeft, "kOfxImageEffectHostPropNativeOriginBottomLeft"},
      {kOfxImagePreMultiplied, "OfxImageAlphaPremultiplied"},
      {kOfxImageFieldNone, "OfxFieldNone"},
      {kOfxParamPropUseHostOverlayHandle, "kOfxParamPropUseHostOverlayHandle"},
      {kOfxParamPropCustomInterpCallbackV1, "OfxParamPropCustomCallbackV1"},
      {kOfxActionOpenGLContextDetached, "kOfxActionOpenGLContextDetached"},
      {kOfxImageEffectPropOpenCLRenderSupported, "OfxImageEffectPropOpenCLRenderSupported"},
      {kOfxImageEffectPropOpenCLEnabled, "OfxImageEffectPropOpenCLEnabled"},
      {kOfxImageEffectPropOpenCLCommandQueue, "OfxImageEffectPropOpenCLCommandQueue"},
      {kOfxImageEffectPropCudaRenderSupported, "OfxImageEffectPropCudaRenderSupported"},
      {kOfxImageEffectPropCudaStreamSupported, "OfxImageEffectPropCudaStreamSupported"},
      {kOfxImageEffectPropCudaEnabled, "OfxImageEffectPropCudaEnabled"},
      {kOfxImageEffectPropCudaStream, "OfxImageEffectPropCudaStream"},
      {kOfxImageEffectPropMetalEnabled, "OfxImageEffectPropMetalEnabled"},
      {kOfxImageEffectPropMetalCommandQueue, "OfxImageEffectPropMetalCommandQueue"},
  };
  // EXPECT_STREQ compares the characters, not the pointers, so two copies of the same text still
  // pass.
  for (const auto& n : names) EXPECT_STREQ(n.value, n.expected);
}

// Members of each struct at consecutive pointer-sized slots, in the standard's order.
#define SLOT(S, member)                                                   \
  EXPECT_EQ(offsetof(S, member), slot * sizeof(void*)) << #S "::" #member; \
  ++slot;

// SLOT checks that each member sits at slot times the pointer size and then advances slot. The
// closing sizeof check shows the struct has no member after the last one named. On a 64-bit build
// propSetInt, the fourth member, must be at byte 24.
TEST(OfxApi, SuiteLayouts) {
  size_t slot = 0;
#define PROPERTY(m) SLOT(OfxPropertySuiteV1, m)
  PROPERTY(propSetPointer) PROPERTY(propSetString) PROPERTY(propSetDouble) PROPERTY(propSetInt)
  PROPERTY(propSetPointerN) PROPERTY(propSetStringN) PROPERTY(propSetDoubleN) PROPERTY(propSetIntN)
  PROPERTY(propGetPointer) PROPERTY(propGetString) PROPERTY(propGetDouble) PROPERTY(propGetInt)
  PROPERTY(propGetPointerN) PROPERTY(propGetStringN) PROPERTY(propGetDoubleN) PROPERTY(propGetIntN)
  PROPERTY(propReset) PROPERTY(propGetDimension)
  EXPECT_EQ(sizeof(OfxPropertySuiteV1), slot * sizeof(void*));

  // slot goes back to zero before each struct, because every suite's offsets count from its own
  // start.
  slot = 0;
#define PARAM(m) SLOT(OfxParameterSuiteV1, m)
  PARAM(paramDefine) PARAM(paramGetHandle) PARAM(paramSetGetPropertySet) PARAM(paramGetPropertySet)
  PARAM(paramGetValue) PARAM(paramGetValueAtTime) PARAM(paramGetDerivative) PARAM(paramGetIntegral)
  PARAM(paramSetValue) PARAM(paramSetValueAtTime) PARAM(paramGetNumKeys) PARAM(paramGetKeyTime)
  PARAM(paramGetKeyIndex) PARAM(paramDeleteKey) PARAM(paramDeleteAllKeys) PARAM(paramCopy)
  PARAM(paramEditBegin) PARAM(paramEditEnd)
  EXPECT_EQ(sizeof(OfxParameterSuiteV1), slot * sizeof(void*));

  slot = 0;
#define EFFECT(m) SLOT(OfxImageEffectSuiteV1, m)
  EFFECT(getPropertySet) EFFECT(getParamSet) EFFECT(clipDefine) EFFECT(clipGetHandle) EFFECT(clipGetPropertySet)
  EFFECT(clipGetImage) EFFECT(clipReleaseImage) EFFECT(clipGetRegionOfDefinition) EFFECT(abort)
  EFFECT(imageMemoryAlloc) EFFECT(imageMemoryFree) EFFECT(imageMemoryLock) EFFECT(imageMemoryUnlock)
  EXPECT_EQ(sizeof(OfxImageEffectSuiteV1), slot * sizeof(void*));

  slot = 0;
#define THREAD(m) SLOT(OfxMultiThreadSuiteV1, m)
  THREAD(multiThread) THREAD(multiThreadNumCPUs) THREAD(multiThreadIndex) THREAD(multiThreadIsSpawnedThread)
  THREAD(mutexCreate) THREAD(mutexDestroy) THREAD(mutexLock) THREAD(mutexUnLock) THREAD(mutexTryLock)
  EXPECT_EQ(sizeof(OfxMultiThreadSuiteV1), slot * sizeof(void*));

  slot = 0;
  // For the memory, message and host structs only the member offsets are pinned, not the total
  // size.
  SLOT(OfxMemorySuiteV1, memoryAlloc) SLOT(OfxMemorySuiteV1, memoryFree)
  slot = 0;
  // The V1 message member must also start at byte 0, matching the first slot of V2, so message
  // comes first in either suite.
  SLOT(OfxMessageSuiteV2, message) SLOT(OfxMessageSuiteV2, setPersistentMessage)
  SLOT(OfxMessageSuiteV2, clearPersistentMessage)
  EXPECT_EQ(offsetof(OfxMessageSuiteV1, message), 0u);
  slot = 0;
  // OfxHost holds the host property handle first and fetchSuite second.
  SLOT(OfxHost, host) SLOT(OfxHost, fetchSuite)
}

// These byte offsets assume 8-byte pointers. pluginApi is at 0, the int apiVersion at 8, the
// identifier at 16, the two version ints at 24 and 28, and the two function pointers at 32 and 40.
// OfxRectI is four ints with y2 last at 12; OfxRectD is four doubles.
TEST(OfxApi, StructLayouts) {
  EXPECT_EQ(offsetof(OfxPlugin, pluginApi), 0u);
  EXPECT_EQ(offsetof(OfxPlugin, apiVersion), 8u);
  EXPECT_EQ(offsetof(OfxPlugin, pluginIdentifier), 16u);
  EXPECT_EQ(offsetof(OfxPlugin, pluginVersionMajor), 24u);
  EXPECT_EQ(offsetof(OfxPlugin, pluginVersionMinor), 28u);
  EXPECT_EQ(offsetof(OfxPlugin, setHost), 32u);
  EXPECT_EQ(offsetof(OfxPlugin, mainEntry), 40u);
  EXPECT_EQ(sizeof(OfxRectI), 16u);
  EXPECT_EQ(offsetof(OfxRectI, y2), 12u);
  EXPECT_EQ(sizeof(OfxRectD), 32u);
  EXPECT_EQ(sizeof(OfxPointD), 16u);
  EXPECT_EQ(sizeof(OfxRangeD), 16u);
}

// The cases bound the count in several ways. It never exceeds the CPUs, and 10000 x 3 on 64 CPUs
// gives 3. It is never below one, even for an empty window. A small window of 4000 pixels gets one
// thread.
TEST(Skeleton, CpuThreadCount) {
  const struct {
    OfxRectI window;
    unsigned cpus, threads;
  } cases[] = {
      {{0, 0, 100, 40}, 16, 1},          // 4000 pixels
      {{0, 0, 4096, 2160}, 16, 16},      // capped by the CPUs
      {{0, 0, 10000, 3}, 64, 3},         // a row counts at most 4096 pixels
      {{0, 0, 4096, 1}, 8, 1},
      {{0, 0, 0, 10}, 8, 1},             // empty: still one
      {{-5000, -5000, 5000, 5000}, 128, 128},
      // 4096 x 600000 overflows 32 bits; the count must not wrap.
      {{0, 0, 4096, 600000}, 1000000, 600000},
      {{0, 0, 4096, 600000}, 8, 8},
  };
  // The message prints the window as width x height and the CPU count, so a failing case can be
  // found in the table.
  for (const auto& c : cases)
    EXPECT_EQ(OFX::cpuThreadCount(c.window, c.cpus), c.threads)
        << c.window.x2 - c.window.x1 << "x" << c.window.y2 - c.window.y1 << " on " << c.cpus;
}

// The global size is the next whole multiple of the group. 1000 with 256 needs four groups, giving
// 1024. An exact multiple stays as it is, 1 still takes one full group of 4096, and a group of 1
// leaves any count unchanged.
TEST(Skeleton, OpenCLGlobalSizeRoundsUpToTheWorkGroup) {
  EXPECT_EQ(kestrane::roundUpToWorkGroup(1000, 256), 1024u);
  EXPECT_EQ(kestrane::roundUpToWorkGroup(1024, 256), 1024u);
  EXPECT_EQ(kestrane::roundUpToWorkGroup(1, 4096), 4096u);
  EXPECT_EQ(kestrane::roundUpToWorkGroup(7, 1), 7u);
}

TEST(Skeleton, ProgramTextIsSelfContainedAndUncontracted) {
  const std::string text = KernelSourceBuffers;
  EXPECT_NE(text.find("#pragma OPENCL FP_CONTRACT OFF"), std::string::npos);
  EXPECT_NE(text.find("KestranePunchKernelBuffers"), std::string::npos);
  EXPECT_NE(text.find("kestrane_punch_transform"), std::string::npos);
  // Every local include is inlined: the run-time compiler has no include path.
  EXPECT_EQ(text.find("#include \""), std::string::npos);
}

// The CPU path: the widest the processor runs, or a narrower one on request, never
// one it cannot run, and an unknown request changes nothing.
TEST(Skeleton, CpuPathChoice) {
  using kestrane::CpuPath;
  // Clearing the variable first means cpuPath answers with no request in force.
  unsetenv("KESTRANE_CPU_PATH");
  const CpuPath widest = kestrane::cpuPath();
  EXPECT_TRUE(kestrane::cpuRuns(widest));
  // The widest path is expected to be a vector path, never Scalar.
  EXPECT_NE(widest, CpuPath::Scalar);
  for (CpuPath p : {CpuPath::AVX2, CpuPath::AVX512}) {
    if (kestrane::cpuRuns(p)) {
      // The enumerators are ordered by width, so the widest path must compare at least as high as
      // any AVX path the processor can run.
      EXPECT_GE(static_cast<int>(widest), static_cast<int>(p));
    }
  }
  // Only lowercase names are recognised: "AVX2" and "neon" fall back to the widest path, as does
  // the empty string. A path the processor cannot run, such as "avx512" on a machine without it,
  // also yields the widest.
  const struct {
    const char* asked;
    CpuPath expected;
  } cases[] = {
      {"scalar", CpuPath::Scalar},
      {"sse2", CpuPath::SSE2},
      {"avx2", kestrane::cpuRuns(CpuPath::AVX2) ? CpuPath::AVX2 : widest},
      {"avx512", kestrane::cpuRuns(CpuPath::AVX512) ? CpuPath::AVX512 : widest},
      {"", widest},
      {"AVX2", widest},
      {"neon", widest},
  };
  for (const auto& c : cases) {
    // The last argument 1 overwrites the previous case's value.
    setenv("KESTRANE_CPU_PATH", c.asked, 1);
    EXPECT_EQ(kestrane::cpuPath(), c.expected) << c.asked;
  }
  // The variable is cleared again so later tests run with no request.
  unsetenv("KESTRANE_CPU_PATH");
  // Scalar has no row entry, while each vector path maps to its extern "C" entry above.
  EXPECT_EQ(kestrane::cpuRows(CpuPath::Scalar), nullptr);
  EXPECT_EQ(kestrane::cpuRows(CpuPath::SSE2), &ks_cpu_rows_sse2);
  EXPECT_EQ(kestrane::cpuRows(CpuPath::AVX2), &ks_cpu_rows_avx2);
  EXPECT_EQ(kestrane::cpuRows(CpuPath::AVX512), &ks_cpu_rows_avx512);
}

}  // namespace
