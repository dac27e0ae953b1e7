#!/usr/bin/env bash
# The cashier counter played by a script from its start to the end panel and out by replay: all
# twelve items reach the price spot, all 23 display symbols show, three bills are paid, the last
# customer leaves, and the title screen comes.
set -u
bin=$1
top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trace="$work/cashier.jsonl"
"$bin" --script "$top/tests/e2e/play_cashier.txt" --start GamePlaySceneCashierItems \
    --data-dir "$work/data" --trace "$trace" 2>"$work/err"
status=$?
moves=$(grep -c '"ev":"anim".*"name":"cust[1-3]Btn[1-4]Move"' "$trace")
symbols=$(grep -c '"node":"cust[1-3]CalItem[1-9]","visible":true' "$trace")
paid=$(grep -c '"path":"sounds/speaking-sound/in-last-when-oayment-done.MP3"' "$trace")
out=$(grep -c '"name":"customer3Out"' "$trace")
panel=$(grep -c '"node":"gameDoneBg","visible":true' "$trace")
# The title screen is ready twice: at launch, before --start, and after replay.
menu=$(grep -c '"ev":"ready","scene":"MainMenu"' "$trace")
if [ $status -eq 0 ] && [ "$moves" -eq 12 ] && [ "$symbols" -eq 23 ] && [ "$paid" -eq 3 ] &&
    [ "$out" -eq 1 ] && [ "$panel" -eq 1 ] && [ "$menu" -eq 2 ]; then
    echo "ok   cashier: 12 items, 23 symbols, 3 bills paid, end panel, replay to the title screen"
else
    echo "FAIL cashier: status $status, $moves items, $symbols symbols, $paid paid, out $out," \
        "panel $panel, title screen $menu"
    tail -n 5 "$work/err"
    exit 1
fi
