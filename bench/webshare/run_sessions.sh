#!/usr/bin/env bash
# The web share's memory under many browser sessions (see web_share_sessions_bench.cpp): builds the
# benchmark and the program in BUILD_DIR (default build), then runs it in a loopback-only network
# namespace.
#
#   bench/webshare/run_sessions.sh [sessions, default 300] [longest wait for their end in s, default 300]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --build "${BUILD_DIR:-build}" --target kestrow_bench_webshare_sessions -j "${JOBS:-3}" >/dev/null
exec ./scripts/in-loopback-netns.sh "${BUILD_DIR:-build}/bench/webshare/kestrow_bench_webshare_sessions" "$@"
