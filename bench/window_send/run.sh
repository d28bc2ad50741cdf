#!/usr/bin/env bash
# Many small files sent through the window (see window_send_bench.cpp): builds the benchmark, the
# program and transfer_bench in BUILD_DIR (default build), then runs it inside a loopback-only
# network namespace, where it makes the two namespaces of the programs itself.
#
#   bench/window_send/run.sh [--files N] [--rounds N] [--https] [--no-engine]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --build "${BUILD_DIR:-build}" --target window_send_bench -j "${JOBS:-2}" >/dev/null
exec ./scripts/in-loopback-netns.sh "${BUILD_DIR:-build}/bench/window_send/window_send_bench" "$@"
