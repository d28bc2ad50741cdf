#!/usr/bin/env bash
# Starts the real program against the stand-in of the maker's services (consent given at an earlier
# start, nine clicks of an earlier run still queued) and expects: the feature switch and the start
# configuration fetched, the start record sent, and one batch holding the nine stored clicks and the
# start event delivered; the program then quits cleanly on SIGTERM.
set -u
binary=$1
standin=$2
root=$3
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
record="$home/requests.jsonl"
mkdir -p "$home/.config/kestrow" "$home/.local/share/kestrow"
echo '{"kestrow.isAgreePrivacy": true}' >"$home/.config/kestrow/preferences.json"
{
  printf '{"kBuriedPointDataList": ['
  for i in 1 2 3 4 5 6 7 8 9; do
    [ "$i" != 1 ] && printf ','
    printf '{"eventType":"click","pageName":"首页","clickName":"earlier%s","createdAt":"2026-01-01 10:00:0%s","eventTime":170000000000%s}' "$i" "$i" "$i"
  done
  printf ']}'
} >"$home/.local/share/kestrow/AnalyticsData"

HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home \
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software MAKER_STANDIN_BINARY=$standin MAKER_STANDIN_RECORD=$record \
  "$root/scripts/with-maker-standin.sh" "$binary" >"$home/out.txt" 2>&1 &
pid=$!

delivered() {
  grep -q '/api/v1/start-info/start-config' "$record" 2>/dev/null &&
    grep -q '/api/v1/function-use/list-function-hide' "$record" 2>/dev/null &&
    grep '/api/Action/Handle' "$record" 2>/dev/null | grep -q 'earlier9'
}
emptied() { grep -q '"kBuriedPointDataList":\[\]' "$home/.local/share/kestrow/AnalyticsData" 2>/dev/null; }
# Polls: the delivery, then the store rewritten without the delivered events.
for _ in $(seq 1 600); do
  delivered && emptied && break
  sleep 0.05
done
# The program, not the wrapper: the wrapper stops the stand-in once the program has ended.
kill -TERM "$(pgrep -P "$pid" -x kestrow || echo "$pid")" 2>/dev/null
wait "$pid"
code=$?
if ! delivered; then
  cat "$home/out.txt"
  echo "--- requests:"
  cat "$record" 2>/dev/null
  echo "the start configuration or the analytics batch did not reach the stand-in"
  exit 1
fi
if [ "$code" -ne 0 ]; then cat "$home/out.txt"; echo "kestrow exited with $code"; exit 1; fi

batch=$(grep '/api/Action/Handle' "$record" | grep 'earlier9' | head -n1)
for i in 1 2 3 4 5 6 7 8 9; do
  echo "$batch" | grep -q "\"clickName\":\"earlier$i\",\"eventTime\":170000000000$i" ||
    { echo "click $i missing from the batch: $batch"; exit 1; }
done
echo "$batch" | grep -q '"eventType":"appstart"' || { echo "no start event in the batch: $batch"; exit 1; }
if grep -q 'standin-token\|"accessToken"\|"AccessToken"\|"UserCode"' "$record"; then
  echo "a credential reached a request body"; exit 1
fi
emptied ||
  { echo "the delivered events are still stored"; cat "$home/.local/share/kestrow/AnalyticsData"; exit 1; }
echo "start configuration fetched and analytics batch delivered"
