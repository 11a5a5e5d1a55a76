// The suites as a plug-in sees them, without a plug-in.
#include "kestrane_host/Host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

using namespace khost;

namespace {
// printMessages off makes message-suite calls record without writing to stdout; PrintsToStdout
// uses default options instead.
HostOptions quiet() {
  HostOptions o;
  o.printMessages = false;
  return o;
}
// Linear search for an exact entry in a stats list.
bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}
}  // namespace

// Under default options the host property set lists filter and general contexts and only float
// depth. It reports no tiles and -1 for the maximum parameter count, with the three GPU strings
// set to true.
TEST(HostProps, DescribeTheStandInHost) {
  Host host(quiet());
  const PropertySet& p = host.hostProps();
  EXPECT_EQ(p.getString(kOfxPropName), "com.kestrane.standinhost");
  EXPECT_EQ(p.getStrings(kOfxImageEffectPropSupportedContexts),
            (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
  EXPECT_EQ(p.getStrings(kOfxImageEffectPropSupportedPixelDepths), (std::vector<std::string>{kOfxBitDepthFloat}));
  EXPECT_EQ(p.getInt(kOfxImageEffectPropSupportsTiles), 0);
  EXPECT_EQ(p.getInt(kOfxParamHostPropMaxParameters), -1);
  EXPECT_EQ(p.getString(kOfxImageEffectPropOpenCLSupported), "true");
  EXPECT_EQ(p.getString(kOfxImageEffectPropCudaRenderSupported), "true");
  EXPECT_EQ(p.getString(kOfxImageEffectPropCudaStreamSupported), "true");
  // Plug-ins may not write here.
  EXPECT_EQ(propertySuite()->propSetInt(p.handle(), kOfxImageEffectPropSupportsTiles, 0, 1), kOfxStatErrValue);
  int v = 0;
  // With default options an unknown host property is an error, not a lenient zero.
  EXPECT_EQ(propertySuite()->propGetInt(p.handle(), "NoSuchHostProperty", 0, &v), kOfxStatErrUnknown);
}

// Turning off gpuRenderProperties leaves the GPU keys out. Turning off strictProperties makes
// unknown reads succeed and write 0 over the 3.
TEST(HostProps, WithoutGpuExtension) {
  HostOptions o = quiet();
  o.gpuRenderProperties = false;
  o.strictProperties = false;
  Host host(o);
  EXPECT_FALSE(host.hostProps().has(kOfxImageEffectPropOpenCLSupported));
  EXPECT_FALSE(host.hostProps().has(kOfxImageEffectPropCudaRenderSupported));
  int v = 3;
  EXPECT_EQ(propertySuite()->propGetInt(host.hostProps().handle(), "NoSuchHostProperty", 0, &v), kOfxStatOK);
  EXPECT_EQ(v, 0);
}

// fetchSuite gives a suite only for a known name at a supported version: the message suite goes to
// 2, the property suite stops at 1. A null name or null host gives nullptr, and each attempt is
// logged as name/version in suitesFetched or suitesRefused.
TEST(FetchSuite, OffersTheSuitesTheOptionsAllow) {
  Host host(quiet());
  OfxHost* h = host.ofxHost();
  for (const char* s : {kOfxPropertySuite, kOfxImageEffectSuite, kOfxParameterSuite, kOfxMemorySuite,
                        kOfxMultiThreadSuite, kOfxMessageSuite})
    EXPECT_NE(h->fetchSuite(h->host, s, 1), nullptr) << s;
  EXPECT_NE(h->fetchSuite(h->host, kOfxMessageSuite, 2), nullptr);
  EXPECT_EQ(h->fetchSuite(h->host, kOfxPropertySuite, 2), nullptr);
  EXPECT_EQ(h->fetchSuite(h->host, "OfxNoSuchSuite", 1), nullptr);
  EXPECT_EQ(h->fetchSuite(h->host, nullptr, 1), nullptr);
  EXPECT_EQ(h->fetchSuite(nullptr, kOfxPropertySuite, 1), nullptr);
  const HostStats st = host.stats();
  EXPECT_TRUE(contains(st.suitesFetched, "OfxPropertySuite/1"));
  EXPECT_TRUE(contains(st.suitesFetched, "OfxMessageSuite/2"));
  EXPECT_TRUE(contains(st.suitesRefused, "OfxNoSuchSuite/1"));

  // Variant 0 turns off messageSuiteV2 and variant 1 turns off optionalSuites. Either way message
  // suite 2 is refused while message suite 1 and the multithread suite stay available.
  for (int variant = 0; variant < 2; ++variant) {
    HostOptions o = quiet();
    (variant ? o.optionalSuites : o.messageSuiteV2) = false;
    Host limited(o);
    EXPECT_EQ(limited.fetchSuite(kOfxMessageSuite, 2), nullptr);
    EXPECT_NE(limited.fetchSuite(kOfxMessageSuite, 1), nullptr);
    EXPECT_NE(limited.fetchSuite(kOfxMultiThreadSuite, 1), nullptr);
  }
}

namespace {
// Shared by every worker of one multiThread call. The sets need the mutex, the counters are atomic
// so they can be bumped without it, and mt must be set before the call.
struct ThreadLog {
  std::mutex m;
  std::multiset<unsigned> indices;
  std::set<std::thread::id> threads;
  std::atomic<int> spawned{0}, badMax{0}, badIndex{0};
  const OfxMultiThreadSuiteV1* mt = nullptr;
};
// Counts an index that disagrees with multiThreadIndex, each run on a spawned thread, and any
// thread count other than 6 or 1, the two counts used. It then records the index and thread id
// under the lock.
void logThread(unsigned i, unsigned n, void* arg) {
  auto& log = *static_cast<ThreadLog*>(arg);
  // 99 lies outside 0..5, so a multiThreadIndex call that writes nothing counts as a bad index.
  unsigned idx = 99;
  log.mt->multiThreadIndex(&idx);
  if (idx != i) ++log.badIndex;
  if (log.mt->multiThreadIsSpawnedThread()) ++log.spawned;
  if (n != 6 && n != 1) ++log.badMax;
  std::lock_guard<std::mutex> lock(log.m);
  log.indices.insert(i);
  log.threads.insert(std::this_thread::get_id());
}
}  // namespace

// With numCPUs 3 and six requested, the test expects six workers, each on its own spawned thread
// and none on the caller. Indices 0 to 5 must each appear once, and the caller itself reports not
// spawned.
TEST(MultiThreadSuite, RunsEveryIndexOnceOnRealThreads) {
  HostOptions o = quiet();
  o.numCPUs = 3;
  Host host(o);
  auto* mt = static_cast<const OfxMultiThreadSuiteV1*>(host.fetchSuite(kOfxMultiThreadSuite, 1));
  unsigned n = 0;
  ASSERT_EQ(mt->multiThreadNumCPUs(&n), kOfxStatOK);
  EXPECT_EQ(n, 3u);
  ThreadLog log;
  log.mt = mt;
  ASSERT_EQ(mt->multiThread(logThread, 6, &log), kOfxStatOK);
  EXPECT_EQ(log.indices, (std::multiset<unsigned>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(log.threads.size(), 6u);
  EXPECT_EQ(log.threads.count(std::this_thread::get_id()), 0u);
  EXPECT_EQ(log.spawned, 6);
  EXPECT_EQ(log.badIndex, 0);
  EXPECT_EQ(log.badMax, 0);
  EXPECT_EQ(mt->multiThreadIsSpawnedThread(), 0);

  // A single worker runs on the calling thread, so it is not counted as spawned; a null function
  // gives kOfxStatErrBadHandle.
  ThreadLog one;
  one.mt = mt;
  ASSERT_EQ(mt->multiThread(logThread, 1, &one), kOfxStatOK);
  EXPECT_EQ(one.threads.count(std::this_thread::get_id()), 1u);  // ran on the caller
  EXPECT_EQ(one.spawned, 0);
  EXPECT_EQ(mt->multiThread(nullptr, 2, nullptr), kOfxStatErrBadHandle);
}

// Mutexes are recursive per thread: two locks need two unlocks, and another thread's tryLock fails
// until both are released. Unlocking an unheld mutex and locking a destroyed one are errors
// counted in mutexErrors.
TEST(MultiThreadSuite, MutexesAreRecursiveAndCheckTheOwner) {
  Host host(quiet());
  auto* mt = static_cast<const OfxMultiThreadSuiteV1*>(host.fetchSuite(kOfxMultiThreadSuite, 1));
  OfxMutexHandle m = nullptr;
  ASSERT_EQ(mt->mutexCreate(&m, 0), kOfxStatOK);
  EXPECT_EQ(mt->mutexUnLock(m), kOfxStatErrValue);  // not held
  EXPECT_EQ(mt->mutexLock(m), kOfxStatOK);
  EXPECT_EQ(mt->mutexLock(m), kOfxStatOK);
  OfxStatus other = kOfxStatOK;
  std::thread t([&] { other = mt->mutexTryLock(m); });
  t.join();
  EXPECT_EQ(other, kOfxStatFailed);
  EXPECT_EQ(mt->mutexUnLock(m), kOfxStatOK);
  EXPECT_EQ(mt->mutexUnLock(m), kOfxStatOK);
  std::thread t2([&] {
    other = mt->mutexTryLock(m);
    if (other == kOfxStatOK) mt->mutexUnLock(m);
  });
  t2.join();
  EXPECT_EQ(other, kOfxStatOK);
  EXPECT_EQ(mt->mutexDestroy(m), kOfxStatOK);
  EXPECT_EQ(mt->mutexLock(m), kOfxStatErrBadHandle);  // destroyed
  // At least the unheld unlock and the lock after destroy.
  EXPECT_GE(host.stats().mutexErrors, 2);
}

// memoryFree accepts only pointers memoryAlloc gave out and not yet freed. A double free and a
// stack address both give kOfxStatErrBadHandle, so stats show one alloc, one free and two errors.
TEST(MemorySuite, CountsAndRefusesForeignPointers) {
  Host host(quiet());
  auto* mem = static_cast<const OfxMemorySuiteV1*>(host.fetchSuite(kOfxMemorySuite, 1));
  void* p = nullptr;
  ASSERT_EQ(mem->memoryAlloc(nullptr, 128, &p), kOfxStatOK);
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 128);
  EXPECT_EQ(mem->memoryFree(p), kOfxStatOK);
  EXPECT_EQ(mem->memoryFree(p), kOfxStatErrBadHandle);
  int local = 0;
  EXPECT_EQ(mem->memoryFree(&local), kOfxStatErrBadHandle);
  const HostStats st = host.stats();
  EXPECT_EQ(st.memoryAllocs, 1);
  EXPECT_EQ(st.memoryFrees, 1);
  EXPECT_EQ(st.memoryErrors, 2);
}

// Text is formatted printf-style, a question returns the reply set by setQuestionReply, and a null
// format is refused. A second persistent message replaces the first. messages() ends with four
// entries, the first being the formatted warning.
TEST(MessageSuite, RecordsAndAnswers) {
  Host host(quiet());
  auto* msg = static_cast<const OfxMessageSuiteV2*>(host.fetchSuite(kOfxMessageSuite, 2));
  EXPECT_EQ(msg->message(nullptr, kOfxMessageWarning, "id.1", "value %d of %s", 7, "x"), kOfxStatOK);
  host.setQuestionReply(kOfxStatReplyNo);
  EXPECT_EQ(msg->message(nullptr, kOfxMessageQuestion, nullptr, "sure?"), kOfxStatReplyNo);
  EXPECT_EQ(msg->message(nullptr, kOfxMessageError, "id", nullptr), kOfxStatErrValue);
  EXPECT_EQ(msg->setPersistentMessage(nullptr, kOfxMessageError, "p", "broken %s", "clip"), kOfxStatOK);
  EXPECT_EQ(msg->setPersistentMessage(nullptr, kOfxMessageError, "p", "still broken"), kOfxStatOK);
  ASSERT_EQ(host.persistentMessages().size(), 1u);
  EXPECT_EQ(host.persistentMessages()[0].text, "still broken");
  EXPECT_EQ(msg->clearPersistentMessage(nullptr), kOfxStatOK);
  EXPECT_TRUE(host.persistentMessages().empty());
  const auto all = host.messages();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].type, kOfxMessageWarning);
  EXPECT_EQ(all[0].id, "id.1");
  EXPECT_EQ(all[0].text, "value 7 of x");
}

TEST(MessageSuite, PrintsToStdout) {
  Host host;  // prints
  auto* msg = static_cast<const OfxMessageSuiteV1*>(host.fetchSuite(kOfxMessageSuite, 1));
  // Captures file descriptor 1 so the suite's printed line can be compared; the format is the type
  // in brackets, a space, then the text.
  FdCapture out(1);
  ASSERT_TRUE(out.start());
  msg->message(nullptr, kOfxMessageError, "id", "bad %s", "pixels");
  EXPECT_EQ(out.stop(), "[Error] bad pixels\n");
}

// setAbortAfter(2) lets the next two abort calls return 0 and every later one 1, and -1 turns
// aborting off; all six calls are counted.
TEST(ImageEffectSuite, AbortFollowsTheHostSetting) {
  Host host(quiet());
  auto* fx = static_cast<const OfxImageEffectSuiteV1*>(host.fetchSuite(kOfxImageEffectSuite, 1));
  EXPECT_EQ(fx->abort(nullptr), 0);
  host.setAbortAfter(2);
  EXPECT_EQ(fx->abort(nullptr), 0);
  EXPECT_EQ(fx->abort(nullptr), 0);
  EXPECT_EQ(fx->abort(nullptr), 1);
  EXPECT_EQ(fx->abort(nullptr), 1);
  host.setAbortAfter(-1);
  EXPECT_EQ(fx->abort(nullptr), 0);
  EXPECT_EQ(host.stats().abortCalls, 6);
}

// Effect, clip, image and parameter handles the host never issued give kOfxStatErrBadHandle; the
// two refused clipReleaseImage calls count as releaseErrors.
TEST(ImageEffectSuite, BadHandlesAreRefused) {
  Host host(quiet());
  auto* fx = static_cast<const OfxImageEffectSuiteV1*>(host.fetchSuite(kOfxImageEffectSuite, 1));
  auto* ps = static_cast<const OfxParameterSuiteV1*>(host.fetchSuite(kOfxParameterSuite, 1));
  int garbage[32] = {};
  OfxPropertySetHandle props = nullptr;
  EXPECT_EQ(fx->getPropertySet(reinterpret_cast<OfxImageEffectHandle>(garbage), &props), kOfxStatErrBadHandle);
  EXPECT_EQ(fx->getPropertySet(nullptr, &props), kOfxStatErrBadHandle);
  EXPECT_EQ(fx->clipDefine(nullptr, "Source", &props), kOfxStatErrBadHandle);
  OfxPropertySetHandle img = nullptr;
  EXPECT_EQ(fx->clipGetImage(reinterpret_cast<OfxImageClipHandle>(garbage), 0, nullptr, &img), kOfxStatErrBadHandle);
  EXPECT_EQ(fx->clipReleaseImage(reinterpret_cast<OfxPropertySetHandle>(garbage)), kOfxStatErrBadHandle);
  EXPECT_EQ(fx->clipReleaseImage(nullptr), kOfxStatErrBadHandle);
  EXPECT_EQ(host.stats().releaseErrors, 2);
  OfxParamHandle param = nullptr;
  EXPECT_EQ(ps->paramGetHandle(reinterpret_cast<OfxParamSetHandle>(garbage), "x", &param, nullptr),
            kOfxStatErrBadHandle);
  double d = 0;
  EXPECT_EQ(ps->paramGetValue(reinterpret_cast<OfxParamHandle>(garbage), &d), kOfxStatErrBadHandle);

  // Image memory is locked before unlocking and freed once: a second unlock gives
  // kOfxStatErrValue, a second free kOfxStatErrBadHandle.
  OfxImageMemoryHandle mem = nullptr;
  ASSERT_EQ(fx->imageMemoryAlloc(nullptr, 64, &mem), kOfxStatOK);
  void* ptr = nullptr;
  EXPECT_EQ(fx->imageMemoryLock(mem, &ptr), kOfxStatOK);
  EXPECT_NE(ptr, nullptr);
  EXPECT_EQ(fx->imageMemoryUnlock(mem), kOfxStatOK);
  EXPECT_EQ(fx->imageMemoryUnlock(mem), kOfxStatErrValue);
  EXPECT_EQ(fx->imageMemoryFree(mem), kOfxStatOK);
  EXPECT_EQ(fx->imageMemoryFree(mem), kOfxStatErrBadHandle);
}

// StderrCapture returns what reached stderr between start and stop, and a later stop returns an
// empty string.
TEST(Capture, StderrIsCapturedAndRestored) {
  StderrCapture cap;
  ASSERT_TRUE(cap.start());
  std::fprintf(stderr, "to the capture %d\n", 5);
  EXPECT_EQ(cap.stop(), "to the capture 5\n");
  EXPECT_EQ(cap.stop(), "");  // once
}
