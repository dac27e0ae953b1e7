#!/usr/bin/env bash
# The heavy libraries stay out of the game's start: libcurl, SDL2_mixer and the JVM are opened by
# the run that needs them (a promotion server, an audio device, a Java class path), not by the
# loader. The binary must not require them (readelf -d), and a headless playthrough of the whole
# game, camera included, must not load them (the loader's own account, LD_DEBUG=files).
set -u
bin=$1
top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v readelf >/dev/null || { echo "skip: no readelf"; exit 77; }
failures=0
check() {  # check NAME CONDITION...
    local name=$1; shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}
heavy='libcurl|libSDL2_mixer|libjvm'

readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' > "$work/needed"
check "readelf lists what the binary requires" grep -q '^libSDL2-2\.0\.so' "$work/needed"
check "no heavy library is required" sh -c "! grep -E '$heavy' '$work/needed'"
grep -E "$heavy" "$work/needed"

# The whole game without its screenshots.
grep -v '^shot ' "$top/docs/demo/whole-game.txt" > "$work/play.txt"
LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loader" "$bin" --script "$work/play.txt" \
    --data-dir "$work/data" --trace "$work/trace.jsonl" 2>"$work/stderr"
status=$?
check "the playthrough ends normally" test $status -eq 0
cat "$work"/loader.* > "$work/loaded" 2>/dev/null
check "the loader's account is there" grep -q 'file=libSDL2-2\.0\.so' "$work/loaded"
check "no heavy library is loaded" sh -c "! grep -E 'file=.*($heavy)' '$work/loaded'"
grep -E "file=.*($heavy)" "$work/loaded" | head -3

[ $failures -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
