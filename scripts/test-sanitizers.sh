#!/usr/bin/env bash
# Builds the core and its tests with AddressSanitizer and UndefinedBehaviorSanitizer (with the fuzz
# targets, over the same instrumented core: scripts/build-sanitized.sh) and runs the tests in a
# loopback-only network namespace.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
./scripts/build-sanitized.sh
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One test a core: the heaviest instrumented tests (a flood of 30 MB of malformed datagrams) need the
# core to themselves to stay well inside their limits.
./scripts/in-loopback-netns.sh ctest --test-dir "${SANITIZE_BUILD_DIR:-build-sanitize}" --output-on-failure \
  -j "$(nproc)" "$@"
