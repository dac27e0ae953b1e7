#!/usr/bin/env bash
# The runner against odd outputs and oversized input: an output that is the store or the script, a
# replay or a trace that cannot be written (a full device, a closed pipe, a pipe nobody reads), a
# script value or waits beyond the limits, part files killed runs left, a store another process
# holds locked. Each ends with a message and status 2, or plays on and loses nothing.
set -u
bin=$1
work=$(mktemp -d)
lockpid=""
trap '[ -n "$lockpid" ] && kill "$lockpid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
check() {  # check NAME CONDITION...
    local name=$1; shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}
hasText() { grep -qF -- "$2" "$1"; }

printf 'ready MainMenu\nwait 0.1\n' > "$work/short.txt"
"$bin" --script "$work/short.txt" --data-dir "$work/data" 2>/dev/null
store="$work/data/store.sqlite"
cp "$store" "$work/store.before"
cp "$work/short.txt" "$work/script.before"
ln -s "$store" "$work/store-link"

expect_error() {  # expect_error NAME FRAGMENT ARGS...
    local name=$1 fragment=$2; shift 2
    timeout 60 "$bin" "$@" 2>"$work/err" >/dev/null; local status=$?
    check "$name exits 2" test $status -eq 2
    check "$name: the message says why" hasText "$work/err" "$fragment"
}

# ---- outputs that would overwrite what the run reads ----
expect_error "--trace naming the store" "--trace: '$store' is the key-value store" \
    --script "$work/short.txt" --data-dir "$work/data" --trace "$store"
expect_error "--trace naming the store through a link" "is the key-value store" \
    --script "$work/short.txt" --data-dir "$work/data" --trace "$work/store-link"
expect_error "--trace naming the script" "--trace: '$work/short.txt' is the script" \
    --script "$work/short.txt" --data-dir "$work/data" --trace "$work/short.txt"
expect_error "--monkey-replay naming the store" "--monkey-replay: '$store' is the key-value store" \
    --monkey 5 --data-dir "$work/data" --monkey-replay "$store"
check "the store is as it was" cmp -s "$store" "$work/store.before"
printf 'ready MainMenu\nshot store.sqlite\n' > "$work/shot-store.txt"
expect_error "a shot naming the store" "shot-store.txt:2: shot: cannot write '$work/data/store.sqlite' is the key-value store" \
    --script "$work/shot-store.txt" --data-dir "$work/data" --shots "$work/data"
check "the script is as it was" cmp -s "$work/short.txt" "$work/script.before"
# The shot's run launched the game, which writes its keys: the store is still the store.
check "the store is still the store" sh -c "head -c 15 '$store' | grep -q 'SQLite format 3'"

# ---- outputs that cannot be written ----
expect_error "a replay on a full device" "--monkey-replay: cannot write '/dev/full': No space left on device" \
    --monkey 20 --data-dir "$work/data-monkey" --monkey-replay /dev/full
mkfifo "$work/fifo"
start=$(date +%s)
expect_error "a trace into a pipe nobody reads" "--trace: cannot write $work/fifo: a pipe that nobody reads" \
    --script "$work/short.txt" --data-dir "$work/data" --trace "$work/fifo"
check "a pipe nobody reads does not hold the launch" test $(( $(date +%s) - start )) -lt 10
expect_error "a replay into a pipe nobody reads" "--monkey-replay: cannot write '$work/fifo' (a pipe that nobody reads)" \
    --monkey 5 --data-dir "$work/data-monkey" --monkey-replay "$work/fifo"
# A trace far longer than a pipe holds, read by a reader that stops after 100 bytes.
{ echo "ready MainMenu"; for i in $(seq 1 3000); do echo "tap 900 600"; done; } > "$work/taps.txt"
timeout 120 "$bin" --script "$work/taps.txt" --data-dir "$work/data-pipe" --trace - 2>"$work/err" | head -c 100 >/dev/null
status=${PIPESTATUS[0]}
check "a trace into a closed pipe exits 2, not by SIGPIPE" test "$status" -eq 2
check "a trace into a closed pipe says so" hasText "$work/err" "--trace: cannot write standard output: Broken pipe"

# ---- input beyond the limits ----
big=$(head -c 1100000 /dev/zero | tr '\0' 'x')
printf 'ready MainMenu\nset big %s\n' "$big" > "$work/big.txt"
expect_error "a script value over the cap" "big.txt:2: set: the value is 1100000 bytes, more than the 1048576" \
    --script "$work/big.txt" --data-dir "$work/data-big"
check "no value over the cap is stored" test "$(stat -c %s "$work/data-big/store.sqlite" 2>/dev/null || echo 0)" -lt 100000
printf 'wait 600000\nwait 600000\n' > "$work/waits.txt"
expect_error "waits beyond a run's limit" "waits.txt:2: wait: the script's waits come to more than 1000000 seconds" \
    --script "$work/waits.txt" --data-dir "$work/data"

# ---- part files of killed runs ----
mkdir -p "$work/data-parts"
printf 'part' > "$work/data-parts/moregameName3.jpg.Ab3dE9.part"
printf 'part' > "$work/data-parts/GalleryImageName.png.q1W2e3.part"
touch -d '1 hour ago' "$work/data-parts/moregameName3.jpg.Ab3dE9.part" "$work/data-parts/GalleryImageName.png.q1W2e3.part"
printf 'part' > "$work/data-parts/gameName0.jpg.Fresh1.part"   # a run may still be writing it
printf 'mine' > "$work/data-parts/notes.part"
touch -d '1 hour ago' "$work/data-parts/notes.part"
"$bin" --script "$work/short.txt" --data-dir "$work/data-parts" --trace "$work/parts.jsonl" 2>/dev/null
check "stale part files are swept at launch" test ! -e "$work/data-parts/moregameName3.jpg.Ab3dE9.part" -a ! -e "$work/data-parts/GalleryImageName.png.q1W2e3.part"
check "a fresh part file and other names stay" test -e "$work/data-parts/gameName0.jpg.Fresh1.part" -a -e "$work/data-parts/notes.part"
check "the sweep is logged once" test "$(grep -c 'removed 2 part files' "$work/parts.jsonl")" -eq 1

# ---- a store another process holds locked ----
# The sound button written twice and two outside writes while another connection holds the
# write lock for about a second: the run neither stalls on each write nor loses one.
if command -v sqlite3 >/dev/null; then
    cp "$work/store.before" "$work/data/store.sqlite"
    { echo "BEGIN IMMEDIATE;"; sleep 1.5; echo "COMMIT;"; } | sqlite3 "$work/data/store.sqlite" &
    lockpid=$!
    sleep 0.3
    printf 'ready MainMenu\nset a 1\ntap-node soundButton\nwait 1\ntap-node soundButton\nset b two\nwait 60\n' > "$work/locked.txt"
    start=$(date +%s%N)
    "$bin" --script "$work/locked.txt" --data-dir "$work/data" --trace "$work/locked.jsonl" 2>/dev/null; status=$?
    wall=$(( ($(date +%s%N) - start) / 1000000 ))
    wait "$lockpid"; lockpid=""
    check "a locked store: the run exits 0" test $status -eq 0
    check "a locked store: one line says the writes wait" test "$(grep -c 'is locked by another process' "$work/locked.jsonl")" -eq 1
    check "a locked store: the writes are traced once stored" sh -c "grep -q '\"ev\":\"set\",\"key\":\"a\"' '$work/locked.jsonl' && grep -q '\"ev\":\"set\",\"key\":\"b\"' '$work/locked.jsonl'"
    check "a locked store: nothing is lost" sh -c "test \"\$(sqlite3 '$work/data/store.sqlite' \"SELECT value FROM kv WHERE key IN ('a','b') ORDER BY key\" | tr '\n' ' ')\" = '1 two '"
    check "a locked store: no write was logged lost" sh -c "! grep -q 'not stored' '$work/locked.jsonl'"
    echo "     (the locked run took $wall ms of wall time)"
else
    echo "skip a locked store: no sqlite3 command"
fi

echo "e2e: $failures failed"
test $failures -eq 0
