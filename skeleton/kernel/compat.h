/* Compatibility layer for the colour engines.
 *
 * Every engine and HUD is written once in a small portable C subset and compiled
 * three ways: as C++ for the CPU, as CUDA for NVIDIA GPUs and, embedded as text at
 * build time, as OpenCL C. This header maps the few things that differ.
 *
 *   KS_FUNC        qualifier of an engine function
 *   KS_GLOBAL      address space of the host's image buffers in a kernel
 *   ks_min/ks_max  NaN-safe minimum and maximum (fminf/fmaxf semantics: a NaN
 *                  argument loses), identical on every back-end
 *   ks_clamp       ks_min(ks_max(v, lo), hi): a NaN input gives lo
 *   ks_pow/ks_exp/ks_exp2/ks_log2/ks_tanh/...  the math library's float functions
 *
 * No fused multiply-add anywhere: the CPU build uses -ffp-contract=off, CUDA
 * --fmad=false, and OpenCL the FP_CONTRACT pragma below. Every float literal
 * carries the f suffix so no expression is silently evaluated in double.
 */
#ifndef KESTRANE_KERNEL_COMPAT_H
#define KESTRANE_KERNEL_COMPAT_H

#if defined(__OPENCL_VERSION__)
#pragma OPENCL FP_CONTRACT OFF
#define KS_FUNC static inline
#define KS_GLOBAL __global
#define ks_min(a, b) fmin((float)(a), (float)(b))
#define ks_max(a, b) fmax((float)(a), (float)(b))
#define ks_pow(a, b) pow((float)(a), (float)(b))
#define ks_exp(a) exp((float)(a))
#define ks_log(a) log((float)(a))
#define ks_exp2(a) exp2((float)(a))
#define ks_log2(a) log2((float)(a))
#define ks_tanh(a) tanh((float)(a))
#define ks_sqrt(a) sqrt((float)(a))
#define ks_fabs(a) fabs((float)(a))
#define ks_floor(a) floor((float)(a))
#define ks_fmod(a, b) fmod((float)(a), (float)(b))
#define ks_atan2(a, b) atan2((float)(a), (float)(b))
#define ks_cos(a) cos((float)(a))
#define ks_sin(a) sin((float)(a))
#define ks_isfinite(a) isfinite((float)(a))
#elif defined(__CUDACC__)
#define KS_FUNC static __device__ __forceinline__
#define KS_GLOBAL
#else
#include <math.h>
#include <stdint.h>
#include <string.h>
/* Forced inline: the CPU row loops vectorise only what is inlined into them. */
#define KS_FUNC static inline __attribute__((always_inline))
#define KS_GLOBAL
#endif

#if defined(__CUDACC__) || defined(KS_EMULATE_CUDA)
#define ks_min(a, b) fminf((float)(a), (float)(b))
#define ks_max(a, b) fmaxf((float)(a), (float)(b))
#elif !defined(__OPENCL_VERSION__)
/* fminf/fmaxf written as a bitwise select. The library calls do not vectorise on
 * x86, and a branch would leave the compiler control flow it cannot always turn
 * into vector selects; this straight-line form does both, with the same answer:
 * a NaN argument loses, two NaNs give NaN. */
KS_FUNC float ks_select_bits(int take_a, float a, float b) {
  uint32_t ia, ib;
  memcpy(&ia, &a, sizeof ia);
  memcpy(&ib, &b, sizeof ib);
  const uint32_t m = 0u - (uint32_t)take_a;
  const uint32_t r = (ia & m) | (ib & ~m);
  float f;
  memcpy(&f, &r, sizeof f);
  return f;
}
KS_FUNC float ks_fminf(float a, float b) { return ks_select_bits((a < b) | (b != b), a, b); }
KS_FUNC float ks_fmaxf(float a, float b) { return ks_select_bits((a > b) | (b != b), a, b); }
#define ks_min(a, b) ks_fminf((float)(a), (float)(b))
#define ks_max(a, b) ks_fmaxf((float)(a), (float)(b))
#endif

#if !defined(__OPENCL_VERSION__)
#define ks_pow(a, b) powf((float)(a), (float)(b))
#define ks_exp(a) expf((float)(a))
#define ks_log(a) logf((float)(a))
#define ks_exp2(a) exp2f((float)(a))
#define ks_log2(a) log2f((float)(a))
#define ks_tanh(a) tanhf((float)(a))
#define ks_sqrt(a) sqrtf((float)(a))
#define ks_fabs(a) fabsf((float)(a))
#define ks_floor(a) floorf((float)(a))
#define ks_fmod(a, b) fmodf((float)(a), (float)(b))
#define ks_atan2(a, b) atan2f((float)(a), (float)(b))
#define ks_cos(a) cosf((float)(a))
#define ks_sin(a) sinf((float)(a))
#define ks_isfinite(a) isfinite((float)(a))
#endif

/* The CPU row loops (compiled once per instruction set, KS_CPU_ISA) call the C
 * library's vector variants of its float functions (glibc's libmvec): the same
 * functions, declared here as having them. */
#if defined(KS_CPU_ISA) && !defined(__OPENCL_VERSION__) && !defined(__CUDACC__) && !defined(KS_EMULATE_CUDA)
#ifdef __cplusplus
extern "C" {
#define KS_NOTHROW noexcept(true)
#else
#define KS_NOTHROW
#endif
#pragma omp declare simd notinbranch
float powf(float, float) KS_NOTHROW;
#pragma omp declare simd notinbranch
float expf(float) KS_NOTHROW;
#pragma omp declare simd notinbranch
float logf(float) KS_NOTHROW;
#pragma omp declare simd notinbranch
float exp2f(float) KS_NOTHROW;
#pragma omp declare simd notinbranch
float log2f(float) KS_NOTHROW;
#pragma omp declare simd notinbranch
float tanhf(float) KS_NOTHROW;
#pragma omp declare simd notinbranch
float atan2f(float, float) KS_NOTHROW;
#pragma omp declare simd notinbranch
float sinf(float) KS_NOTHROW;
#pragma omp declare simd notinbranch
float cosf(float) KS_NOTHROW;
#ifdef __cplusplus
}
#endif
#endif

#define ks_clamp(v, lo, hi) ks_min(ks_max((v), (lo)), (hi))

/* Float to int for geometry computed from parameters: truncates as a cast does,
 * but NaN gives 0 and the result is held within +-2^24. A NaN or huge parameter
 * (an old project, a careless host) must not reach the undefined conversion, nor
 * overflow the sums of a few such values. */
KS_FUNC int ks_to_int(float v) {
  if (!(v == v)) return 0;
  if (v > 16777216.0f) return 16777216;
  if (v < -16777216.0f) return -16777216;
  return (int)v;
}

/* Record fields and kernel arguments come from one list per effect:
 *   #define PUNCH_PARAMS(X) X(int, engine) X(float, punch) ...
 * KS_FIELD declares a record field, KS_ARG a kernel argument, KS_COPY packs a
 * kernel argument into the kernel's local record. */
#define KS_FIELD(type, name) type name;
#define KS_ARG(type, name) , type name
#define KS_COPY(type, name) p.name = name;

#endif
