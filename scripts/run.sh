#!/usr/bin/env bash
# Installs what is missing, builds and starts Kestrow. Arguments go to Kestrow ("-v", "--hidden", files).
#   --isolated   start it in a network namespace with only loopback up, so that discovery (multicast
#                announcements, probes of the local /24) can never reach a real network.
#   --maker-standin  start the stand-in of the maker's services (tools/maker-standin) on 127.0.0.1 and
#                point Kestrow at it (scripts/with-maker-standin.sh): the start configuration with its
#                update notice, the feature switch, the log-ins and the analytics batches are answered
#                here, and every request is printed. With --isolated both run in the same namespace.
#   --build-only builds what it would start and stops there.
# It builds only what it starts (the program, its libraries and its code reading module; the stand-in
# when asked), with clang-14 in build/ (BUILD_DIR), not the tests or the benchmarks. Without a display it
# runs offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."

isolated=0
standin=0
build_only=0
args=()
for a in "$@"; do
  case "$a" in
    --isolated) isolated=1 ;;
    --maker-standin) standin=1 ;;
    --build-only) build_only=1 ;;
    *) args+=("$a") ;;
  esac
done

./scripts/install-deps.sh
targets=kestrow
if [ "$standin" = 1 ]; then targets+=" kestrow-maker-standin"; fi
# The program a person runs, also where CI is set, unless the check build of the tests is asked for by
# name (KESTROW_CHECK=1: CI starts the program the tests ran, which it has built once).
KESTROW_CHECK=${KESTROW_CHECK:-0} BUILD_TARGET=$targets ./scripts/build.sh
if [ "$build_only" = 1 ]; then exit 0; fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  export QT_QUICK_BACKEND=${QT_QUICK_BACKEND:-software}
fi

binary=("$PWD/${BUILD_DIR:-build}/host/kestrow")
if [ "$standin" = 1 ]; then binary=("$PWD/scripts/with-maker-standin.sh" "${binary[@]}"); fi
if [ "$isolated" = 1 ]; then
  exec "$PWD/scripts/in-loopback-netns.sh" "${binary[@]}" "${args[@]}"
fi
exec "${binary[@]}" "${args[@]}"
