// Several instances of every built effect rendering at once, on the CPU (each
// render spread over the host's threads) and on OpenCL through two queues of one
// device, the second new to every effect (so their programs are built for it
// concurrently): every result must equal the same render done alone.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Fixture.h"
#include "probe.h"
#include "reliability.h"

namespace {

using B = khost::RenderRequest::Backend;
using kreliability::Subject;

struct Job {
  Subject* subject = nullptr;
  std::string effect;
  std::vector<double> values;  // in page order
  B backend = B::CPU;
  void* queue = nullptr;  // OpenCL: null is the host's shared queue
  khost::Image expected;  // rendered alone, on the CPU or the shared queue
};

OfxStatus renderJob(const Job& job, const khost::Image& source, khost::Image* out) {
  std::unique_ptr<khost::Instance> inst = job.subject->harness->effect().createInstance(kOfxImageEffectContextFilter);
  if (!inst) return kOfxStatErrFatal;
  for (size_t i = 0; i < job.subject->page.size(); ++i)
    if (kprobe::setValue(*inst, job.subject->page[i], job.values[i]) != kOfxStatOK) return kOfxStatErrValue;
  khost::Image src = source;
  *out = khost::Image(source.bounds);
  khost::RenderRequest req;
  req.source = &src;
  req.output = out;
  req.backend = job.backend;
  req.openCLQueue = job.queue;
  return inst->render(req);
}

// Lets every thread start its renders at the same moment.
class StartLine {
 public:
  explicit StartLine(size_t n) : waiting_(n) {}
  void arriveAndWait() {
    std::unique_lock<std::mutex> lock(m_);
    if (--waiting_ == 0) cv_.notify_all();
    cv_.wait(lock, [&] { return waiting_ == 0; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  size_t waiting_;
};

TEST(ReliabilityConcurrent, EveryEffectRendersAtOnceOnTheCpuAndTwoOpenCLQueuesAsItDoesAlone) {
  // Wide enough for every HUD, with the chart's out-of-range and premultiplied patches.
  const khost::Image source = khost::makeChart(1001, 121);
  khost::OpenCLDevice second(true);
  ASSERT_TRUE(second.valid());

  std::vector<Job> jobs;
  std::mt19937 rng(7);
  for (const std::string& effect : kreliability::builtEffects()) {
    Subject& s = kreliability::subject(effect);
    std::vector<double> defaults, drawn;
    for (const kprobe::ParamInfo& p : s.page) {
      defaults.push_back(p.def);
      drawn.push_back(kprobe::inRange(p, rng));
    }
    for (const std::vector<double>* values : {&defaults, &drawn})
      for (int lane = 0; lane < 3; ++lane) {
        Job j;
        j.subject = &s;
        j.effect = effect;
        j.values = *values;
        j.backend = lane == 0 ? B::CPU : B::OpenCL;
        j.queue = lane == 2 ? second.queue() : nullptr;
        jobs.push_back(std::move(j));
      }
  }
  ASSERT_FALSE(jobs.empty());

  // Alone, one after the other, the OpenCL ones on the shared queue only.
  for (Job& j : jobs) {
    Job alone = j;
    alone.queue = nullptr;
    ASSERT_EQ(renderJob(alone, source, &j.expected), kOfxStatOK) << j.effect;
  }

  // All at once, twice each.
  khost::StderrCapture capture;
  ASSERT_TRUE(capture.start());
  const int kRounds = 2;
  std::vector<std::vector<khost::Image>> results(jobs.size(), std::vector<khost::Image>(kRounds));
  std::vector<std::vector<OfxStatus>> status(jobs.size(), std::vector<OfxStatus>(kRounds, kOfxStatFailed));
  StartLine start(jobs.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < jobs.size(); ++i)
    threads.emplace_back([&, i] {
      start.arriveAndWait();
      for (int r = 0; r < kRounds; ++r) status[i][r] = renderJob(jobs[i], source, &results[i][r]);
    });
  for (std::thread& t : threads) t.join();
  const std::string err = capture.stop();
  EXPECT_EQ(kprobe::unexpectedStderr(err), "") << "standard error:\n" << err;

  for (size_t i = 0; i < jobs.size(); ++i)
    for (int r = 0; r < kRounds; ++r) {
      const Job& j = jobs[i];
      const char* lane = j.backend == B::CPU ? "CPU" : j.queue ? "OpenCL (second queue)" : "OpenCL";
      EXPECT_EQ(status[i][r], kOfxStatOK) << j.effect << " " << lane;
      const ktest::Difference d = ktest::compare(results[i][r], j.expected);
      EXPECT_EQ(d.maxAbs, 0.0) << j.effect << " " << lane << " round " << r << " differs at " << d.x << "," << d.y
                               << " channel " << d.channel;
    }

  // Every image fetched was released, none twice, none left behind.
  for (const std::string& effect : kreliability::builtEffects()) {
    const khost::HostStats st = kreliability::subject(effect).harness->host().stats();
    EXPECT_EQ(st.imagesFetched, st.imagesReleased) << effect;
    EXPECT_EQ(st.releaseErrors, 0) << effect;
    EXPECT_EQ(st.imagesLeaked, 0) << effect;
  }
}

}  // namespace
