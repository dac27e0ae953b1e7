# Pop: a puff of noise with a short bright tone, like a cork.
sox -R -r 44100 -n -c 1 -b 16 n.wav synth 0.06 pinknoise gain -8 fade q 0.001 0.06 0.05 bandpass 1800 1.5q
sox -R -r 44100 -n -c 1 -b 16 t.wav synth 0.12 sine 1100-500 fade q 0.002 0.12 0.1
sox -R -m -v 0.6 n.wav -v 0.5 t.wav "$OUT" norm -3
