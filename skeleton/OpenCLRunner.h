// The OpenCL runner every effect shares. Each effect keeps one OpenCLProgram (its
// kernel name and program text) and hands it the record's fields as scalars.
#pragma once

#include <cstddef>
#include <map>
#include <pthread.h>

namespace kestrane {

// A kernel argument of four bytes: a choice or switch as int, a double narrowed to float.
union KernelScalar {
  KernelScalar(int v) : i(v) {}
  KernelScalar(float v) : f(v) {}
  int i;
  float f;
};

// One POSIX mutex, with a scoped guard so that nothing can leave it held.
class Locker {
 public:
  Locker() { pthread_mutex_init(&_mutex, nullptr); }
  ~Locker() { pthread_mutex_destroy(&_mutex); }
  Locker(const Locker&) = delete;
  Locker& operator=(const Locker&) = delete;
  void Lock() { pthread_mutex_lock(&_mutex); }
  void Unlock() { pthread_mutex_unlock(&_mutex); }

  class Guard {
   public:
    explicit Guard(Locker& l) : _l(l) { _l.Lock(); }
    ~Guard() { _l.Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    Locker& _l;
  };

 private:
  pthread_mutex_t _mutex;
};

// The global width of a range over `width` work-items in groups of `local`: the
// next multiple of the group; the work-items past the image return at once.
inline std::size_t roundUpToWorkGroup(std::size_t width, std::size_t local) {
  return (local + width - 1) - ((local + width - 1) % local);
}

class OpenCLProgram {
 public:
  // effectName appears in the diagnostics ("OpenCL Punch: ..."); source is the
  // complete program text, built without options.
  OpenCLProgram(const char* effectName, const char* kernelName, const char* source)
      : _effectName(effectName), _kernelName(kernelName), _source(source) {}
  OpenCLProgram(const OpenCLProgram&) = delete;
  OpenCLProgram& operator=(const OpenCLProgram&) = delete;

  // Builds the kernel once per command queue, sets (width, height, scalars..., input,
  // output) and enqueues one 2-D range over the image. Returns 0 (CL_SUCCESS) when
  // the kernel was enqueued, otherwise the failing OpenCL code.
  int run(void* commandQueue, int width, int height, const KernelScalar* scalars, std::size_t count,
          const void* input, void* output);

 private:
  void report(const char* step, int code) const;
  void* buildKernel(void* queue, void* device);

  const char* _effectName;
  const char* _kernelName;
  const char* _source;
  std::map<void*, void*> deviceIdMap;  // cl_command_queue -> cl_device_id
  std::map<void*, void*> kernelMap;    // cl_command_queue -> cl_kernel (null when building failed)
  Locker locker;
};

}  // namespace kestrane

// Packs one record field into the runner's scalar list: PARAMS(KS_SCALAR).
#define KS_SCALAR(type, name) kestrane::KernelScalar(name),

// The body of an effect's OpenCL runner, whose arguments carry the record's field
// names (PARAMS(KS_ARG)): one program per effect, run with those fields as scalars.
#define KS_OPENCL_RUN(EFFECT_NAME, KERNEL_NAME, SOURCE, PARAMS, queue, width, height, input, output) \
  static kestrane::OpenCLProgram program(EFFECT_NAME, KERNEL_NAME, SOURCE);                        \
  const kestrane::KernelScalar scalars[] = {PARAMS(KS_SCALAR)};                                    \
  return program.run(queue, width, height, scalars, sizeof scalars / sizeof scalars[0], input, output)
