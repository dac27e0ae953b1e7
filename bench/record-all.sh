#!/usr/bin/env bash
# record-all.sh REPO OUT: the trace, screenshots and exit status of every demo and end-to-end play
# script, for comparing two builds byte for byte (cmp -r OUT1 OUT2). The cashier script starts at
# its counter; every other script that needs a first scene names it in a "# start:" line.
set -u
top=$1; out=$2; bin=$top/build/release/minimart
rm -rf "$out"; mkdir -p "$out/shots"
for script in "$top"/docs/demo/*.txt "$top"/tests/e2e/*.txt; do
  name=$(basename "$script" .txt)
  start=$(sed -n 's/^# start: *//p' "$script")
  case $name in
    play_grocery) start=GamePlaySceneGroceryShopping;;
    play_vegnfruits) start=GamePlaySceneVegnFruitsShopping;;
    play_crockery) start=GamePlaySceneCrockeryShopping;;
    play_cashier) start=GamePlaySceneCashierItems;;
  esac
  d=${TMPDIR:-/tmp}/minimart-record-$name; rm -rf "$d"; mkdir -p "$d"  # fixed: the trace names it
  "$bin" --script "$script" ${start:+--start "$start"} --data-dir "$d" --shots "$out/shots" \
    --trace "$out/$name.jsonl" 2>"$out/$name.err"
  echo "$name $?" >> "$out/status"
  rm -rf "$d"
done
