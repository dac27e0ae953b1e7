#!/usr/bin/env bash
# Damaged assets: each file under assets/ in turn missing, cut to half its length or replaced by
# garbage of its length, in a copy of the folder of its own (hard links to the rest). The game is
# driven through every scene on each copy: by the monkey (`--monkey N --seed S`) when the binary
# has it, else by the whole-game script without its screenshots. Each run must end normally, or,
# with the script, in a script error (status 2: a damaged layout can lack the node a `tap-node`
# names); never a crash, a sanitizer report or a hang. When the game uses the file, its log must
# name it.
#
# "Uses" comes from a clean run of the same driver under strace: the asset files that run opened
# or looked up (a sound is only looked up headless, never opened). A file it used must be named
# in a log line of the damaged run when it is missing, and when it is cut or garbage unless it is
# a sound: the headless run has no audio device and decodes no sound, so a damaged sound is
# checked on SDL's dummy audio device by the audio engine's unit tests instead.
#
#   tests/e2e/asset_faults.sh BIN TOP [--all] [--sample N] [--seed S] [--jobs J]
# Without --all a sample of N cases (default 48) is run, chosen by the seed (printed; by default
# it changes from run to run, so that successive runs cover different files); --all runs every
# file with every damage (`make faults`). Exit status 0 when every case passes, 1 otherwise, 77
# (skipped) without strace.
set -u
bin=$1
top=$2
shift 2
all=false
sample=48
seed=$(( $(date +%s) % 100000 ))
jobs=4
while [ $# -gt 0 ]; do
    case $1 in
        --all) all=true ;;
        --sample) sample=$2; shift ;;
        --seed) seed=$2; shift ;;
        --jobs) jobs=$2; shift ;;
        *) echo "asset_faults: unknown option '$1'" >&2; exit 2 ;;
    esac
    shift
done
if ! command -v strace >/dev/null; then
    echo "skip: strace is not installed (scripts/install-deps test brings it); assets not tested"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP

# The driver: the monkey when the binary has one, else the whole game's script.
if "$bin" --help 2>&1 | grep -q -- '--monkey'; then
    drive=(--headless --monkey 400 --seed "$seed")
    driver="monkey, 400 inputs, seed $seed"
    monkey=yes  # each run writes its replay file beside its trace
else
    grep -v '^shot' "$top/docs/demo/whole-game.txt" > "$work/whole.txt"
    drive=(--script "$work/whole.txt")
    driver="the whole-game script"
    monkey=
fi

# A copy of assets/ that shares the files: each case replaces one name in it by a file of its
# own (never writes into a shared file, which is the repository's).
copy_assets() {
    cp -al "$top/assets" "$1" 2>/dev/null || { rm -rf "$1"; cp -r "$top/assets" "$1"; }
}

# ---- the clean run: which files the game uses ----
copy_assets "$work/clean"
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -qq -e trace=%file -o "$work/strace" \
    timeout 300 "$bin" "${drive[@]}" --assets "$work/clean" --data-dir "$work/clean-data" \
    --trace "$work/clean.jsonl" ${monkey:+--monkey-replay "$work/clean-replay.txt"} \
    >/dev/null 2>"$work/clean.err"
status=$?
if [ $status -ne 0 ]; then
    echo "FAIL the clean run: status $status"
    tail -n 5 "$work/clean.err"
    exit 1
fi
# Paths under the clean copy that a call found (its result is not -1).
grep -v ' = -1 ' "$work/strace" | grep -o "\"$work/clean/[^\"]*\"" | tr -d '"' |
    sed "s#^$work/clean/##" | sort -u > "$work/touched"
(cd "$top/assets" && find . -type f | sed 's#^\./##' | LC_ALL=C sort) > "$work/files"
grep -Fxf "$work/files" "$work/touched" > "$work/used"
echo "driver: $driver; $(wc -l < "$work/files") asset files, $(wc -l < "$work/used") used by the clean run"

# ---- the cases ----
python3 - "$work/files" "$seed" "$all" "$sample" > "$work/cases" <<'PY'
import random, sys
files = [l.rstrip("\n") for l in open(sys.argv[1]) if l.strip()]
cases = [(d, f) for f in files for d in ("missing", "cut", "garbage")]
if sys.argv[3] != "true":
    random.Random(int(sys.argv[2])).shuffle(cases)
    cases = sorted(cases[: int(sys.argv[4])], key=lambda c: c[1])
for n, (damage, file) in enumerate(cases):
    print(f"{n}\t{damage}\t{file}")
PY
if $all; then
    echo "every file, every damage: $(wc -l < "$work/cases") cases, $jobs at a time"
else
    echo "a sample of $(wc -l < "$work/cases") cases by seed $seed (--seed $seed repeats it; --all runs all)"
fi

# run_case "N<tab>DAMAGE<tab>FILE": one damaged copy, one run; writes "ok ..." or "FAIL ..." to
# the case's result (file names may hold spaces).
run_case() {
    local n damage file
    IFS=$'\t' read -r n damage file <<<"$1"
    local dir=$work/case$n
    mkdir -p "$dir"
    copy_assets "$dir/assets"
    local target=$dir/assets/$file
    local size
    size=$(stat -c %s "$target")
    rm -f "$target"  # a link to the repository's file: replaced, never written into
    case $damage in
        missing) ;;
        cut) head -c $((size / 2)) "$top/assets/$file" > "$target" ;;
        garbage) python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(sys.argv[1]).randbytes(int(sys.argv[2])))' \
            "$seed $file" "$size" > "$target" ;;
    esac
    timeout 300 "$bin" "${drive[@]}" --assets "$dir/assets" --data-dir "$dir/data" \
        --trace "$dir/trace.jsonl" ${monkey:+--monkey-replay "$dir/replay.txt"} \
        >/dev/null 2>"$dir/err"
    local status=$?
    local base=${file##*/}
    local why=
    if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$dir/err"; then
        why="sanitizer report: $(grep -m 1 -E 'ERROR: |runtime error:' "$dir/err")"
    elif [ $status -eq 124 ]; then
        why="no end within 300 s"
    elif [ $status -ne 0 ] && [ $status -ne 2 ]; then
        why="status $status: $(tail -n 1 "$dir/err")"
    elif [ $status -eq 2 ] && ! grep -qE "^minimart: ($work/whole.txt:[0-9]+: |--assets: )" "$dir/err"; then
        why="status 2 that is not a script error: $(tail -n 1 "$dir/err")"
    elif ! tail -n 1 "$dir/trace.jsonl" 2>/dev/null | grep -q '"ev":"exit"'; then
        why="the trace does not end with exit"
    fi
    # The log lines in the trace, and the messages on the terminal (an --assets folder refused
    # for its missing title screen layout says so there).
    local lines
    lines=$( (grep -s '"ev":"log"' "$dir/trace.jsonl"; grep '^minimart: ' "$dir/err") | grep -cF -- "$base")
    if [ -z "$why" ] && grep -qFx -- "$file" "$work/used"; then
        if [ "$damage" = missing ] || [ "${file##*.}" != mp3 -a "${file##*.}" != MP3 ]; then
            [ "$lines" -ge 1 ] || why="used, but no log line names $base"
        fi
    fi
    if [ -n "$why" ]; then
        echo "FAIL $damage $file: $why" > "$dir/result"
    else
        echo "ok   $damage $file (status $status, $lines log lines)" > "$dir/result"
        rm -rf "$dir/assets" "$dir/data"
    fi
}
export -f run_case copy_assets
export work top bin seed monkey
export drive_words="${drive[*]}"

start=$(date +%s)
# The cases through xargs, J at a time; the driver's words go through the environment.
xargs -d '\n' -n 1 -P "$jobs" bash -c 'drive=($drive_words); run_case "$1"' _ < "$work/cases"
elapsed=$(( $(date +%s) - start ))

cat "$work"/case*/result > "$work/results"
failed=$(grep -c '^FAIL' "$work/results")
grep '^FAIL' "$work/results"
[ -n "${FAULTS_LIST:-}" ] && cp "$work/results" "$FAULTS_LIST"
for damage in missing cut garbage; do
    total=$(grep -c "^.... $damage " "$work/results")
    logged=$(grep "^ok   $damage " "$work/results" | grep -vc ', 0 log lines')
    echo "     $damage: $total cases, $logged with a log line naming the file"
done
echo "     $(grep -c '(status 2,' "$work/results") runs ended with status 2 (a script step whose node is missing, or an assets folder refused)"
echo "asset faults: $(wc -l < "$work/results") cases in ${elapsed} s, $failed failed"
test "$failed" -eq 0
