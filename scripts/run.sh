#!/usr/bin/env bash
# Installs what is missing, builds and starts Kestrow. Arguments go to Kestrow ("-v", "--hidden", files).
#   --isolated   start it in a network namespace with only loopback up, so that discovery (multicast
#                announcements, probes of the local /24) can never reach a real network.
# Without a display it runs offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."

isolated=0
args=()
for a in "$@"; do
  if [ "$a" = "--isolated" ]; then isolated=1; else args+=("$a"); fi
done

./scripts/install-deps.sh
./scripts/build.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  export QT_QUICK_BACKEND=${QT_QUICK_BACKEND:-software}
fi

binary="$PWD/${BUILD_DIR:-build}/host/kestrow"
if [ "$isolated" = 1 ]; then
  exec "$PWD/scripts/in-loopback-netns.sh" "$binary" "${args[@]}"
fi
exec "$binary" "${args[@]}"
