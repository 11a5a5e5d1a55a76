#include "reliability.h"

#include <map>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <unistd.h>

// Sanitizer reports must reach the real standard error even while a test captures
// it (the capture would swallow the report of the crash it is looking for).
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace kreliability {

namespace {
struct ReportsOnRealStderr {
  ReportsOnRealStderr() {
    if (!__sanitizer_set_report_fd) return;
    const int fd = dup(2);
    if (fd >= 0) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
  }
} reportsOnRealStderr;
}  // namespace

std::vector<std::string> builtEffects() {
  std::vector<std::string> out;
  std::istringstream in(KESTRANE_RELIABILITY_EFFECTS);
  std::string name;
  while (std::getline(in, name, ','))
    if (!name.empty()) out.push_back(name);
  return out;
}

Subject& subject(const std::string& effect) {
  static std::mutex m;
  static std::map<std::string, std::unique_ptr<Subject>> all;
  std::lock_guard<std::mutex> lock(m);
  std::unique_ptr<Subject>& s = all[effect];
  if (!s) {
    s = std::make_unique<Subject>();
    khost::HostOptions options;
    options.printMessages = false;
    s->harness = std::make_unique<ktest::EffectHarness>(effect, options);
    s->page = kprobe::readPage(s->harness->effect());
  }
  return *s;
}

}  // namespace kreliability

// The shared fixtures reach an effect's emulated CUDA kernel through these; this
// executable covers every effect through its bundle and has no single kernel.
namespace ktest {
int emulatedCudaRun(void*, int, int, const void*, const float*, float*) { return -1; }
void emulatedCudaGrid(int, int, unsigned* gx, unsigned* gy) { *gx = *gy = 0; }
}  // namespace ktest
