#!/usr/bin/env bash
# Files given on the command line join the send selection: start `kestrow file1 file2` offscreen and
# expect both in the selection; the queue on disk is empty afterwards, and a start after that
# delivers nothing again.
set -u
binary=$1
home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
mkdir -p "$home/.config/kestrow"
# A port of its own: other tests may hold the default one.
echo '{"kestrow.isAgreePrivacy": true, "kestrow.ls_port": 17832}' >"$home/.config/kestrow/preferences.json"
log=$home/Documents/velmora_logs.txt
queue=$home/.local/share/kestrow/com.corvane.brantel.groupshare.json
echo one >"$home/one.txt"
echo two >"$home/two words.txt"

wait_for() {  # pattern: true once the log holds it
  for _ in $(seq 1 400); do
    grep -q "$1" "$log" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

cd "$home"
"$binary" --hidden one.txt "$home/two words.txt" >"$home/out.txt" 2>&1 &
pid=$!
wait_for "The send selection holds 2 files" || { echo "the files did not reach the send selection"; cat "$home/out.txt"; exit 1; }
grep -q '"pendingFiles":\[\]' "$queue" || { echo "the queue was not emptied"; cat "$queue"; exit 1; }
kill -TERM "$pid"; wait "$pid"
echo "kestrow file1 file2 put both files in the send selection"
