#!/usr/bin/env bash
# Start-up and opened-files figures of the real program (see startup_bench.py), inside a
# loopback-only network namespace, with nginx's start-up as the reference of the same run. Installs
# nginx when it is missing.
#
#   bench/startup/run.sh [--paths N] [--rounds N]
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v nginx >/dev/null && [ ! -x /usr/sbin/nginx ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends nginx-light
fi
cmake --build "${BUILD_DIR:-build}" --target kestrow -j "${JOBS:-3}" >/dev/null
exec ./scripts/in-loopback-netns.sh python3 bench/startup/startup_bench.py "${BUILD_DIR:-build}/host/kestrow" "$@"
