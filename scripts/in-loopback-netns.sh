#!/usr/bin/env bash
# Runs a command in a fresh network namespace where only loopback is up (with multicast routed over
# it), so that nothing it sends can leave this machine.
set -euo pipefail
if [ $# -eq 0 ]; then echo "usage: $0 command [args...]" >&2; exit 2; fi

inner='ip link set lo up && ip route add 224.0.0.0/4 dev lo 2>/dev/null; exec "$@"'
if [ "$(id -u)" -eq 0 ]; then
  exec unshare --net -- bash -c "$inner" bash "$@"
else
  exec unshare --net --map-root-user -- bash -c "$inner" bash "$@"
fi
