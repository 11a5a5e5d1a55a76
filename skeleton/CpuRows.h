// The CPU back-end's row entries and the choice between them.
//
// Every bundle carries its engine's row loop compiled for several instruction sets
// (the build generates ks_cpu_rows_<isa> from the engine header); the widest one the
// processor runs is used. The per-pixel transform stays available as the scalar path.
#pragma once

extern "C" {
// Renders x in [x0, x1) of row y (engine coordinates: relative to the output's
// origin); src and dst point at pixel x0, RGBA float.
typedef void (*KsCpuRowsFn)(const void* record, int W, int H, int x0, int x1, int y, const float* src,
                            float* dst);
void ks_cpu_rows_sse2(const void* record, int W, int H, int x0, int x1, int y, const float* src, float* dst);
void ks_cpu_rows_avx2(const void* record, int W, int H, int x0, int x1, int y, const float* src, float* dst);
void ks_cpu_rows_avx512(const void* record, int W, int H, int x0, int x1, int y, const float* src, float* dst);
}

namespace kestrane {

enum class CpuPath { Scalar, SSE2, AVX2, AVX512 };

// Whether this processor (and its operating system) runs the path.
bool cpuRuns(CpuPath path);

// The path CPU renders take: the widest one this processor runs. The environment
// variable KESTRANE_CPU_PATH (scalar, sse2, avx2 or avx512) can ask for a narrower
// one, to compare the paths; a path the processor cannot run is never taken.
CpuPath cpuPath();

// The row entry of a vector path; nullptr for the scalar path.
KsCpuRowsFn cpuRows(CpuPath path);

const char* cpuPathName(CpuPath path);

}  // namespace kestrane
