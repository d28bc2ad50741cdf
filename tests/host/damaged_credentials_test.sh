#!/usr/bin/env bash
# A damaged credential store no longer stops every start with the error screen: kestrow keeps it aside
# (readable by the user only), says in the log which file and why, and starts. Start kestrow --hidden
# offscreen over a damaged credential file, quit it with SIGTERM and look at the log and the files.
set -u
binary=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
store=$home/.local/share/kestrow
mkdir -p "$store"
printf '{not json' >"$store/credentials.json"
log=$home/Documents/velmora_logs.txt
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home \
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$binary" --hidden >"$home/out.txt" 2>&1 &
pid=$!
for _ in $(seq 1 200); do
  if grep -q "current device uuid" "$log" 2>/dev/null; then break; fi
  sleep 0.05
done
sleep 0.5
kill -TERM "$pid"
wait "$pid"
code=$?
cat "$home/out.txt"
[ "$code" -eq 0 ] || { echo "kestrow exited with $code"; exit 1; }
grep -q "Error during init" "$log" && { echo "the start-up error screen was shown"; exit 1; }
grep -q "credential store $store/credentials.json could not be read (the content is not a JSON object)" "$log" ||
  { echo "the log does not name the file and the reason"; exit 1; }
aside=$(ls "$store"/credentials.json.corrupt-* 2>/dev/null | head -n 1)
[ -n "$aside" ] && [ "$(cat "$aside")" = '{not json' ] || { echo "the damaged store was not kept aside"; exit 1; }
[ "$(stat -c %a "$aside")" = 600 ] || { echo "the kept store is readable by others"; exit 1; }
[ "$(stat -c %a "$store/credentials.json")" = 600 ] || { echo "the new store is readable by others"; exit 1; }
echo "the damaged credential store was kept aside, named in the log, and kestrow started"
