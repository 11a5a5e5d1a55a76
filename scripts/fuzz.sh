#!/usr/bin/env bash
# Short bounded fuzz runs of every effect's libFuzzer target (built by the asan
# preset), several at once:
#   scripts/fuzz.sh [seconds per effect, default 10] [build dir, default build-asan]
# Longer runs by hand, e.g. scripts/fuzz.sh 1800, or one target directly:
#   build-asan/fuzz/fuzz_punch /tmp/punch-corpus fuzz/corpus/punch -len_control=0 -max_len=512
# The seeds in fuzz/corpus/<effect>/ are only read; what a run discovers goes to a
# scratch directory, and a failing input to <build>/fuzz-artifacts/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
build="${2:-$root/build-asan}"
jobs="$(nproc)"

supp="$root/scripts/sanitizers"
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$supp/lsan.supp:print_suppressions=0}"

shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
if ((${#targets[@]} == 0)); then
  echo "fuzz.sh: no fuzz targets in $build/fuzz (configure with the asan preset)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

run_one() {
  local target="$1" name effect seeds
  name="$(basename "$target")"
  effect="${name#fuzz_}"
  mkdir -p "$work/$effect"
  seeds=()
  [ -d "$root/fuzz/corpus/$effect" ] && seeds=("$root/fuzz/corpus/$effect")
  "$target" "$work/$effect" "${seeds[@]}" -max_total_time="$seconds" -len_control=0 -max_len=512 \
    -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts/$effect-" \
    >"$work/$effect.log" 2>&1
}

declare -A pids=()
failed=()
# Reaps the next run to end and reports it.
reap() {
  local pid status=0 effect
  wait -n -p pid || status=$?
  effect="${pids[$pid]}"
  unset "pids[$pid]"
  if ((status == 0)); then
    printf '%-10s %s\n' "$effect" "$(grep -E '^stat::number_of_executed_units' "$work/$effect.log" | awk '{print $2 " inputs"}')"
  else
    failed+=("$effect")
    echo "---- fuzz_$effect failed:" >&2
    tail -n 60 "$work/$effect.log" >&2
  fi
}

echo "Fuzzing each effect for ${seconds}s, ${jobs} at a time"
for target in "${targets[@]}"; do
  while ((${#pids[@]} >= jobs)); do reap; done
  effect="$(basename "$target")"
  effect="${effect#fuzz_}"
  run_one "$target" &
  pids[$!]="$effect"
done
while ((${#pids[@]} > 0)); do reap; done

if ((${#failed[@]})); then
  echo "fuzz.sh: failures in ${failed[*]} (inputs in $artifacts)" >&2
  exit 1
fi
echo "Fuzzing found nothing"
