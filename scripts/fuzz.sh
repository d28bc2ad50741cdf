#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (into build-fuzz, or FUZZ_BUILD_DIR) and runs each over its seed corpus and then for the given
# number of seconds on a copy of that corpus. Fails on the first finding; the input that broke a
# target is kept in <build dir>/fuzz-run/<target>/findings/.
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
build=${FUZZ_BUILD_DIR:-build-fuzz}
CC=clang-14 CXX=clang++-14 BUILD_DIR="$build" BUILD_TYPE=RelWithDebInfo ./scripts/build.sh \
  -DKESTROW_BUILD_FUZZERS=ON -DKESTROW_CHECK_BUILD=OFF

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in "${targets[@]}"; do
  run="$build/fuzz-run/$target"
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/findings"
  cp tests/fuzz/corpus/"$target"/* "$run/corpus/"
  if ! "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$run/findings/" "$run/corpus" >"$run/log" 2>&1; then
    tail -n 60 "$run/log"
    echo "fuzz: $target broke; the input is in $run/findings/" >&2
    exit 1
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log")
  echo "fuzz: $target: ${execs:-?} runs in ${seconds} s, no finding"
done
