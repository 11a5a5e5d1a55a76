// Checks khost::OpenCLDevice against a real platform. It covers the shared device, buffer upload
// and download, running a kernel on its queue, a second device with its own queue in the same
// context, and the error for a null queue. Every test that needs hardware skips when shared()
// returns null.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include "kestrane_host/Host.h"

#include <gtest/gtest.h>

using khost::OpenCLDevice;

namespace {
// shared() returns null when no OpenCL device is available, and callers turn that into a skip.
OpenCLDevice* deviceOrSkip() { return OpenCLDevice::shared(); }
}  // namespace

TEST(OpenCLDevice, BufferRoundTrip) {
  OpenCLDevice* dev = deviceOrSkip();
  if (!dev) GTEST_SKIP() << "no OpenCL platform";
  EXPECT_FALSE(dev->deviceName().empty());
  // dst starts at -1, so any element the download leaves unwritten fails the comparison.
  std::vector<float> src(1000), dst(1000, -1.0f);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<float>(i) * 0.5f;
  std::string err;
  void* buf = OpenCLDevice::createBuffer(dev->queue(), src.size() * sizeof(float), &err);
  ASSERT_NE(buf, nullptr) << err;
  ASSERT_TRUE(OpenCLDevice::upload(dev->queue(), buf, src.data(), src.size() * sizeof(float), &err)) << err;
  ASSERT_TRUE(OpenCLDevice::download(dev->queue(), buf, dst.data(), dst.size() * sizeof(float), &err)) << err;
  OpenCLDevice::releaseBuffer(buf);
  EXPECT_EQ(src, dst);
}

TEST(OpenCLDevice, QueueRunsKernels) {
  OpenCLDevice* dev = deviceOrSkip();
  if (!dev) GTEST_SKIP() << "no OpenCL platform";
  const char* code = "__kernel void twice(__global float* p) { size_t i = get_global_id(0); p[i] = p[i] * 2.0f; }";
  cl_int e = CL_SUCCESS;
  auto ctx = static_cast<cl_context>(dev->context());
  auto device = static_cast<cl_device_id>(dev->device());
  cl_program prog = clCreateProgramWithSource(ctx, 1, &code, nullptr, &e);
  ASSERT_EQ(e, CL_SUCCESS);
  ASSERT_EQ(clBuildProgram(prog, 1, &device, "", nullptr, nullptr), CL_SUCCESS);
  cl_kernel k = clCreateKernel(prog, "twice", &e);
  ASSERT_EQ(e, CL_SUCCESS);
  std::vector<float> v = {1, 2, 3, 4};
  std::string err;
  void* buf = OpenCLDevice::createBuffer(dev->queue(), v.size() * sizeof(float), &err);
  ASSERT_TRUE(OpenCLDevice::upload(dev->queue(), buf, v.data(), v.size() * sizeof(float), &err));
  cl_mem m = static_cast<cl_mem>(buf);
  ASSERT_EQ(clSetKernelArg(k, 0, sizeof m, &m), CL_SUCCESS);
  size_t global = v.size();
  ASSERT_EQ(clEnqueueNDRangeKernel(static_cast<cl_command_queue>(dev->queue()), k, 1, nullptr, &global, nullptr, 0,
                                   nullptr, nullptr),
            CL_SUCCESS);
  // The enqueue may return before the kernel runs. finish waits for it, so the download sees the
  // doubled values.
  ASSERT_TRUE(OpenCLDevice::finish(dev->queue(), &err));
  ASSERT_TRUE(OpenCLDevice::download(dev->queue(), buf, v.data(), v.size() * sizeof(float), &err));
  EXPECT_EQ(v, (std::vector<float>{2, 4, 6, 8}));
  OpenCLDevice::releaseBuffer(buf);
  clReleaseKernel(k);
  clReleaseProgram(prog);
}

TEST(OpenCLDevice, SecondQueueSharesTheContext) {
  OpenCLDevice* dev = deviceOrSkip();
  if (!dev) GTEST_SKIP() << "no OpenCL platform";
  // true asks for a new queue of its own; false reuses the shared queue.
  OpenCLDevice own(true);
  ASSERT_TRUE(own.valid());
  EXPECT_NE(own.queue(), dev->queue());
  EXPECT_EQ(own.context(), dev->context());
  OpenCLDevice same(false);
  EXPECT_EQ(same.queue(), dev->queue());
  // A buffer made through one queue is usable on the other.
  float x = 42.0f, y = 0.0f;
  std::string err;
  void* buf = OpenCLDevice::createBuffer(own.queue(), sizeof x, &err);
  ASSERT_TRUE(OpenCLDevice::upload(own.queue(), buf, &x, sizeof x, &err));
  // Uploading through one queue and downloading through the other works because both queues belong
  // to the same context.
  ASSERT_TRUE(OpenCLDevice::download(dev->queue(), buf, &y, sizeof y, &err));
  EXPECT_EQ(y, 42.0f);
  OpenCLDevice::releaseBuffer(buf);
}

TEST(OpenCLDevice, ErrorsInsteadOfCrashesWithoutAQueue) {
  std::string err;
  // With no queue there is no context to create the buffer in, so the call returns null and fills
  // err instead.
  EXPECT_EQ(OpenCLDevice::createBuffer(nullptr, 16, &err), nullptr);
  EXPECT_FALSE(err.empty());
}
