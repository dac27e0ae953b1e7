# Soft thump: a low, cushioned landing with a breath of noise.
sox -R -r 44100 -n -c 1 -b 16 low.wav synth 0.22 sine 190-70 fade q 0.003 0.22 0.18
sox -R -r 44100 -n -c 1 -b 16 air.wav synth 0.22 brownnoise fade q 0.002 0.22 0.2 lowpass 900 vol 0.5
sox -R -m low.wav air.wav "$OUT" norm -3
