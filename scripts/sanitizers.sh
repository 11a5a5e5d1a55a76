#!/usr/bin/env bash
# The sanitizer half of CI (scripts/test.sh runs it after the plain build):
#   1. the asan preset (clang, AddressSanitizer + UndefinedBehaviorSanitizer, CPU and
#      OpenCL): build, then the test suite but for the full-chart comparisons;
#   2. short fuzz runs of every effect's target from that build (scripts/fuzz.sh);
#   3. the tsan preset (ThreadSanitizer): build, then the concurrency tests (every
#      test whose name holds "Concurrent").
# Any report fails the run. Seconds of fuzzing per effect: KESTRANE_FUZZ_SECONDS (10).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"
supp="$root/scripts/sanitizers"

step() { printf '\n==== %s (at %ds)\n' "$*" "$SECONDS"; }

# Leak reports are suppressed only for the OpenCL run-time (see lsan.supp).
# intercept_tls_get_addr=0: this clang's leak checker misreads the dynamic TLS of
# the libraries PoCL loads on this glibc and crashes at exit; without tracking it,
# the checker can only report more, never less.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"

step "AddressSanitizer + UndefinedBehaviorSanitizer: build"
cmake --preset asan
cmake --build build-asan -j"$jobs"
step "AddressSanitizer + UndefinedBehaviorSanitizer: every test but the full-chart comparisons"
# The tests that only compare the numbers of whole charts between back-ends and CPU
# paths run in the plain suite; here they would repeat, many times slower, code that
# the reliability table and the fuzzers already drive under the sanitizers.
ctest --test-dir build-asan --output-on-failure -j"$jobs" --no-tests=error \
  -E 'AgreeOnTheChart|VectorPathsAgree|EveryCpuPath'

step "Fuzzing"
scripts/fuzz.sh "${KESTRANE_FUZZ_SECONDS:-10}" "$root/build-asan"

step "ThreadSanitizer: build"
cmake --preset tsan
# Only what the concurrency tests run: the bundles and the executables holding them.
concurrent_targets=$(grep -rlE 'TEST(_P)?\([A-Za-z]*Concurrent|, *Concurrent' tests --include='*_test.cpp' |
  xargs -n1 dirname | xargs -n1 basename | sort -u | sed 's/$/_tests/')
cmake --build build-tsan -j"$jobs" --target $concurrent_targets
step "ThreadSanitizer: the concurrency tests"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" --no-tests=error -R Concurrent
step "Sanitizers done"
