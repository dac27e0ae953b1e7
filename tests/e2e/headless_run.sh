#!/usr/bin/env bash
# The runner end to end: a script on the simulated clock gives the trace of DESIGN.md, the same
# script on the same fresh data gives the same trace twice, and bad command lines or scripts exit 2
# with a message that names what is wrong.
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check NAME CONDITION...
    local name=$1; shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}
has() { grep -q -- "$2" "$1"; }

cat > "$work/play.txt" <<'SCRIPT'
# sound button of the title screen, then Back, background and a shot
ready MainMenu
tap 50 70
wait 0.5
set isAdShowing true
key back
background
wait 1
foreground
shot first.png
wait 0.1
SCRIPT

run() { "$bin" --script "$work/play.txt" --data-dir "$work/$2" --shots "$work/shots" --trace "$1" 2>"$work/stderr"; }

run "$work/trace1.jsonl" data1; status=$?
check "script run exits 0" test $status -eq 0
check "last line is exit by script" sh -c "tail -n 1 '$work/trace1.jsonl' | grep -q '\"reason\":\"script\"'"
check "launch resets the four keys" has "$work/trace1.jsonl" '"key":"exitVisible","value":false'
check "title screen enters at 0" has "$work/trace1.jsonl" '{"t":0.0,"ev":"enter","scene":"MainMenu"}'
check "tap reaches the engine" has "$work/trace1.jsonl" '"ev":"touch","id":0,"phase":"began","x":50.0,"y":70.0'
check "set is traced with its JSON type" has "$work/trace1.jsonl" '"ev":"set","key":"isAdShowing","value":true'
check "back key is traced" has "$work/trace1.jsonl" '"ev":"key","key":"back"'
check "background is traced" has "$work/trace1.jsonl" '"ev":"background"'
check "shot is a PNG" sh -c "file '$work/shots/first.png' 2>/dev/null | grep -q PNG || head -c 8 '$work/shots/first.png' | grep -q PNG"

# A tap on nothing of the title screen logs its debug line: in the trace always, on the terminal
# only with --verbose.
printf 'ready MainMenu\ntap 900 600\nwait 0.1\n' > "$work/tap.txt"
"$bin" --script "$work/tap.txt" --data-dir "$work/data-tap" --trace "$work/tap.jsonl" 2>"$work/quiet-err"
check "the tap's debug line is in the trace" has "$work/tap.jsonl" '"ev":"log","msg":" __ '
check "the terminal stays quiet without --verbose" test ! -s "$work/quiet-err"
"$bin" --script "$work/tap.txt" --data-dir "$work/data-verbose" --verbose 2>"$work/verbose-err"
check "--verbose prints the debug lines" has "$work/verbose-err" 'minimart:  __ '

run "$work/trace2.jsonl" data2
check "same script, same trace" sh -c "grep -v '\"ev\":\"log\"' '$work/trace1.jsonl' > '$work/a'; grep -v '\"ev\":\"log\"' '$work/trace2.jsonl' > '$work/b'; cmp -s '$work/a' '$work/b'"

printf 'wait 0.1\n' > "$work/seconds.txt"
"$bin" --script "$work/seconds.txt" --seconds 2 --data-dir "$work/data" --trace "$work/trace3.jsonl" 2>/dev/null
check "--seconds runs on past the script" sh -c "tail -n 1 '$work/trace3.jsonl' | grep -q '{\"t\":2.0,\"ev\":\"exit\",\"reason\":\"seconds\",\"status\":0}'"

printf 'ready MainMenu\nkey back\nwait 1\ntap-node text/yes\nwait 5\n' > "$work/yes.txt"
"$bin" --script "$work/yes.txt" --data-dir "$work/data-yes" --trace "$work/yes.jsonl" 2>/dev/null; status=$?
check "the exit dialog's yes ends the run with status 0" test $status -eq 0
check "yes is the trace's exit reason" sh -c "tail -n 1 '$work/yes.jsonl' | grep -q '\"reason\":\"dialog\",\"status\":0'"

printf 'wait 1\nfly 3 4\n' > "$work/bad.txt"
"$bin" --script "$work/bad.txt" --data-dir "$work/data" 2>"$work/err"; status=$?
check "bad script exits 2" test $status -eq 2
check "bad script names the line" has "$work/err" "bad.txt:2"

"$bin" --headless --seconds nope 2>"$work/err"; status=$?
check "bad option exits 2" test $status -eq 2
check "bad option is named" has "$work/err" "seconds"

"$bin" --headless --start NoSuchScene --data-dir "$work/data" 2>"$work/err"; status=$?
check "unknown --start scene exits 2" test $status -eq 2

env -u DISPLAY -u WAYLAND_DISPLAY "$bin" 2>"$work/err"; status=$?
check "no display without --headless exits 2" test $status -eq 2
check "no display points at --headless" has "$work/err" "--headless"

echo "e2e: $failures failed"
test $failures -eq 0
