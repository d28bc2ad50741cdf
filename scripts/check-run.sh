#!/usr/bin/env bash
# The README's first command as a person meets it: builds with scripts/run.sh what it starts
# (clang-14, warnings not fatal; with KESTROW_CHECK=1 the check build of the tests instead), then
# starts it through scripts/run.sh in a loopback-only network namespace with a fresh home, as the user
# it is (root under CI), and expects its server to answer its info route on the default port; then
# quits it with SIGTERM and expects a clean exit. BUILD_DIR, BUILD_TYPE and KESTROW_CHECK go to the
# build as for scripts/run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/run.sh --build-only

# The started program gets a home of its own; the compiler cache stays where it was.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# Headless, nobody can answer the consent sheet: the consent given at an earlier start, as the README
# tells a person to do.
mkdir -p "$home/.config/kestrow"
echo '{"kestrow.isAgreePrivacy": true}' >"$home/.config/kestrow/preferences.json"
mkdir -m 700 "$home/run"

# shellcheck disable=SC2016
inner='
  ./scripts/run.sh >"$HOME/out.txt" 2>&1 &
  pid=$!
  answer=""
  for _ in $(seq 1 600); do
    for scheme in https http; do
      answer=$(curl -sk --max-time 2 "$scheme://127.0.0.1:7826/api/Zephrin/v2/info" || true)
      case "$answer" in *fingerprint*) break 2 ;; esac
    done
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  code=$?
  case "$answer" in
    *fingerprint*) echo "the started program answered on port 7826: $answer" ;;
    *) cat "$HOME/out.txt"; echo "the started program did not answer on port 7826"; exit 1 ;;
  esac
  if [ "$code" -ne 0 ]; then cat "$HOME/out.txt"; echo "the program exited with $code"; exit 1; fi
  echo "the program stopped cleanly"
  # As root it must have seen to its web pages itself, and said so.
  if [ "$(id -u)" -eq 0 ] && ! grep -q "Running as root" "$HOME/Documents/velmora_logs.txt"; then
    echo "running as root, the program did not say how its web pages open"; exit 1
  fi
'
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u QT_QPA_PLATFORM -u QT_QUICK_BACKEND \
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" \
  ./scripts/in-loopback-netns.sh bash -c "$inner"
