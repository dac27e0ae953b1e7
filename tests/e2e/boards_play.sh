#!/usr/bin/env bash
# The boards as the hub: reached from the girls, each shop opened from its board with its own line
# and left by its home button back to the boards, and the boards' home back to the title screen.
set -u
bin=$1
top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trace="$work/boards.jsonl"
"$bin" --script "$top/tests/e2e/play_boards.txt" --data-dir "$work/data" --trace "$trace" \
    2>"$work/err"
status=$?
scenes=$(grep -o '"ev":"scene"[^}]*' "$trace" | grep -o '"to":"[A-Za-z]*"' | cut -d'"' -f4 | paste -sd' ')
expected="MainMenu GamePlayScenceSelection GamePlayScenceSelectionSecond GamePlaySceneGroceryShopping"
expected="$expected GamePlayScenceSelectionSecond GamePlaySceneVegnFruitsShopping"
expected="$expected GamePlayScenceSelectionSecond GamePlaySceneCrockeryShopping"
expected="$expected GamePlayScenceSelectionSecond MainMenu"
lines=$(grep -o '"path":"sounds/selectionsound/[0-9].mp3"' "$trace" | cut -d'"' -f4 | paste -sd' ')
want_lines="sounds/selectionsound/0.mp3 sounds/selectionsound/1.mp3 sounds/selectionsound/3.mp3"
if [ $status -eq 0 ] && [ "$scenes" = "$expected" ] && [ "$lines" = "$want_lines" ] &&
    tail -n 1 "$trace" | grep -q '"reason":"script"'; then
    echo "ok   boards: $scenes"
else
    echo "FAIL boards: status $status"
    echo "  scenes: $scenes"
    echo "  lines:  $lines"
    tail -n 5 "$work/err"
    exit 1
fi
