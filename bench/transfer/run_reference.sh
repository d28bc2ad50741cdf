#!/usr/bin/env bash
# The transfer benchmark with its reference peer: installs nginx (with the WebDAV module, for PUT),
# curl and openssl from Debian when missing, then runs build/bench/transfer/transfer_bench inside a
# loopback-only network namespace. nginx is started by the benchmark itself, on 127.0.0.1 only, with a
# configuration it writes to a temporary folder. Arguments go to the benchmark (--help lists them).
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  echo "usage: bench/transfer/run_reference.sh [transfer_bench options]"
  echo "  Installs nginx-light, curl and openssl when missing, then runs the benchmark in a"
  echo "  loopback-only network namespace. The benchmark's own options:"
  exec build/bench/transfer/transfer_bench --help
fi

# nginx-light carries the WebDAV module in Debian 12 (its PUT is all the benchmark needs).
packages=()
command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ] || packages+=(nginx-light)
command -v curl >/dev/null 2>&1 || packages+=(curl)
command -v openssl >/dev/null 2>&1 || packages+=(openssl)
if [ ${#packages[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "run_reference: installing ${packages[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${packages[@]}"
fi
# The package starts a system-wide nginx on port 80; the benchmark runs its own and needs none.
if command -v systemctl >/dev/null 2>&1; then systemctl stop nginx >/dev/null 2>&1 || true; fi

nginx_binary=$(command -v nginx || echo /usr/sbin/nginx)
if ! "$nginx_binary" -V 2>&1 | grep -q -- --with-http_dav_module; then
  echo "run_reference: $nginx_binary has no WebDAV module" >&2
  exit 1
fi

bench=build/bench/transfer/transfer_bench
if [ ! -x "$bench" ]; then
  echo "run_reference: build it first: cmake --build build --target transfer_bench" >&2
  exit 1
fi
exec ./scripts/in-loopback-netns.sh "$bench" --nginx "$nginx_binary" "$@"
