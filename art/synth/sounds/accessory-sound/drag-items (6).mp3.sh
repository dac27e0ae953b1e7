# Xylophone: two falling notes (G5, C5), bright and short.
sox -R -r 44100 -n -c 1 -b 16 g.wav synth 0.16 sine %10 sine %34 remix 1v0.85,2v0.15 fade l 0.002 0.16 0.15
sox -R -r 44100 -n -c 1 -b 16 c.wav synth 0.3 sine %3 sine %27 remix 1v0.85,2v0.15 fade l 0.002 0.3 0.28
sox -R g.wav c.wav "$OUT" norm -3
