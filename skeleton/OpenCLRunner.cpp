/*
 * Builds and runs one OpenCL kernel per command queue for an effect. run holds the program's
 * mutex, finds the queue's device (asking the queue and caching it when not yet known), then finds
 * or builds the queue's kernel through buildKernel. It sets the arguments in a fixed order (width,
 * height, each scalar, input, output) and enqueues one 2-D range. Each failure is printed by
 * report and returned as an OpenCL code.
 */
#include "OpenCLRunner.h"

#include <CL/cl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kestrane {


void OpenCLProgram::report(const char* step, int code) const {
  std::fprintf(stderr, "OpenCL %s: %s [%d]\n", _effectName, step, code);
}

void* OpenCLProgram::buildKernel(void* queueHandle, void* deviceHandle) {
  cl_command_queue queue = static_cast<cl_command_queue>(queueHandle);
  cl_device_id device = static_cast<cl_device_id>(deviceHandle);

  cl_context context = nullptr;
  // The context comes from the queue, so the program is built in the same context the kernel will
  // be enqueued in.
  cl_int err = clGetCommandQueueInfo(queue, CL_QUEUE_CONTEXT, sizeof context, &context, nullptr);
  if (err != CL_SUCCESS || !context) {
    report("Unable to get the context", err);
    return nullptr;
  }

  const char* text = _source;
  err = CL_SUCCESS;
  cl_program program = clCreateProgramWithSource(context, 1, &text, nullptr, &err);
  if (err != CL_SUCCESS || !program) {
    report("Unable to create program", err);
    return nullptr;
  }

  err = clBuildProgram(program, 0, nullptr, nullptr, nullptr, nullptr);
  if (err != CL_SUCCESS) {
    size_t logSize = 0;
    // The log size is asked for first; a size of 1 or less holds no text beyond the terminator, so
    // nothing is printed.
    if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &logSize) == CL_SUCCESS &&
        logSize > 1) {
      // One extra zero byte keeps the printed log terminated whatever the driver writes.
      std::vector<char> log(logSize + 1, '\0');
      if (clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, logSize, log.data(), nullptr) == CL_SUCCESS)
        std::fprintf(stderr, "OpenCL %s build log:\n%s\n", _effectName, log.data());
    }
    report("Unable to build program", err);
    return nullptr;
  }

  err = CL_SUCCESS;
  cl_kernel kernel = clCreateKernel(program, _kernelName, &err);
  if (err != CL_SUCCESS || !kernel) {
    report("Unable to create kernel", err);
    return nullptr;
  }
  return kernel;
}

int OpenCLProgram::run(void* commandQueue, int width, int height, const KernelScalar* scalars,
                       std::size_t count, const void* input, void* output) {
  if (!commandQueue || !input || !output) return CL_INVALID_VALUE;
  cl_command_queue queue = static_cast<cl_command_queue>(commandQueue);
  // The lock covers both maps and the kernel's argument slots, which must not change between
  // setting them and enqueueing.
  Locker::Guard guard(locker);

  // Device of this queue; a failed look-up is tried again on the next render.
  cl_device_id device = nullptr;
  auto dev = deviceIdMap.find(commandQueue);
  if (dev != deviceIdMap.end()) {
    device = static_cast<cl_device_id>(dev->second);
  } else {
    const cl_int err = clGetCommandQueueInfo(queue, CL_QUEUE_DEVICE, sizeof device, &device, nullptr);
    if (err != CL_SUCCESS || !device) {
      report("Unable to get the device", err);
      return err != CL_SUCCESS ? err : CL_INVALID_DEVICE;
    }
    deviceIdMap[commandQueue] = device;
  }

  // Kernel of this queue, built once; a failed build is kept as null and not retried.
  auto cached = kernelMap.find(commandQueue);
  // A null result from a failed build is stored too, so later runs return CL_INVALID_KERNEL
  // without building again.
  if (cached == kernelMap.end()) cached = kernelMap.emplace(commandQueue, buildKernel(queue, device)).first;
  cl_kernel kernel = static_cast<cl_kernel>(cached->second);

  cl_int argErr = CL_SUCCESS;
  if (!kernel) {
    argErr = CL_INVALID_KERNEL;
  } else {
    cl_uint index = 0;
    // The codes are OR-ed together, so argErr is nonzero when any of these calls failed.
    argErr |= clSetKernelArg(kernel, index++, sizeof(int), &width);
    argErr |= clSetKernelArg(kernel, index++, sizeof(int), &height);
    // Each scalar is passed as four bytes, whichever union member it holds.
    for (std::size_t i = 0; i < count; ++i) argErr |= clSetKernelArg(kernel, index++, 4, &scalars[i]);
    cl_mem in = static_cast<cl_mem>(const_cast<void*>(input));
    cl_mem out = static_cast<cl_mem>(output);
    argErr |= clSetKernelArg(kernel, index++, sizeof(cl_mem), &in);
    argErr |= clSetKernelArg(kernel, index++, sizeof(cl_mem), &out);
  }
  if (argErr != CL_SUCCESS) {
    report("Unable to set kernel arguments", argErr);
    return argErr;
  }

  // One work-group row as wide as the kernel allows, the range rounded up to it.
  size_t local[2] = {0, 1};
  size_t global[2] = {static_cast<size_t>(width), static_cast<size_t>(height)};
  // local[1] stays 1, so a work-group is one row. For example, width 1000 with a group size of 256
  // gives a global width of 1024.
  const bool haveLocal = clGetKernelWorkGroupInfo(kernel, device, CL_KERNEL_WORK_GROUP_SIZE, sizeof local[0],
                                                  &local[0], nullptr) == CL_SUCCESS &&
                         local[0] > 0;
  if (haveLocal) global[0] = roundUpToWorkGroup(global[0], local[0]);
  // When the size query fails, a null local size leaves the group size to the implementation.
  return clEnqueueNDRangeKernel(queue, kernel, 2, nullptr, global, haveLocal ? local : nullptr, 0, nullptr,
                                nullptr);
}

}  // namespace kestrane
