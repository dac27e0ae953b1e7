#!/usr/bin/env bash
# --start into every registered scene, then what a player does: Back (open, close), taps all over
# the screen, a scene switch and Back again in whatever scene that leads to. Every run ends at its
# script's end with status 0, the sanitizer build says nothing, and the named scene is entered and
# ready in the frame of its fade-0 switch.
set -u
bin=$1
top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

scenes=$(grep -o 'add<[A-Za-z]*>' "$top/app/app_delegate.cpp" | sed 's/add<\(.*\)>/\1/')
[ -n "$scenes" ] || fail "no registered scene found in app/app_delegate.cpp"

for scene in $scenes; do
    # The title screen's play button (at the bottom, in the middle) is its switch: the taps leave
    # it for last.
    case $scene in
        MainMenu) switch=playBtn; spare="480 60" ;;
        *) switch=home; spare="" ;;
    esac
    {
        echo "wait 1"
        echo "key back"
        echo "wait 1"
        echo "key back"
        echo "wait 2"
        for x in 60 240 480 720 900; do
            for y in 60 320 580; do [ "$x $y" = "$spare" ] || echo "tap $x $y"; done
        done
        echo "wait 3"
        echo "tap-node $switch"
        echo "wait 2"
        echo "key back"
        echo "wait 1"
        echo "tap 480 320"
        echo "key back"
        echo "wait 1"
    } > "$work/$scene.txt"
    "$bin" --script "$work/$scene.txt" --start "$scene" --data-dir "$work/data-$scene" \
        --trace "$work/$scene.jsonl" 2>"$work/$scene.err"
    status=$?
    if [ $status -ne 0 ] || ! tail -n 1 "$work/$scene.jsonl" | grep -q '"reason":"script"'; then
        fail "$scene: status $status"; head -n 20 "$work/$scene.err"; continue
    fi
    if grep -q -e 'ERROR: AddressSanitizer' -e 'runtime error:' -e 'ERROR: LeakSanitizer' "$work/$scene.err"; then
        fail "$scene: sanitizer report"; head -n 20 "$work/$scene.err"; continue
    fi
    # The fade-0 switch, its enter and its ready share one time stamp.
    t=$(grep -m1 "\"ev\":\"scene\",\"fade\":0,\"to\":\"$scene\"" "$work/$scene.jsonl" | sed 's/^{"t":\([0-9.]*\),.*/\1/')
    if [ "$scene" != MainMenu ] && { [ -z "$t" ] ||
        ! grep -q "{\"t\":$t,\"ev\":\"enter\",\"scene\":\"$scene\"}" "$work/$scene.jsonl" ||
        ! grep -q "{\"t\":$t,\"ev\":\"ready\",\"scene\":\"$scene\"}" "$work/$scene.jsonl"; }; then
        fail "$scene: no fade-0 switch with enter and ready in its frame"; continue
    fi
    echo "ok   $scene"
done
echo "start every scene: $failures failed"
test $failures -eq 0
