#!/usr/bin/env bash
# Runs one document fuzzer on a seed corpus gathered from the repository's own files.
#
#   tests/fuzz/run.sh BUILD_DIR KIND [libFuzzer options...]
#   tests/fuzz/run.sh build/fuzz layout -max_total_time=60
#
# KIND is layout, particles, script or picture; the fuzzer is BUILD_DIR/KIND_fuzz. The seeds are
# copied from the real assets into BUILD_DIR/seeds/KIND at each run (so they follow the assets);
# what the fuzzer finds new goes to BUILD_DIR/corpus/KIND and is kept between runs; the
# hand-made and regression seeds of tests/fuzz/corpus/KIND are read too. A crashing input is
# written to BUILD_DIR/crash-* and the status is not 0.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$1"
kind="$2"
shift 2

seeds="$build/seeds/$kind"
rm -rf "$seeds"
mkdir -p "$seeds" "$build/corpus/$kind"
case "$kind" in
  layout) find "$root/assets" -name '*.csb' -exec cp {} "$seeds/" \; ;;
  particles) cp "$root"/assets/particles/*.plist "$seeds/" ;;
  script) cp "$root"/docs/demo/*.txt "$root"/tests/e2e/*.txt "$seeds/" ;;
  # The small pictures: every kind of PNG the game ships, without the seconds a large one costs.
  picture) find "$root/assets" -name '*.png' -size -4k -exec cp {} "$seeds/" \; ;;
  *)
    echo "run.sh: unknown fuzzer kind '$kind' (layout, particles, script or picture)" >&2
    exit 2
    ;;
esac

extra=()
[ -d "$here/corpus/$kind" ] && extra+=("$here/corpus/$kind")
exec "$build/${kind}_fuzz" -artifact_prefix="$build/" "$@" \
  "$build/corpus/$kind" "$seeds" "${extra[@]}"
