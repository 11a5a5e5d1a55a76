/*
 * Chooses the row loop for CPU renders. It checks which instruction-set paths the processor
 * supports, caches the widest one, lets an environment variable narrow that choice, and maps the
 * chosen path to its row function.
 */
#include "CpuRows.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace kestrane {

bool cpuRuns(CpuPath path) {
  switch (path) {
    case CpuPath::Scalar:
    case CpuPath::SSE2:
      return true;  // every x86-64 processor
    case CpuPath::AVX2:
      return __builtin_cpu_supports("avx2");
    case CpuPath::AVX512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
  }
  return false;
}

const char* cpuPathName(CpuPath path) {
  switch (path) {
    case CpuPath::Scalar:
      return "scalar";
    case CpuPath::SSE2:
      return "sse2";
    case CpuPath::AVX2:
      return "avx2";
    case CpuPath::AVX512:
      return "avx512";
  }
  return "?";
}

namespace {
CpuPath widest() {
  __builtin_cpu_init();
  if (cpuRuns(CpuPath::AVX512)) return CpuPath::AVX512;
  if (cpuRuns(CpuPath::AVX2)) return CpuPath::AVX2;
  // SSE2 is the floor: widest never returns Scalar, so only the environment variable can select
  // it.
  return CpuPath::SSE2;
}
}  // namespace

CpuPath cpuPath() {
  // The processor is probed once per process, but the variable is read again on every call.
  static const CpuPath best = widest();
  const char* asked = std::getenv("KESTRANE_CPU_PATH");
  if (!asked || !*asked) return best;
  for (CpuPath p : {CpuPath::Scalar, CpuPath::SSE2, CpuPath::AVX2, CpuPath::AVX512})
    if (std::strcmp(asked, cpuPathName(p)) == 0) return static_cast<int>(p) <= static_cast<int>(best) ? p : best;
  return best;
}

KsCpuRowsFn cpuRows(CpuPath path) {
  switch (path) {
    case CpuPath::Scalar:
      // A null result makes the processor call the per-pixel transform instead.
      return nullptr;
    case CpuPath::SSE2:
      return &ks_cpu_rows_sse2;
    case CpuPath::AVX2:
      return &ks_cpu_rows_avx2;
    case CpuPath::AVX512:
      return &ks_cpu_rows_avx512;
  }
  return nullptr;
}

}  // namespace kestrane
