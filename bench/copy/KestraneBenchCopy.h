// A pass-through bundle on the same skeleton: the benchmark's reference.
#pragma once

#include "Effect.h"
#include "KestraneBenchCopyEngine.h"

// Declares the OpenCL and CUDA runners, whose parameter lists are expanded from BENCH_COPY_PARAMS.
KS_DECLARE_RUNNERS(BENCH_COPY_PARAMS, KestraneBenchCopyParams, RunBenchCopyOpenCLKernel, RunBenchCopyCudaKernel);

struct BenchCopyDef {
  using Params = KestraneBenchCopyParams;
  static constexpr const char* kIdentifier = "com.kestrane.benchcopy";
  static constexpr unsigned kMajor = 1, kMinor = 0;
  static constexpr const char* kLabel = "Kestrane Bench Copy";
  static constexpr const char* kDescription = "Pass-through reference for the benchmark.";
  static const kestrane::Page& page();
  // Always false, so the render is never skipped as an identity and every timed run does the whole
  // pass.
  static bool isIdentity(const kestrane::ParamValues&) { return false; }
  // Ties the CPU transform and the two runners declared above to the same parameter list.
  KS_DEF_BACKENDS(BENCH_COPY_PARAMS, kestrane_bench_copy_transform, RunBenchCopyOpenCLKernel, RunBenchCopyCudaKernel)
};

KS_EFFECT_CLASSES(KestraneBenchCopy, KestraneBenchCopyProcessor, KestraneBenchCopyFactory, BenchCopyDef);
