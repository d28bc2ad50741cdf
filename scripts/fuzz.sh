#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz in the sanitizer build (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer: scripts/build-sanitized.sh) and runs each over its seed corpus and then
# for the given number of seconds on a copy of that corpus, several targets at once. Fails on any finding; the
# input that broke a target is kept in <build dir>/fuzz-run/<target>/findings/.
#
#   scripts/fuzz.sh [seconds-per-target] [target...]     (default: 60 s, every target)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

./scripts/install-deps.sh
build=${SANITIZE_BUILD_DIR:-build-sanitize}
BUILD_TARGET=kestrow_fuzz_targets ./scripts/build-sanitized.sh

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: the seed corpus, then the given seconds on a copy of it; its verdict in $run/result.
fuzz_one() {
  local target=$1 run="$build/fuzz-run/$1"
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/findings"
  cp tests/fuzz/corpus/"$target"/* "$run/corpus/"
  if ! "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$run/findings/" "$run/corpus" >"$run/log" 2>&1; then
    echo broke >"$run/result"
    return 1
  fi
  local execs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log")
  echo "fuzz: $target: ${execs:-?} runs in ${seconds} s, no finding" >"$run/result"
}

# The targets run side by side, one a core and at most four at once (each may take 2 GiB).
parallel=$(nproc)
[ "$parallel" -gt 4 ] && parallel=4
running=()
for target in "${targets[@]}"; do
  if [ ${#running[@]} -ge "$parallel" ]; then
    wait "${running[0]}" || true
    running=("${running[@]:1}")
  fi
  fuzz_one "$target" &
  running+=($!)
done
wait || true

status=0
for target in "${targets[@]}"; do
  run="$build/fuzz-run/$target"
  if [ "$(cat "$run/result" 2>/dev/null)" = broke ] || [ ! -f "$run/result" ]; then
    tail -n 60 "$run/log"
    echo "fuzz: $target broke; the input is in $run/findings/" >&2
    status=1
  else
    cat "$run/result"
  fi
done
exit "$status"
