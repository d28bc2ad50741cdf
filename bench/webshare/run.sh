#!/usr/bin/env bash
# The web share download benchmark: one file downloaded by curl from the web share and, in the same
# run, the same file served by nginx (Debian's, on 127.0.0.1 with a temporary configuration of its
# own), inside a loopback-only network namespace. Installs nginx when it is missing.
#
#   bench/webshare/run.sh [size in MiB, default 1024]
set -euo pipefail
cd "$(dirname "$0")/../.."
if ! command -v nginx >/dev/null && [ ! -x /usr/sbin/nginx ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends nginx-light
fi
cmake --build "${BUILD_DIR:-build}" --target kestrow_bench_webshare -j "${JOBS:-3}" >/dev/null
exec ./scripts/in-loopback-netns.sh "${BUILD_DIR:-build}/bench/webshare/kestrow_bench_webshare" "$@"
