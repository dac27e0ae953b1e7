#!/usr/bin/env bash
# The promotion feed end to end: the game against a feed server on 127.0.0.1 that this script
# starts (port chosen by the system, stopped on exit). wait-net hands the feed and then the four
# pictures over; the pictures land in the data folder, their keys in the trace; the same script on
# fresh data gives the same trace twice.
set -u
. "$(dirname "$0")/lib/feed_server.sh"
bin=$1
work=$(mktemp -d)
server_pid=
silent_pid=
cleanup() {
    for pid in $server_pid $silent_pid; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
check() {  # check NAME CONDITION...
    local name=$1; shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}
count() { grep -c -- "$2" "$1"; }

# The server's files: its four pictures (the feed names them).
mkdir -p "$work/www/pics"
for name in p0 l0 p1 l1; do printf '\377\330\377\300\000\021\010\000\020\000\020picture %s' "$name" > "$work/www/pics/$name.jpg"; done
serve_feed "$work/www" 60
check "the feed server listens" test -n "${base:-}"
[ -n "${base:-}" ] || exit 1

cat > "$work/play.txt" <<'SCRIPT'
ready MainMenu
wait-net 20
wait 0.1
SCRIPT

run() {
    timeout 60 "$bin" --script "$work/play.txt" --data-dir "$work/$1" --promo-server "$base/" \
        --trace "$work/$1.jsonl" 2>"$work/stderr"
}
run data1; status=$?
trace="$work/data1.jsonl"
check "script run exits 0" test $status -eq 0
check "three requests at launch" test "$(count "$trace" '"ev":"http",')" -eq 3
check "the banner feed arrives" grep -q '"ev":"http_done","ok":true,"status":200,"url":"'"$base"'/PromoApps/FullScreenAds.xml"' "$trace"
check "four pictures queued" test "$(count "$trace" '"ev":"download",')" -eq 4
check "four pictures arrive" test "$(count "$trace" '"ev":"download_done","file":[^,]*,"ok":true')" -eq 4
check "the link is stored" grep -q '"key":"BiggBannerlinkget1","value":"https://example.org/b"' "$trace"
check "the guard closes" grep -q '"key":"downloadBigBanner","value":true' "$trace"
check "landscape 1 is gameName3" cmp -s "$work/data1/gameName3.jpg" "$work/www/pics/l1.jpg"
check "portrait 1 is gameName2" cmp -s "$work/data1/gameName2.jpg" "$work/www/pics/p1.jpg"
check "no partial file" test -z "$(find "$work/data1" -name '*.part')"
# The pictures are handed over after the feed, in the order they were queued.
check "pictures in issue order" sh -c "grep -o '\"ev\":\"download_done\"[^}]*' '$trace' | grep -o 'pics/[a-z0-9]*' | tr '\n' ' ' | grep -qx 'pics/p0 pics/l0 pics/p1 pics/l1 '"

run data2
norm() { grep -v '"ev":"log"' "$work/$1.jsonl" | sed "s#$work/$1/#DATA/#g"; }
norm data1 > "$work/a"; norm data2 > "$work/b"
check "same script, same trace" cmp -s "$work/a" "$work/b"

# A server that takes the connection and never answers: the game goes on and quits at once with
# the request still out; wait-net gives up after its limit with a script error.
timeout 60 python3 -u -c '
import socket, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
print(s.getsockname()[1])
time.sleep(30)
' > "$work/silent.log" 2>&1 &
silent_pid=$!
silent=
for _ in $(seq 100); do
    silent=$(head -n 1 "$work/silent.log")
    [ -n "$silent" ] && break
    sleep 0.05
done
printf 'ready MainMenu\nwait 1\nquit\n' > "$work/quit.txt"
start=$(date +%s)
timeout 60 "$bin" --script "$work/quit.txt" --data-dir "$work/data3" \
    --promo-server "http://127.0.0.1:$silent/" --trace "$work/data3.jsonl" 2>/dev/null
status=$?
check "quits with the request still out" test $status -eq 0
check "quits at once" test $(( $(date +%s) - start )) -le 3
check "the request was never answered" sh -c "! grep -q '\"ev\":\"http_done\"[^}]*FullScreenAds' '$work/data3.jsonl'"
printf 'ready MainMenu\nwait-net 1\n' > "$work/hold.txt"
timeout 60 "$bin" --script "$work/hold.txt" --data-dir "$work/data4" \
    --promo-server "http://127.0.0.1:$silent/" 2>"$work/hold.err"
status=$?
check "wait-net gives up after its limit" test $status -eq 2
check "and says why" grep -q "hold.txt:2: wait-net: the network was not idle within" "$work/hold.err"

exit $failures
