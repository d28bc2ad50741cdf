#!/usr/bin/env bash
# A credential store that cannot be read must stop the start with the error screen (never a fresh
# identity): start kestrow offscreen over a damaged credential file and expect the error screen.
set -u
binary=$1
# The acceptance tests' window driver, preloaded to take one picture of the window and quit.
driver=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.local/share/kestrow"
printf '{not json' >"$home/.local/share/kestrow/credentials.json"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home \
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  timeout 30 env LD_PRELOAD="$driver" KESTROW_WINDOW_SHOT="$home/error.png,500" "$binary" >"$home/out.txt" 2>&1
code=$?
cat "$home/out.txt"
[ "$code" -eq 0 ] || { echo "kestrow exited with $code"; exit 1; }
grep -q "Error during init" "$home/Documents/velmora_logs.txt" || { echo "no error screen logged"; exit 1; }
[ -s "$home/error.png" ] || { echo "the error screen was not shown"; exit 1; }
grep -q "ls_security_context\|kestrow" "$home/.local/share/kestrow/credentials.json" && { echo "credentials were replaced"; exit 1; }
echo "the start-up error screen was shown and the credential file was left alone"
