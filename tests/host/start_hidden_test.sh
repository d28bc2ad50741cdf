#!/usr/bin/env bash
# Starts kestrow --hidden offscreen with a fresh home, waits until its log file appears, asks it to
# quit with SIGTERM and expects exit code 0.
set -u
binary=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home \
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$binary" --hidden >"$home/out.txt" 2>&1 &
pid=$!
for _ in $(seq 1 200); do
  if grep -q "App initialized" "$home/Documents/velmora_logs.txt" 2>/dev/null; then break; fi
  sleep 0.05
done
sleep 0.5
kill -TERM "$pid"
wait "$pid"
code=$?
cat "$home/out.txt"
if [ "$code" -ne 0 ]; then echo "kestrow exited with $code"; exit 1; fi
if ! grep -q "App initialized" "$home/Documents/velmora_logs.txt"; then echo "no log file"; exit 1; fi
echo "kestrow --hidden started and quit cleanly"
