#!/usr/bin/env bash
# tools/voice-lines on the trace of a short run: the lengths come from soxi alone (no other audio
# tool on the path), and without soxi it says what to install and exits 2 instead of failing
# half-way.
set -u
bin=$1
top=$2
soxi=$(command -v soxi) || { echo "skip voice-lines: no soxi (scripts/install-deps bake)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'ready GamePlaySceneCashierItems\nwait 1\n' >"$work/run.txt"
"$bin" --script "$work/run.txt" --start GamePlaySceneCashierItems --data-dir "$work/data" \
    --trace "$work/trace.jsonl" 2>"$work/err" || { echo "FAIL voice-lines: the run failed"; exit 1; }
# A path of python3 and soxi only.
mkdir "$work/path"
# The interpreter itself, not a wrapper script that needs a shell on the path.
ln -s "$(python3 -c 'import sys; print(sys.executable)')" "$work/path/python3"
ln -s "$soxi" "$work/path/soxi"
PATH="$work/path" "$work/path/python3" "$top/tools/voice-lines" "$work/trace.jsonl" >"$work/out" \
    2>"$work/out.err"
status=$?
line=$(grep -F 'speaking-sound/calculate-bill.MP3' "$work/out")
length=$(echo "$line" | awk -F'|' '{gsub(/ /, "", $5); print $5}')
rm "$work/path/soxi"
PATH="$work/path" "$work/path/python3" "$top/tools/voice-lines" "$work/trace.jsonl" >/dev/null \
    2>"$work/bare.err"
bare=$?
if [ $status -eq 0 ] && [[ "$length" =~ ^[0-9]+\.[0-9][0-9]$ ]] && [ "$length" != 0.00 ] &&
    [ $bare -eq 2 ] && grep -q 'install-deps bake' "$work/bare.err"; then
    echo "ok   voice-lines: calculate-bill.MP3 lasts $length s; without soxi it says what to install"
else
    echo "FAIL voice-lines: status $status, length '$length', without soxi status $bare"
    cat "$work/out.err" "$work/bare.err"
    exit 1
fi
