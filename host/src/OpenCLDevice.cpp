// OpenCL device, queue and buffer helpers for OpenCL renders.
#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>

#include "kestrane_host/Host.h"

#include <mutex>
#include <vector>

namespace khost {

namespace {
// Builds a message naming the failed call and its numeric OpenCL error code.
std::string clError(const char* what, cl_int e) { return std::string(what) + " failed (OpenCL error " + std::to_string(e) + ")"; }

// Queries the size first, then the text, returning "" on any failure. The reported size includes
// the terminating NUL, which is trimmed off.
std::string infoString(cl_device_id d, cl_device_info what) {
  size_t n = 0;
  if (clGetDeviceInfo(d, what, 0, nullptr, &n) != CL_SUCCESS || n == 0) return "";
  std::string s(n, '\0');
  if (clGetDeviceInfo(d, what, n, s.data(), nullptr) != CL_SUCCESS) return "";
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}
}  // namespace

// Built on the first call, with C++ static-initialisation thread safety. If no platform or device
// is found, or context or queue creation fails, the result is nullptr for the rest of the process,
// because the lambda never runs again.
OpenCLDevice* OpenCLDevice::shared() {
  // Made once and never destroyed: OpenCL run-times do not like being torn down at exit.
  static OpenCLDevice* dev = [] () -> OpenCLDevice* {
    cl_uint np = 0;
    if (clGetPlatformIDs(0, nullptr, &np) != CL_SUCCESS || np == 0) return nullptr;
    std::vector<cl_platform_id> plats(np);
    if (clGetPlatformIDs(np, plats.data(), nullptr) != CL_SUCCESS) return nullptr;
    cl_platform_id plat = nullptr;
    cl_device_id device = nullptr;
    // The first pass takes the first platform that has a CPU device. Only if none does does the
    // second pass take the first platform with any device. Either way, one device is used.
    for (cl_device_type type : {static_cast<cl_device_type>(CL_DEVICE_TYPE_CPU), static_cast<cl_device_type>(CL_DEVICE_TYPE_ALL)}) {
      for (cl_platform_id p : plats) {
        cl_device_id d = nullptr;
        cl_uint nd = 0;
        if (clGetDeviceIDs(p, type, 1, &d, &nd) == CL_SUCCESS && nd > 0) {
          plat = p;
          device = d;
          break;
        }
      }
      if (device) break;
    }
    if (!device) return nullptr;
    cl_int e = CL_SUCCESS;
    // Context properties are key/value pairs ending with 0.
    const cl_context_properties props[] = {CL_CONTEXT_PLATFORM, reinterpret_cast<cl_context_properties>(plat), 0};
    cl_context ctx = clCreateContext(props, 1, &device, nullptr, nullptr, &e);
    if (!ctx || e != CL_SUCCESS) return nullptr;
    cl_command_queue q = clCreateCommandQueue(ctx, device, 0, &e);
    // The context is released here so a failed queue does not leak it.
    if (!q || e != CL_SUCCESS) {
      clReleaseContext(ctx);
      return nullptr;
    }
    auto* o = new OpenCLDevice();
    o->platform_ = plat;
    o->device_ = device;
    o->context_ = ctx;
    o->queue_ = q;
    return o;
  }();
  return dev;
}

// Shares the process-wide context with its own extra reference. With ownQueue a fresh queue is
// created; otherwise the shared queue is reused with an added reference. If there is no shared
// device, the constructor returns without setting any handle.
OpenCLDevice::OpenCLDevice(bool ownQueue) {
  OpenCLDevice* s = shared();
  if (!s) return;
  platform_ = s->platform_;
  device_ = s->device_;
  context_ = s->context_;
  clRetainContext(static_cast<cl_context>(context_));
  if (ownQueue) {
    cl_int e = CL_SUCCESS;
    cl_command_queue q = clCreateCommandQueue(static_cast<cl_context>(context_), static_cast<cl_device_id>(device_), 0, &e);
    // If queue creation fails, queue_ stays null while the retained context is still released by
    // the destructor.
    queue_ = e == CL_SUCCESS ? q : nullptr;
  } else {
    queue_ = s->queue_;
    clRetainCommandQueue(static_cast<cl_command_queue>(queue_));
  }
}

// Releases only the references this object took. The object returned by shared() is never
// destroyed, so its handles stay valid.
OpenCLDevice::~OpenCLDevice() {
  if (queue_) clReleaseCommandQueue(static_cast<cl_command_queue>(queue_));
  if (context_) clReleaseContext(static_cast<cl_context>(context_));
}

std::string OpenCLDevice::deviceName() const {
  return device_ ? infoString(static_cast<cl_device_id>(device_), CL_DEVICE_NAME) : "";
}

// Uses the same size-then-text query as infoString, but for the platform.
std::string OpenCLDevice::platformName() const {
  if (!platform_) return "";
  size_t n = 0;
  auto p = static_cast<cl_platform_id>(platform_);
  if (clGetPlatformInfo(p, CL_PLATFORM_NAME, 0, nullptr, &n) != CL_SUCCESS || n == 0) return "";
  std::string s(n, '\0');
  if (clGetPlatformInfo(p, CL_PLATFORM_NAME, n, s.data(), nullptr) != CL_SUCCESS) return "";
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

// The buffer is created in the queue's own context. It therefore works with whichever device
// object made that queue, and the caller must free it with releaseBuffer.
void* OpenCLDevice::createBuffer(void* queue, size_t bytes, std::string* err) {
  if (!queue) {
    if (err) *err = "no OpenCL queue";
    return nullptr;
  }
  cl_context ctx = nullptr;
  cl_int e = clGetCommandQueueInfo(static_cast<cl_command_queue>(queue), CL_QUEUE_CONTEXT, sizeof ctx, &ctx, nullptr);
  if (e != CL_SUCCESS) {
    if (err) *err = clError("clGetCommandQueueInfo", e);
    return nullptr;
  }
  // OpenCL refuses zero-sized buffers; an empty image still gets a valid handle.
  cl_mem m = clCreateBuffer(ctx, CL_MEM_READ_WRITE, bytes ? bytes : 16, nullptr, &e);
  if (e != CL_SUCCESS || !m) {
    if (err) *err = clError("clCreateBuffer", e);
    return nullptr;
  }
  return m;
}

// The write is blocking, so src may be reused as soon as this returns. Zero bytes succeeds without
// enqueuing anything.
bool OpenCLDevice::upload(void* queue, void* buffer, const void* src, size_t bytes, std::string* err) {
  if (bytes == 0) return true;
  cl_int e = clEnqueueWriteBuffer(static_cast<cl_command_queue>(queue), static_cast<cl_mem>(buffer), CL_TRUE, 0,
                                  bytes, src, 0, nullptr, nullptr);
  if (e != CL_SUCCESS && err) *err = clError("clEnqueueWriteBuffer", e);
  return e == CL_SUCCESS;
}

// The read is blocking, so dst holds the data when this returns true.
bool OpenCLDevice::download(void* queue, void* buffer, void* dst, size_t bytes, std::string* err) {
  if (bytes == 0) return true;
  cl_int e = clEnqueueReadBuffer(static_cast<cl_command_queue>(queue), static_cast<cl_mem>(buffer), CL_TRUE, 0,
                                 bytes, dst, 0, nullptr, nullptr);
  if (e != CL_SUCCESS && err) *err = clError("clEnqueueReadBuffer", e);
  return e == CL_SUCCESS;
}

// Waits until every command queued so far on queue has completed.
bool OpenCLDevice::finish(void* queue, std::string* err) {
  cl_int e = clFinish(static_cast<cl_command_queue>(queue));
  if (e != CL_SUCCESS && err) *err = clError("clFinish", e);
  return e == CL_SUCCESS;
}

// A null buffer is ignored.
void OpenCLDevice::releaseBuffer(void* buffer) {
  if (buffer) clReleaseMemObject(static_cast<cl_mem>(buffer));
}

}  // namespace khost
