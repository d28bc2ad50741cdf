#!/usr/bin/env bash
# Runs a command with the stand-in of the maker's services beside it: starts the stand-in on
# 127.0.0.1 (an ephemeral port), writes a copy of the maker configuration whose service hosts point at
# it, exports KESTROW_MAKER_CONFIG for the command, and stops the stand-in when the command ends.
#   MAKER_STANDIN_SCRIPT=file.json   scripted answers (see tools/maker-standin/maker_standin.h)
#   MAKER_STANDIN_RECORD=file.jsonl  every request the stand-in took, one JSON line each
# The stand-in prints one line per request on standard error.
set -euo pipefail
if [ $# -lt 1 ]; then echo "usage: $0 command [args...]" >&2; exit 2; fi
root="$(cd "$(dirname "$0")/.." && pwd)"
standin="${MAKER_STANDIN_BINARY:-$root/${BUILD_DIR:-build}/tools/maker-standin/kestrow-maker-standin}"
config="${MAKER_STANDIN_BASE_CONFIG:-$root/app/resources/maker_config.json}"
work=$(mktemp -d)

args=()
[ -n "${MAKER_STANDIN_SCRIPT:-}" ] && args+=(--script "$MAKER_STANDIN_SCRIPT")
[ -n "${MAKER_STANDIN_RECORD:-}" ] && args+=(--record "$MAKER_STANDIN_RECORD")
"$standin" "${args[@]}" >"$work/standin.out" &
standin_pid=$!
cleanup() {
  kill -TERM "$standin_pid" 2>/dev/null || true
  wait "$standin_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

port=""
for _ in $(seq 1 200); do
  port=$(sed -n 's/^port=\([0-9]*\)$/\1/p' "$work/standin.out" | head -n1)
  [ -n "$port" ] && break
  if ! kill -0 "$standin_pid" 2>/dev/null; then echo "the maker stand-in did not start" >&2; exit 1; fi
  sleep 0.05
done
if [ -z "$port" ]; then echo "the maker stand-in did not report its port" >&2; exit 1; fi
tail -n +2 -f "$work/standin.out" >&2 &
tail_pid=$!

host="http://127.0.0.1:$port"
sed -e "s#\"backendHost\": *\"[^\"]*\"#\"backendHost\": \"$host\"#" \
    -e "s#\"actionReportHost\": *\"[^\"]*\"#\"actionReportHost\": \"$host\"#" \
    -e "s#\"webLoginSuccess\": *\"[^\"]*\"#\"webLoginSuccess\": \"$host/standin/loginSuccess.html\"#" \
    "$config" >"$work/maker_config.json"
echo "maker stand-in on $host" >&2
set +e
KESTROW_MAKER_CONFIG="$work/maker_config.json" "$@"
code=$?
set -e
kill "$tail_pid" 2>/dev/null || true
exit "$code"
