#!/usr/bin/env bash
# Every demo script in docs/demo runs to its end on a fresh data directory and writes its shots.
set -u
bin=$1
top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for script in "$top"/docs/demo/*.txt; do
    name=$(basename "$script" .txt)
    start=$(sed -n 's/^# start: *//p' "$script")
    "$bin" --script "$script" ${start:+--start "$start"} --data-dir "$work/data-$name" --shots "$work/shots" \
        --trace "$work/$name.jsonl" 2>"$work/$name.err"
    status=$?
    for shot in $(awk '$1 == "shot" { print $2 }' "$script"); do
        if ! head -c 8 "$work/shots/$shot" 2>/dev/null | grep -q PNG; then
            echo "FAIL $name: no PNG $shot"; failures=$((failures + 1))
        fi
    done
    if [ $status -ne 0 ] || ! tail -n 1 "$work/$name.jsonl" | grep -q '"reason":"script"'; then
        echo "FAIL $name: status $status"; cat "$work/$name.err"; failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
done
echo "demos: $failures failed"
test $failures -eq 0
