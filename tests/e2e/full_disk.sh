#!/usr/bin/env bash
# Full disks, made for real: a small tmpfs mounted by the test (64 KiB; root may mount one) holds
# the data folder or the trace. The cake picture, the promotion pictures, the trace and the store
# each meet a disk without room for them:
# - the cake's capture reports ok:false, the controls come back without the save sound, an earlier
#   picture stays as it was, and the scene goes on working;
# - picture downloads that do not fit end ok:false, leave no part file, and the store never marks
#   a picture complete whose file is not the whole picture (a later launch reads the same);
# - a trace that runs out of room stops the run with status 2 and the message, like /dev/full;
# - store writes on a full disk are logged with their key and never traced as stored, and what
#   was stored before is all there afterwards, in a store that opens without being set aside.
# Every mount is undone on the way out, whatever ends the script. Without the right to mount
# (not root, a container that forbids it) the script says so and is skipped (status 77).
#   tests/e2e/full_disk.sh BIN TOP
set -u
. "$(dirname "$0")/lib/feed_server.sh"
bin=$1
top=$2
work=$(mktemp -d)
mounts=()
server_pid=
cleanup() {
    [ -n "$server_pid" ] && { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; }
    for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || umount -l "$m"; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
failures=0
check() {  # check NAME CONDITION...
    local name=$1; shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}
has() { grep -qF -- "$2" "$1"; }
hasNot() { ! grep -qF -- "$2" "$1"; }
lastIsExit() { tail -n 1 "$1" | grep -q '"ev":"exit"'; }

# small_disk DIR: a 64 KiB tmpfs at DIR.
small_disk() {
    mkdir -p "$1"
    mount -t tmpfs -o size=64k,mode=0755 tmpfs "$1" 2>"$work/mount.err" || return 1
    mounts+=("$1")
}
# fill DIR: takes every free block of DIR's file system.
fill() { dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null; sync; true; }
# What the store at FILE holds, one "key|type|value" a line, sorted (python's sqlite3 reads it
# without the game's code).
store_rows() {
    python3 - "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
for key, typ, value in sorted(db.execute("SELECT key, type, value FROM kv")):
    print(f"{key}|{typ}|{value}")
PY
}

if ! small_disk "$work/probe"; then
    echo "skip: cannot mount a tmpfs here ($(head -n 1 "$work/mount.err")); full disks not tested"
    exit 77
fi

# ---- the cake's picture ----
disk=$work/cake
small_disk "$disk" || exit 1
mkdir -p "$disk/data"
earlier=$top/assets/misc/home.png  # a small PNG in the place of an earlier picture
cp "$earlier" "$disk/data/GalleryImageName.png"
cat > "$work/cake.txt" <<'SCRIPT'
ready GamePlaySceneCakeMaking
wait 3.2
tap-node capture
wait 0.5
tap-node item0
wait 0.6
tap-node thumb0_1
wait 1.5
SCRIPT
"$bin" --start GamePlaySceneCakeMaking --script "$work/cake.txt" --data-dir "$disk/data" \
    --trace "$work/cake.jsonl" 2>"$work/cake.err"
status=$?
trace=$work/cake.jsonl
after=$(sed -n '/"ev":"capture"/,$p' "$trace")
check "cake on a full disk: the run ends normally" test $status -eq 0
check "cake: the capture reports ok:false" has "$trace" '"ev":"capture","file":"'"$disk"'/data/GalleryImageName.png","ok":false'
check "cake: one log line names the picture and the reason" \
    test "$(grep -c '"msg":"capture: cannot write '"$disk"'/data/GalleryImageName.png (No space left on device)"' "$trace")" -eq 1
check "cake: no save sound" hasNot "$trace" 'sounds/save.mp3'
check "cake: the capture button comes back" grep -qF '"node":"capture","visible":true' <<<"$after"
check "cake: the scene goes on (a cake lands after the failure)" grep -qF '"path":"sounds/lipstick.mp3"' <<<"$after"
check "cake: the earlier picture is as it was" cmp -s "$earlier" "$disk/data/GalleryImageName.png"
check "cake: no part file" test -z "$(find "$disk" -name '*.part')"

# ---- the promotion pictures ----
mkdir -p "$work/www/pics"
# Each a JPEG's header (16 x 16 pixels), then random bytes: the game marks only pictures complete.
for name in p0 l0 p1 l1; do
    { printf '\377\330\377\300\000\021\010\000\020\000\020'; head -c 24565 /dev/urandom; } > "$work/www/pics/$name.jpg"
done
serve_feed "$work/www" 120
check "the feed server listens" test -n "${base:-}"
[ -n "${base:-}" ] || exit 1
cat > "$work/promo.txt" <<'SCRIPT'
ready MainMenu
wait-net 20
wait 0.1
tap-node playBtn
ready GamePlayScenceSelection
wait 0.5
SCRIPT
disk=$work/promo
small_disk "$disk" || exit 1
timeout 60 "$bin" --script "$work/promo.txt" --data-dir "$disk/data" --promo-server "$base/" \
    --trace "$work/promo.jsonl" 2>"$work/promo.err"
status=$?
trace=$work/promo.jsonl
failed=$(grep -c '"ev":"download_done","file":[^,]*,"ok":false' "$trace")
done_ok=$(grep -c '"ev":"download_done","file":[^,]*,"ok":true' "$trace")
echo "     promotion pictures on the small disk: $done_ok arrived, $failed did not fit"
check "downloads on a full disk: the run ends normally" test $status -eq 0
check "downloads: all four are answered" test $((failed + done_ok)) -eq 4
check "downloads: those that do not fit end ok:false" test "$failed" -ge 1
check "downloads: each failure is logged naming its file" \
    test "$(grep -c '"msg":"download '"$disk"'/data/gameName[0-3].jpg from [^"]*: cannot write: No space left on device"' "$trace")" -eq "$failed"
check "downloads: the game goes on to the girls" has "$trace" '"ev":"ready","scene":"GamePlayScenceSelection"'
check "downloads: no part file" test -z "$(find "$disk" -name '*.part*')"
# A picture the store calls complete is the whole picture from the server; a picture that failed
# left no file under its name.
pictures_sound() {  # pictures_sound LABEL
    local ok=true i file
    local names=(p0 l0 p1 l1)
    store_rows "$disk/data/store.sqlite" > "$work/rows" || ok=false
    for i in 0 1 2 3; do
        file=$disk/data/gameName$i.jpg
        if grep -qx "downloadComplete1gameName$i|bool|1" "$work/rows"; then
            cmp -s "$file" "$work/www/pics/${names[$i]}.jpg" || { echo "     gameName$i marked complete, file not whole"; ok=false; }
        elif grep -q "\"ev\":\"download_done\",\"file\":\"$file\",\"ok\":false" "$trace"; then
            [ ! -e "$file" ] || { echo "     gameName$i failed but a file is there"; ok=false; }
        fi
    done
    $ok
}
check "downloads: every picture marked complete is whole" pictures_sound
kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; server_pid=
# The next launch, the server gone: it reads the same store, opens it whole and plays on.
printf 'ready MainMenu\ntap-node playBtn\nready GamePlayScenceSelection\n' > "$work/later.txt"
timeout 60 "$bin" --script "$work/later.txt" --data-dir "$disk/data" --promo-server "$base/" \
    --trace "$work/later.jsonl" 2>/dev/null
status=$?
trace=$work/later.jsonl
check "downloads: a later launch plays on" test $status -eq 0
check "downloads: the later launch finds the store whole" sh -c "! grep -qE 'not a readable database|cannot be opened' '$trace'"
check "downloads: still no picture marked complete that is not whole" pictures_sound

# ---- the trace ----
disk=$work/trace
small_disk "$disk" || exit 1
grep -v '^shot' "$top/docs/demo/whole-game.txt" > "$work/whole.txt"
"$bin" --script "$work/whole.txt" --data-dir "$work/trace-data" --trace "$disk/t.jsonl" \
    >/dev/null 2>"$work/trace.err"
status=$?
check "trace running out of room: status 2" test $status -eq 2
check "trace running out of room: the message" \
    has "$work/trace.err" "minimart: --trace: cannot write $disk/t.jsonl: No space left on device"
check "trace running out of room: it does not end like a good run" sh -c "! tail -n 1 '$disk/t.jsonl' | grep -q '\"ev\":\"exit\"'"
rm -f "$disk/t.jsonl"
fill "$disk"
printf 'ready MainMenu\nwait 0.5\n' > "$work/short.txt"
"$bin" --script "$work/short.txt" --data-dir "$work/trace-data2" --trace "$disk/t.jsonl" \
    >/dev/null 2>"$work/trace.err"
status=$?
check "trace on a disk full from the start: status 2" test $status -eq 2
check "trace on a disk full from the start: the message" \
    has "$work/trace.err" "minimart: --trace: cannot write $disk/t.jsonl: No space left on device"

# ---- the store ----
disk=$work/store
small_disk "$disk" || exit 1
data=$disk/data
printf 'ready MainMenu\ntap 50 70\nset a 1\nset b hello\nwait 0.2\n' > "$work/store1.txt"
"$bin" --script "$work/store1.txt" --data-dir "$data" --trace "$work/store1.jsonl" 2>/dev/null
check "store: the first run (with room) ends normally" test $? -eq 0
store_rows "$data/store.sqlite" > "$work/before"
check "store: the first run stored the sound switch" grep -qx 'soundState|bool|0' "$work/before"
fill "$disk"
# The sound button switches the music back on, `a` and `c` are new values: none fits.
printf 'ready MainMenu\ntap 50 70\nset a 2\nset c new\nwait 0.2\n' > "$work/store2.txt"
"$bin" --script "$work/store2.txt" --data-dir "$data" --trace "$work/store2.jsonl" 2>/dev/null
status=$?
trace=$work/store2.jsonl
check "store on a full disk: the run ends normally" test $status -eq 0
for key in soundState a c; do
    check "store on a full disk: \"$key\" logged as not stored" \
        grep -qF "\"msg\":\"key-value store $data/store.sqlite: key \\\"$key\\\" not stored: database or disk is full\"" "$trace"
done
check "store on a full disk: the sound switch is not traced as stored" hasNot "$trace" '"ev":"store","key":"soundState","value":true'
check "store on a full disk: the outside writes are not traced as set" \
    sh -c "! grep -qE '\"ev\":\"set\",\"key\":\"(a|c)\"' '$trace'"
# Every write traced as stored is in the file (a key's last: a batch stores the last value of a
# key written twice), the rest as before.
traced_in_store() {
    store_rows "$data/store.sqlite" > "$work/after" || return 1
    python3 - "$trace" "$work/after" <<'PY'
import json, sys
rows = {}
for line in open(sys.argv[2]):
    key, typ, value = line.rstrip("\n").split("|", 2)
    rows[key] = value
traced = {}
for line in open(sys.argv[1]):
    e = json.loads(line)
    if e["ev"] in ("store", "set"):
        traced[e["key"]] = e["value"]
bad = 0
for key, v in traced.items():
    want = str(int(v)) if isinstance(v, bool) else str(v)
    if rows.get(key) != want:
        print(f"     {key} traced as {v!r}, the store holds {rows.get(key)!r}")
        bad += 1
sys.exit(1 if bad else 0)
PY
}
check "store on a full disk: what was traced as stored is in the file" traced_in_store
check "store on a full disk: nothing stored before is lost or changed" cmp -s "$work/before" "$work/after"
rm -f "$disk/filler"
printf 'ready MainMenu\nwait 0.2\n' > "$work/store3.txt"
"$bin" --script "$work/store3.txt" --data-dir "$data" --trace "$work/store3.jsonl" 2>/dev/null
check "store: the next launch with room ends normally" test $? -eq 0
check "store: the next launch opens the store whole" hasNot "$work/store3.jsonl" 'key-value store'
check "store: nothing set aside, no journal left" test -z "$(find "$data" -name '*.corrupt*' -o -name '*-journal')"
check "store: the sound switch stored before the full disk holds" has "$work/store3.jsonl" '"ev":"music_volume","volume":0.0'

# ---- a damaged store on a full disk ----
# No fresh store fits: the damaged file stays in its place, and the next launch with room carries
# the keys it still holds.
disk=$work/damaged
small_disk "$disk" || exit 1
data=$disk/data
sets=()
for i in $(seq 10 49); do sets+=(--set "key$i=$(printf 'v%.0s' $(seq 1 300))"); done
"$bin" --script "$work/store1.txt" --data-dir "$data" "${sets[@]}" 2>/dev/null
check "damaged store: the first run ends normally" test $? -eq 0
size=$(stat -c %s "$data/store.sqlite")
head -c $((size - 1000)) "$data/store.sqlite" > "$work/cut.sqlite"  # cut inside its last page
cp "$work/cut.sqlite" "$data/store.sqlite"
fill "$disk"
"$bin" --script "$work/store3.txt" --data-dir "$data" --trace "$work/damaged1.jsonl" 2>/dev/null
check "damaged store on a full disk: the run ends normally" test $? -eq 0
check "damaged store on a full disk: the file is left in place, and the log says so" \
    has "$work/damaged1.jsonl" "left it in place for the next launch"
check "damaged store on a full disk: the file is as it was" cmp -s "$work/cut.sqlite" "$data/store.sqlite"
check "damaged store on a full disk: nothing set aside" test -z "$(find "$data" -name '*.corrupt*')"
rm -f "$disk/filler"
"$bin" --script "$work/store3.txt" --data-dir "$data" --trace "$work/damaged2.jsonl" 2>/dev/null
check "damaged store, then room: the run ends normally" test $? -eq 0
check "damaged store, then room: the file is set aside" test -n "$(find "$data" -name '*.corrupt*')"
store_rows "$data/store.sqlite" > "$work/carried"
check "damaged store, then room: the keys it held are carried" \
    sh -c "grep -qx 'a|int|1' '$work/carried' && grep -qx 'b|string|hello' '$work/carried'"

echo "full disk: $failures failed"
test $failures -eq 0
