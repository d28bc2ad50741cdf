#!/usr/bin/env bash
# A second start that cannot hand over ends with an error and never runs on as a second instance: the
# profile's instance lock is held (as by an instance that has not started its server yet) and nothing
# answers on the port. The start keeps asking for a while, says why it gives up on standard error,
# exits non-zero without starting a server, and leaves its file in the queue for the running instance.
set -u
binary=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
mkdir -p "$home/.config/kestrow" "$home/.local/share/kestrow"
# A port of its own, on which nothing listens.
echo '{"kestrow.isAgreePrivacy": true, "kestrow.ls_port": 17833}' >"$home/.config/kestrow/preferences.json"
log=$home/Documents/velmora_logs.txt
lock=$home/.local/share/kestrow/instance.lock
queue=$home/.local/share/kestrow/com.corvane.brantel.groupshare.json

# This script holds the lock itself (the program does not inherit the descriptor).
exec 9>"$lock"
flock -n 9 || { echo "the lock could not be taken"; exit 1; }

echo hello >"$home/note.txt"
timeout 30 "$binary" --hidden "$home/note.txt" >"$home/out.txt" 2>"$home/err.txt" 9>&-
code=$?
cat "$home/out.txt" "$home/err.txt"
[ "$code" -ne 0 ] || { echo "the start that could not hand over exited 0"; exit 1; }
[ "$code" -ne 124 ] || { echo "the start that could not hand over ran on"; exit 1; }
grep -q "already running but did not answer" "$home/err.txt" || { echo "no message on standard error"; exit 1; }
grep -q "already running but did not answer" "$log" || { echo "no message in the log"; exit 1; }
if grep -q "Server started\|Starting the server" "$log"; then echo "a second server was started"; exit 1; fi
grep -q "note.txt" "$queue" 2>/dev/null || base64 -d <<<"$(grep -o '"pendingFiles":\["[^"]*' "$queue" | sed 's/.*\["//')" | grep -q note.txt ||
  { echo "the file is not waiting in the queue"; cat "$queue"; exit 1; }
echo "a second start without an answer exited $code with a message and started nothing"
