# The end of the cashier counter: a bright fanfare (G4 C5 E5, then a held C major chord with a
# high G) and a shimmer of little bells running up over it.
notes=(-2 3 7)
i=0
for p in "${notes[@]}"; do
  sox -R -r 44100 -n -c 1 -b 16 "n$i.wav" synth 0.16 pluck %$p pluck %$((p + 12)) remix 1v0.7,2v0.3 gain -6 fade q 0.003 0.16 0.04
  i=$((i + 1))
done
sox -R -r 44100 -n -c 1 -b 16 chord.wav synth 1.3 pluck %3 pluck %7 pluck %10 pluck %15 remix 1v0.3,2v0.25,3v0.25,4v0.2 gain -4 fade q 0.003 1.3 0.9
sox -R -r 44100 -n -c 1 -b 16 bells.wav synth 0.05 sine 2093 gain -3 : synth 0.05 sine 2637 gain -3 : synth 0.05 sine 3136 gain -3 : synth 0.05 sine 4186 gain -3 : synth 0.3 sine 3136 gain -3 fade q 0.002 0.3 0.25
sox -R bells.wav bells2.wav gain -14 pad 0.55
sox -R n0.wav n1.wav n2.wav chord.wav melody.wav
sox -R -m melody.wav bells2.wav "$OUT" lowpass 7000 norm -3
