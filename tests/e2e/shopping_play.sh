#!/usr/bin/env bash
# Each shopping activity played to its end by a script: every item is dropped into the cart (its
# move animation plays), and the activity completes (the completion burst restarts).
set -u
bin=$1
top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for pair in grocery:GamePlaySceneGroceryShopping:16 vegnfruits:GamePlaySceneVegnFruitsShopping:16 \
            crockery:GamePlaySceneCrockeryShopping:11; do
    IFS=: read -r name scene items <<<"$pair"
    trace="$work/$name.jsonl"
    "$bin" --script "$top/tests/e2e/play_$name.txt" --start "$scene" --data-dir "$work/data-$name" \
        --trace "$trace" 2>"$work/$name.err"
    status=$?
    moves=$(grep -c '"ev":"anim".*"name":"btn[0-9]*Move"' "$trace")
    completed=$(grep -c '"ev":"particle","file":"particles/explosion.plist"' "$trace")
    if [ $status -eq 0 ] && [ "$moves" -eq "$items" ] && [ "$completed" -eq 1 ]; then
        echo "ok   $name: $moves items in the cart, completed"
    else
        echo "FAIL $name: status $status, $moves of $items items in the cart, completion $completed"
        tail -n 5 "$work/$name.err"
        failures=$((failures + 1))
    fi
done
echo "shopping: $failures failed"
test $failures -eq 0
