#!/usr/bin/env bash
# Texts from many devices while the chat tab is shown (see chat_tab_flood_bench.cpp): builds the
# benchmark and the program in BUILD_DIR (default build-rel), then runs it inside a loopback-only
# network namespace, where the program and the devices share loopback.
#
#   bench/chat/run_chat_tab_flood.sh [--addresses N] [--texts N] [--seconds N]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --build "${BUILD_DIR:-build-rel}" --target chat_tab_flood_bench -j "${JOBS:-2}" >/dev/null
exec ./scripts/in-loopback-netns.sh "${BUILD_DIR:-build-rel}/bench/chat/chat_tab_flood_bench" "$@"
