#!/usr/bin/env bash
# Builds the core and its tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them in
# a loopback-only network namespace.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
# clang: it builds the instrumented code in a fraction of g++'s time (the fuzz targets use it too).
# Only the sanitized test programs and what they link (kestrow_sanitized_tests).
CC=clang-14 CXX=clang++-14 BUILD_DIR=build-sanitize BUILD_TYPE=Debug BUILD_TARGET=kestrow_sanitized_tests \
  ./scripts/build.sh -DKESTROW_SANITIZE=ON -DKESTROW_BUILD_UI=OFF -DKESTROW_BUILD_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
./scripts/in-loopback-netns.sh ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)" "$@"
