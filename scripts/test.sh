#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest inside a network namespace with
# only loopback up. Then runs the tests of the core layers that read outside input under the address
# and undefined-behaviour sanitizers (skip with KESTROW_SKIP_SANITIZERS=1, which runs them in the
# first pass instead), and runs every fuzz target over its seed corpus and for ten seconds more (skip
# with KESTROW_SKIP_FUZZ=1).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
# Before the loopback-only namespace: the browser test's playwright-core comes from npm.
./tests/browser/install.sh
# The check build (clang, -O0, line tables, every target with the benchmarks) in a folder of its own,
# so that it and the program scripts/run.sh builds in build/ do not rebuild each other.
export KESTROW_CHECK=1 BUILD_DIR=${BUILD_DIR:-build-check}
# The tests that the sanitizer pass runs are left to it (they are built and run once, instrumented),
# unless that pass is skipped.
follows=ON
if [ "${KESTROW_SKIP_SANITIZERS:-0}" = 1 ]; then follows=OFF; fi
./scripts/build.sh -DKESTROW_SANITIZER_PASS_FOLLOWS=$follows

export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
# Two tests a core: about half of a test's time goes to waiting on its peers, timers and sockets (at
# one a core the two cores of a CI machine stood half idle).
jobs=$(($(nproc) * 2))
./scripts/in-loopback-netns.sh ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$jobs" "$@"

if [ "${KESTROW_SKIP_SANITIZERS:-0}" != 1 ]; then
  ./scripts/test-sanitizers.sh
fi

if [ "${KESTROW_SKIP_FUZZ:-0}" != 1 ]; then
  ./scripts/fuzz.sh 10
fi
