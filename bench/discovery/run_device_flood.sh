#!/usr/bin/env bash
# A flood of announced devices against the real program with its send tab open (see
# device_flood_bench.cpp): builds the benchmark and the program in BUILD_DIR (default build-rel), then
# runs it inside a loopback-only network namespace, where it makes the namespaces of the programs.
#
#   bench/discovery/run_device_flood.sh [--devices N] [--rate N] [--alias-bytes N]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --build "${BUILD_DIR:-build-rel}" --target device_flood_bench -j "${JOBS:-2}" >/dev/null
exec ./scripts/in-loopback-netns.sh "${BUILD_DIR:-build-rel}/bench/discovery/device_flood_bench" "$@"
