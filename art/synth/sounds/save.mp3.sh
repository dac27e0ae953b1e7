# Saved: a bright rising three-note chime (E5 G5 C6), the last note left to ring.
sox -R -r 44100 -n -c 1 -b 16 a.wav synth 0.12 pluck %7 gain -6 fade q 0.002 0.12 0.04
sox -R -r 44100 -n -c 1 -b 16 b.wav synth 0.12 pluck %10 gain -6 fade q 0.002 0.12 0.04
sox -R -r 44100 -n -c 1 -b 16 c.wav synth 0.7 sine %15 sine %27 remix 1v0.8,2v0.2 fade q 0.004 0.7 0.6
sox -R a.wav b.wav c.wav "$OUT" norm -3
