#!/usr/bin/env bash
# The cake decorated with each category and saved, played by its demo script: three landings (one
# sound of each category), a capture that succeeded, and the saved picture a real 960 x 640 PNG.
set -u
bin=$1
top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" --script "$top/docs/demo/cake.txt" --start GamePlaySceneCakeMaking --data-dir "$work/data" \
    --shots "$work/shots" --trace "$work/trace.jsonl" 2>"$work/err"
status=$?
landed=0
for sound in lipstick blushon ear-rings; do
    n=$(grep -c "\"ev\":\"effect\".*\"path\":\"sounds/$sound.mp3\"" "$work/trace.jsonl")
    [ "$n" -eq 1 ] && landed=$((landed + 1))
done
saved=$(grep -c '"ev":"capture".*"ok":true' "$work/trace.jsonl")
picture="$work/data/GalleryImageName.png"
size=$(python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); \
print('%dx%d' % struct.unpack('>II', d[16:24]) if d[:8] == b'\x89PNG\r\n\x1a\n' else 'none')" \
    "$picture" 2>/dev/null || echo none)
if [ $status -eq 0 ] && [ $landed -eq 3 ] && [ "$saved" -eq 1 ] && [ "$size" = 960x640 ]; then
    echo "ok   cake: 3 categories landed, saved a $size picture"
else
    echo "FAIL cake: status $status, $landed of 3 categories landed, $saved saved, picture $size"
    tail -n 5 "$work/err"
    exit 1
fi
