#!/usr/bin/env bash
# The runner end to end: a script on the simulated clock gives the trace of docs/headless.md, the same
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
hasText() { grep -qF -- "$2" "$1"; }  # a fixed string, not a pattern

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

# Bad input fails at once with status 2 and a message naming it: NAME, fragment of the message,
# then the command line.
printf 'wait 0.1\n' > "$work/short.txt"
printf 'wait 0.1\nready NoSuchScene\n' > "$work/ready.txt"
printf 'shot a.png\n' > "$work/shot.txt"
mkdir -p "$work/empty-assets"
: > "$work/a-file"
long=$(printf 'x%.0s' $(seq 1 60))
expect_error() {  # expect_error NAME FRAGMENT ARGS...
    local name=$1 fragment=$2; shift 2
    "$bin" "$@" 2>"$work/err" >/dev/null; local status=$?
    check "$name exits 2" test $status -eq 2
    check "$name: message names it" hasText "$work/err" "$fragment"
}
expect_error "--script naming a folder" "'$work' is a folder" --script "$work" --data-dir "$work/data"
expect_error "ready of an unknown scene" "ready.txt:2: ready: no scene 'NoSuchScene' (the scenes are: " \
    --script "$work/ready.txt" --data-dir "$work/data" --trace "$work/ready.jsonl"
check "ready of an unknown scene fails before the run" hasText "$work/ready.jsonl" '{"t":0.0,"ev":"exit","reason":"error","status":2}'
check "ready of an unknown scene lists the scenes" has "$work/err" "MainMenu"
expect_error "--start of an unknown scene" "--start: no scene 'NoSuchScene' (the scenes are: " \
    --headless --start NoSuchScene --data-dir "$work/data"
check "--start of an unknown scene lists the scenes" has "$work/err" "MainMenu"
expect_error "--assets without the game's assets" "--assets: '$work/empty-assets' does not hold the game's assets" \
    --script "$work/short.txt" --assets "$work/empty-assets" --data-dir "$work/data"
expect_error "--assets that does not exist" "--assets: '$work/none' is not a folder" \
    --script "$work/short.txt" --assets "$work/none" --data-dir "$work/data"
expect_error "a shot that cannot be written" "shot.txt:1: shot: cannot write $work/a-file/a.png" \
    --script "$work/shot.txt" --shots "$work/a-file" --data-dir "$work/data" --trace "$work/shot.jsonl"
check "a shot that cannot be written ends with reason error" sh -c "tail -n 1 '$work/shot.jsonl' | grep -q '\"reason\":\"error\",\"status\":2'"
expect_error "a trace that cannot be written" "--trace: cannot write /dev/full: No space left on device" \
    --script "$work/short.txt" --data-dir "$work/data" --trace /dev/full
expect_error "an unknown option" "unknown option '--bogus'" --headless --bogus=1
check "an unknown option is named once" test "$(grep -c bogus "$work/err")" -eq 1
check "one pointer to --help" test "$(grep -c -- '--help' "$work/err")" -eq 1
expect_error "a bad token" "--seed: '12x\\xFF\\x01" --seed "$(printf '12x\377\001')"
expect_error "a long bad token" "--seed: '$(printf 'x%.0s' $(seq 1 40))…' is not" --seed "$long"

# --version prints the game's name and its version from the build, and nothing else runs.
"$bin" --version > "$work/version" 2>&1; status=$?
check "--version exits 0" test $status -eq 0
check "--version prints the version" grep -qxE 'minimart [0-9]+\.[0-9]+\.[0-9]+' "$work/version"

# Bytes that are not UTF-8 reach the trace escaped, and the run ends normally.
printf 'set name caf\351\nwait 0.1\n' > "$work/bytes.txt"
"$bin" --script "$work/bytes.txt" --set "$(printf 'k\377=1')" --data-dir "$work/data-bytes" --trace "$work/bytes.jsonl" 2>/dev/null; status=$?
check "odd bytes in set and --set: the run exits 0" test $status -eq 0
check "--set key escaped" hasText "$work/bytes.jsonl" '"ev":"set","key":"k\\xFF","value":1'
check "set value escaped" hasText "$work/bytes.jsonl" '"ev":"set","key":"name","value":"caf\\xE9"'
check "the trace still ends with exit" sh -c "tail -n 1 '$work/bytes.jsonl' | grep -q '\"reason\":\"script\"'"

env -u DISPLAY -u WAYLAND_DISPLAY "$bin" 2>"$work/err"; status=$?
check "no display without --headless exits 2" test $status -eq 2
check "no display points at --headless" has "$work/err" "--headless"

echo "e2e: $failures failed"
test $failures -eq 0
