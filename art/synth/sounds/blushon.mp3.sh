# The icing flows on: a soft creamy swoosh of pink noise with a gentle falling "splosh" under it.
sox -R -r 44100 -n -c 1 -b 16 swoosh.wav synth 0.45 pinknoise lowpass 2200 highpass 300 fade h 0.12 0.45 0.25 gain -4
sox -R -r 44100 -n -c 1 -b 16 splosh.wav synth 0.3 sine 420-160 fade q 0.01 0.3 0.2 gain -6 pad 0.1
sox -R -m swoosh.wav splosh.wav "$OUT" norm -3
