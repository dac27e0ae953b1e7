#!/usr/bin/env bash
# The whole game played headless from the title screen through all five activities and back
# (docs/demo/whole-game.txt): the run ends normally, the scenes come in the order of the game's
# chain — the girls, the boards, every activity reached by the next button of the one before, the
# cashier's end panel home to the boards, their home to the title screen — every screenshot is a
# PNG and the cake's picture is saved.
#   tests/e2e/whole_game.sh BIN TOP [OUT]   OUT keeps the screenshots, the trace and the data
#                                           folder (`make demo`); without it they are thrown away
set -u
bin=$1
top=$2
if [ $# -ge 3 ]; then
    out=$3
    rm -rf "$out"
    mkdir -p "$out"
else
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
fi
script="$top/docs/demo/whole-game.txt"
trace="$out/trace.jsonl"
"$bin" --script "$script" --data-dir "$out/data" --shots "$out" --trace "$trace" 2>"$out/err"
status=$?

scenes=$(grep -o '"ev":"enter","scene":"[A-Za-z]*"' "$trace" | cut -d'"' -f8 | paste -sd' ')
expected="MainMenu GamePlayScenceSelection GamePlayScenceSelectionSecond"
expected="$expected GamePlaySceneGroceryShopping GamePlaySceneVegnFruitsShopping"
expected="$expected GamePlaySceneCakeMaking GamePlaySceneCrockeryShopping GamePlaySceneCashierItems"
expected="$expected GamePlayScenceSelectionSecond MainMenu"
failures=()
[ $status -eq 0 ] || failures+=("exit status $status")
tail -n 1 "$trace" | grep -q '"ev":"exit".*"reason":"script"' || failures+=("last line: $(tail -n 1 "$trace")")
[ "$scenes" = "$expected" ] || failures+=("scenes entered: $scenes")
for shot in $(awk '$1 == "shot" { print $2 }' "$script"); do
    head -c 8 "$out/$shot" 2>/dev/null | grep -q PNG || failures+=("no PNG $shot")
done
head -c 8 "$out/data/GalleryImageName.png" 2>/dev/null | grep -q PNG || failures+=("no cake picture")

if [ ${#failures[@]} -eq 0 ]; then
    echo "ok   whole game: $(echo "$scenes" | wc -w) scenes, $(tail -n 1 "$trace" | grep -o '"t":[0-9.]*' | cut -d: -f2) s"
else
    echo "FAIL whole game:"
    printf '  %s\n' "${failures[@]}"
    tail -n 5 "$out/err"
    exit 1
fi
