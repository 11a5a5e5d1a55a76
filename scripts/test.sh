#!/usr/bin/env bash
# Builds everything and runs every test: the main suite (CPU, OpenCL on PoCL, the
# emulated CUDA kernels), then the suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the concurrency tests under ThreadSanitizer and short
# fuzz runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

if [ -x scripts/sanitizers.sh ]; then
  scripts/sanitizers.sh
fi
