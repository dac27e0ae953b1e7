#!/usr/bin/env bash
# A damaged store file through the game itself: a store the game wrote (some forty keys, a dozen
# pages) is cut at several lengths or overwritten with garbage, then the game is launched on it.
# Each time the game starts and plays, says once in the log what it did with the file, sets a
# damaged file aside under store.sqlite.corrupt-<time> byte for byte, and the writes it makes
# after the damage are there at the next launch, which finds nothing wrong. An empty file is a
# store with no keys yet: nothing to set aside, nothing to say.
#   tests/e2e/store_damage.sh BIN TOP
set -u
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check NAME CONDITION...
    local name=$1; shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}
store_rows() {  # the rows of the store at FILE, "key|type|value" a line, read by python's sqlite3
    python3 - "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
for key, typ, value in sorted(db.execute("SELECT key, type, value FROM kv")):
    print(f"{key}|{typ}|{value}")
PY
}
# carried_whole ROWS: every "keyN" among the rows holds the value the first run gave it.
carried_whole() {
    python3 -c '
import sys
for line in sys.argv[1].splitlines():
    key, typ, value = line.split("|", 2)
    if key.startswith("key") and value != "value-%s-%s" % (key[3:], "x" * 300):
        sys.exit(f"     {key} holds {value!r}")
' "$1"
}
store_lines() { grep -c '"ev":"log","msg":"key-value store' "$1"; }

# The store as the game leaves it after a run with many outside writes.
sets=()
for i in $(seq 0 99); do sets+=(--set "key$i=value-$i-$(printf "x%.0s" $(seq 1 300))"); done
printf 'ready MainMenu\nwait 0.1\n' > "$work/first.txt"
"$bin" --script "$work/first.txt" --data-dir "$work/good" "${sets[@]}" --trace "$work/good.jsonl" 2>/dev/null
check "the game writes the store to be damaged" test $? -eq 0
good=$work/good/store.sqlite
size=$(stat -c %s "$good")
page=4096
check "the store spans several pages ($size bytes)" test "$size" -ge $((6 * page))

# damage NAME FILE: writes the damaged copy of the good store to FILE.
damage() {
    case $1 in
        empty) : > "$2" ;;
        "cut inside the header") head -c 60 "$good" > "$2" ;;
        "cut after the first page") head -c $page "$good" > "$2" ;;
        "cut mid-page") head -c $((2 * page + page / 2)) "$good" > "$2" ;;
        "last page partial") head -c $((size - page / 2)) "$good" > "$2" ;;
        garbage) head -c "$size" /dev/urandom > "$2" ;;
        "garbage pages inside")
            cp "$good" "$2"
            head -c $((2 * page)) /dev/urandom | dd of="$2" bs=$page seek=2 conv=notrunc 2>/dev/null ;;
    esac
}

printf 'ready MainMenu\ntap 50 70\nset after 5\nwait 0.1\n' > "$work/damaged.txt"
printf 'ready MainMenu\nwait 0.1\n' > "$work/next.txt"
for name in empty "cut inside the header" "cut after the first page" "cut mid-page" \
    "last page partial" garbage "garbage pages inside"; do
    data=$work/data-${name// /-}
    mkdir -p "$data"
    damage "$name" "$data/store.sqlite"
    cp "$data/store.sqlite" "$work/damaged"
    "$bin" --script "$work/damaged.txt" --data-dir "$data" --trace "$work/run.jsonl" 2>"$work/err"
    status=$?
    check "$name: the game starts and plays" test $status -eq 0
    check "$name: the sound switch is traced as stored" grep -qF '"ev":"store","key":"soundState","value":false' "$work/run.jsonl"
    aside=$(find "$data" -name 'store.sqlite.corrupt-*')
    if [ "$name" = empty ]; then
        check "$name: nothing said, nothing set aside" test "$(store_lines "$work/run.jsonl")" -eq 0 -a -z "$aside"
    else
        check "$name: one log line says what was done with the file" test "$(store_lines "$work/run.jsonl")" -eq 1
        check "$name: the line names the file and where it was set aside" \
            grep -qF "\"msg\":\"key-value store $data/store.sqlite is not a readable database (" "$work/run.jsonl"
        check "$name: the damaged file is set aside as it was" cmp -s "$work/damaged" "$aside"
        carried=$(grep -o 'fresh store with the [0-9]* keys still readable' "$work/run.jsonl" | grep -o '[0-9]*')
        echo "     $name: ${carried:-no} keys carried into the fresh store"
    fi
    "$bin" --script "$work/next.txt" --data-dir "$data" --trace "$work/next.jsonl" 2>/dev/null
    check "$name: the next launch plays" test $? -eq 0
    check "$name: the next launch finds nothing wrong" test "$(store_lines "$work/next.jsonl")" -eq 0
    rows=$(store_rows "$data/store.sqlite")
    check "$name: the writes after the damage are kept" \
        sh -c 'echo "$1" | grep -qx "soundState|bool|0" && echo "$1" | grep -qx "after|int|5"' - "$rows"
    check "$name: every key carried holds the value written, whole" carried_whole "$rows"
    check "$name: the next launch reads the sound switch" grep -qF '"ev":"music_volume","volume":0.0' "$work/next.jsonl"
done

echo "store damage: $failures failed"
test $failures -eq 0
