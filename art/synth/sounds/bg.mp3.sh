# The background music: a cheerful 16-bar loop in C major at 128 beats a minute (30 s), a plucky
# melody over a bouncing bass and soft drums. Every note is cut to whole samples of an eighth
# (11250 samples at 48 kHz), so the three parts stay in step and the loop is exactly 30 s long. The
# last bar rests on G and leads back into the first bar, so the track loops without a seam.
#bake-lame: -b 64
rate=48000
eighth=11250

# note PITCH EIGHTHS VOICE: a file name for one note, made once. PITCH is in semitones from A4
# (-9 = C4), "r" a rest.
note() {
  local pitch="$1" len="$2" voice="$3" file="n_${3}_${1}_${2}.wav"
  if [ ! -e "$file" ]; then
    local samples=$((len * eighth))
    if [ "$pitch" = r ]; then
      sox -R -r "$rate" -n -c 1 -b 16 "$file" trim 0 "${samples}s"
    elif [ "$voice" = lead ]; then
      # A bright pluck doubled by a soft triangle, fading over the note.
      sox -R -r "$rate" -n -c 1 -b 16 "$file" synth "${samples}s" pluck "%$pitch" triangle "%$pitch" \
        remix 1v0.6,2v0.25 fade q 0.004 "${samples}s" "$((samples * 7 / 10))s"
    else
      # The bass: a round triangle, short and bouncy.
      sox -R -r "$rate" -n -c 1 -b 16 "$file" synth "${samples}s" triangle "%$pitch" \
        gain -4 fade q 0.006 "${samples}s" "$((samples * 55 / 100))s"
    fi
  fi
  printf '%s\n' "$file"
}

# The melody, four phrases of four bars, as pitch:eighths (each bar adds up to 8).
melody=(
  7:2 10:2 7:1 5:1 3:2     5:2 2:2 -2:2 2:1 5:1     3:2 7:2 12:3 10:1     8:2 7:1 5:1 3:2 0:2
  7:2 10:2 15:2 10:2       5:1 7:1 5:1 2:1 -2:4     0:1 3:1 7:2 5:1 3:1 7:2   8:2 7:2 5:4
  12:2 10:1 7:1 3:2 7:2    8:2 12:2 10:2 8:2        7:2 3:1 5:1 7:2 10:2  5:3 2:1 5:2 r:2
  7:2 10:2 7:1 5:1 3:2     5:2 2:2 -2:2 2:1 5:1     3:2 0:2 8:2 7:1 5:1   5:2 2:2 -2:2 r:2
)
# The chords, one a bar: C G Am F | C G F G | Am F C G | C G F G, as bass roots.
roots=(-21 -26 -24 -28  -21 -26 -28 -26  -24 -28 -21 -26  -21 -26 -28 -26)

lead=()
for n in "${melody[@]}"; do
  lead+=("$(note "${n%%:*}" "${n##*:}" lead)")
done
sox -R "${lead[@]}" lead.wav

bass=()
for r in "${roots[@]}"; do
  # root, fifth, octave, fifth: one quarter note each
  for step in 0 7 12 7; do
    bass+=("$(note $((r + step)) 2 bass)")
  done
done
sox -R "${bass[@]}" bass.wav

# The drums, one eighth each: kick on 1 and 3, a soft clap on 2 and 4, a hi-hat between.
sox -R -r "$rate" -n -c 1 -b 16 kick.wav synth "${eighth}s" sine 140-45 gain -2 fade q 0.002 "${eighth}s" 0.2
sox -R -r "$rate" -n -c 1 -b 16 clap.wav synth "${eighth}s" pinknoise gain -8 bandpass 1500 1q \
  fade q 0.002 "${eighth}s" 0.2
sox -R -r "$rate" -n -c 1 -b 16 hat.wav synth "${eighth}s" whitenoise gain -14 highpass 7000 \
  fade q 0.001 "${eighth}s" "$((eighth - 720))s"
bar=(kick.wav hat.wav clap.wav hat.wav kick.wav hat.wav clap.wav hat.wav)
drums=()
for _ in "${roots[@]}"; do
  drums+=("${bar[@]}")
done
sox -R "${drums[@]}" drums.wav

# Peaks at -14 dBFS put the loop near -28 LUFS, about 10 dB under the voice lines (levelled to about
# -17 LUFS by art/bake), so a child hears every word over the music; art/measure-voices checks it.
sox -R -m -v 0.55 lead.wav -v 0.5 bass.wav -v 0.3 drums.wav "$OUT" trim 0 "$((16 * 8 * eighth))s" lowpass 9000 norm -14
