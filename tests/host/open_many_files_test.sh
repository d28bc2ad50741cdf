#!/usr/bin/env bash
# Many files opened with the program are one change of the send selection per start: a first start
# with 400 files, then a second start with 400 more that hands over. The running instance's selection
# grows once by each batch, and nothing stays in the queue.
set -u
binary=$1
home=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
mkdir -p "$home/.config/kestrow" "$home/first" "$home/second"
# A port of its own: other tests may hold the default one.
echo '{"kestrow.isAgreePrivacy": true, "kestrow.ls_port": 17834}' >"$home/.config/kestrow/preferences.json"
log=$home/Documents/velmora_logs.txt
queue=$home/.local/share/kestrow/com.corvane.brantel.groupshare.json
for i in $(seq 1 400); do
  echo "$i" >"$home/first/$i.txt"
  echo "$i" >"$home/second/$i.txt"
done

wait_for() {  # pattern: true once the log holds it
  for _ in $(seq 1 600); do
    grep -q "$1" "$log" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

"$binary" --hidden "$home"/first/*.txt >"$home/first.txt" 2>&1 &
pid=$!
wait_for "The send selection holds 400 files" || { echo "the first batch did not arrive whole"; cat "$home/first.txt"; exit 1; }
wait_for "Server started" || { echo "the server did not start"; exit 1; }

timeout 30 "$binary" "$home"/second/*.txt >"$home/second.txt" 2>&1
code=$?
[ "$code" -eq 0 ] || { echo "the second start exited with $code"; cat "$home/second.txt"; exit 1; }
wait_for "The send selection holds 800 files" || { echo "the second batch did not arrive whole"; exit 1; }
# The queue gives its items up once the interface has answered the call that took them, which may be
# a moment after the selection has grown.
emptied=0
for _ in $(seq 1 600); do
  if grep -q '"pendingFiles":\[\]' "$queue"; then emptied=1; break; fi
  sleep 0.05
done
[ "$emptied" = 1 ] || { echo "the queue was not emptied"; exit 1; }
sleep 0.5
changes=$(grep -c "The send selection holds" "$log")
[ "$changes" -eq 2 ] || { echo "the selection changed $changes times for two batches"; grep "The send selection holds" "$log"; exit 1; }
echo "two starts of 400 files each made two changes of the selection"
