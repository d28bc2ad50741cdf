#!/usr/bin/env bash
# A second start hands its arguments to the running instance and exits 0 without a window of its
# own: start one Kestrow offscreen, wait for its server, start another with a file argument; the
# file reaches the first instance's send selection once.
set -u
binary=$1
home=$(mktemp -d)
trap 'kill "$first" 2>/dev/null; wait "$first" 2>/dev/null; rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
mkdir -p "$home/.config/kestrow"
# A port of its own: other tests may hold the default one.
echo '{"kestrow.isAgreePrivacy": true, "kestrow.ls_port": 17831}' >"$home/.config/kestrow/preferences.json"
log=$home/Documents/velmora_logs.txt

"$binary" --hidden >"$home/first.txt" 2>&1 &
first=$!
for _ in $(seq 1 300); do
  grep -q "Server started" "$log" 2>/dev/null && break
  sleep 0.05
done
grep -q "Server started" "$log" || { echo "the first instance's server did not start"; cat "$home/first.txt"; exit 1; }

echo hello >"$home/note.txt"
start=$(date +%s%N)
timeout 20 "$binary" "$home/note.txt" >"$home/second.txt" 2>&1
code=$?
took=$(( ($(date +%s%N) - start) / 1000000 ))
cat "$home/second.txt"
[ "$code" -eq 0 ] || { echo "the second start exited with $code"; exit 1; }
grep -q "Another instance is running and took the arguments" "$log" || { echo "no hand-over logged"; exit 1; }
kill -0 "$first" 2>/dev/null || { echo "the first instance is gone"; exit 1; }
# The file went through the queue on disk to the first instance's send selection, once.
for _ in $(seq 1 200); do
  grep -q "The send selection holds 1 files" "$log" && break
  sleep 0.05
done
grep -q "The send selection holds 1 files" "$log" || { echo "the file did not reach the first instance"; exit 1; }
sleep 0.5
[ "$(grep -c "The send selection holds" "$log")" -eq 1 ] || { echo "the file was delivered twice"; exit 1; }
echo "second start handed over and exited 0 after ${took} ms"
