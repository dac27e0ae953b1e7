#!/usr/bin/env bash
# The monkey, bounded: two seeds of random input through the whole game end normally, with every
# registered scene entered and nothing broken; a run's replay file played as a script gives the
# same trace; random taps never get past the grown-ups' check to a link out, although the same run
# without the check follows links; a process that dies mid-run leaves the note that names the input
# and its replay; and bad monkey options are refused with status 2.
set -u
bin=$1
top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
inputs=${MINIMART_MONKEY_INPUTS:-1500}

scenes=$(grep -o 'add<[A-Za-z]*>' "$top/app/app_delegate.cpp" | sed 's/add<\(.*\)>/\1/')
[ -n "$scenes" ] || fail "no registered scene found in app/app_delegate.cpp"

# ---- two seeds side by side ----
for seed in 1 2; do
    "$bin" --monkey "$inputs" --seed "$seed" --data-dir "$work/data$seed" \
        --monkey-replay "$work/replay$seed.txt" --trace "$work/trace$seed.jsonl" \
        >"$work/out$seed" 2>"$work/err$seed" &
    echo $! >"$work/pid$seed"
done
for seed in 1 2; do
    wait "$(cat "$work/pid$seed")"
    status=$?
    [ $status -eq 0 ] || { fail "seed $seed: status $status"; cat "$work/err$seed"; }
    tail -n 1 "$work/trace$seed.jsonl" | grep -q '"reason":"monkey","status":0' ||
        fail "seed $seed: the trace does not end with the monkey's normal end"
    grep -q "monkey: seed $seed: $inputs inputs" "$work/err$seed" ||
        fail "seed $seed: no summary line: $(cat "$work/err$seed")"
    grep -q 'runtime error\|AddressSanitizer\|invariant broken' "$work/err$seed" "$work/trace$seed.jsonl" &&
        fail "seed $seed: a sanitizer report or a broken invariant"
    for scene in $scenes; do
        grep -q "\"ev\":\"enter\",\"scene\":\"$scene\"" "$work/trace$seed.jsonl" ||
            fail "seed $seed: $scene was never entered in $inputs inputs"
    done
done

# ---- the replay file is the run ----
"$bin" --script "$work/replay1.txt" --seed 1 --invariants --data-dir "$work/again" \
    --trace "$work/again.jsonl" 2>"$work/again.err"
status=$?
[ $status -eq 0 ] || { fail "replay: status $status"; cat "$work/again.err"; }
# The same events but for the data folder's name in the snapshot's path and the exit's reason.
normal() { head -n -1 "$1" | sed "s#$2#DATA#g"; }
if ! cmp -s <(normal "$work/trace1.jsonl" "$work/data1") <(normal "$work/again.jsonl" "$work/again"); then
    fail "the replay's trace differs from the monkey's"
    diff <(normal "$work/trace1.jsonl" "$work/data1") <(normal "$work/again.jsonl" "$work/again") | head -5
fi

# ---- the grown-ups' check holds against random taps ----
# The monkey avoids only the exit dialog's "yes": it taps the check's keys like any other button.
ups=0
for seed in 1 2; do
    grep -q '"ev":"url"' "$work/trace$seed.jsonl" && fail "seed $seed: a link opened through the check"
    ups=$((ups + $(grep -c '"msg":"parental gate: up' "$work/trace$seed.jsonl")))
done
[ $ups -gt 0 ] || fail "the monkey never met the grown-ups' check in $inputs inputs"
"$bin" --monkey "$inputs" --seed 1 --set parentalGate=false --data-dir "$work/open" \
    --monkey-replay "$work/open.txt" --trace "$work/open.jsonl" 2>/dev/null
grep -q '"ev":"url"' "$work/open.jsonl" ||
    fail "without the check the same run follows no link: the check was never put to the test"

# ---- a process that dies mid-run ----
"$bin" --monkey 1000000 --seed 3 --data-dir "$work/dying" --monkey-replay "$work/dying.txt" \
    2>"$work/dying.err" &
pid=$!
for _ in $(seq 50); do
    written=$(grep -c '^# input' "$work/dying.txt" 2>/dev/null)
    [ "${written:-0}" -gt 20 ] && break
    sleep 0.1
done
kill -SEGV $pid
wait $pid
status=$?
[ $status -ne 0 ] || fail "dying: status 0 after SIGSEGV"
note=$(grep 'crashed the game' "$work/dying.err")
if [ -z "$note" ]; then
    fail "dying: no note on standard error: $(head -c 300 "$work/dying.err")"
else
    n=$(echo "$note" | sed -n 's/.*, input \([0-9]*\) (.*/\1/p')
    grep -q "^# input $n:" "$work/dying.txt" || fail "dying: input $n is not in the replay file"
    echo "$note" | grep -q "replay: minimart --script $work/dying.txt --seed 3 --invariants" ||
        fail "dying: the note does not say how to replay: $note"
fi

# ---- bad options ----
printf 'wait 1\n' >"$work/script.txt"
while IFS='|' read -r args expected; do
    # shellcheck disable=SC2086
    "$bin" $args --data-dir "$work/bad" >"$work/bad.out" 2>"$work/bad.err"
    status=$?
    [ $status -eq 2 ] || fail "$args: status $status, not 2"
    grep -q -- "$expected" "$work/bad.err" || fail "$args: no '$expected' in: $(cat "$work/bad.err")"
done <<LIST
--monkey 0|--monkey: '0' is out of range
--monkey ten|--monkey: 'ten' is not a whole number
--monkey 5 --script $work/script.txt|--monkey: cannot be combined with --script
--monkey 5 --monkey-replay $work/no/such/folder/r.txt|--monkey-replay: cannot write
LIST

[ $failures -eq 0 ] && echo "monkey: all good" || exit 1
