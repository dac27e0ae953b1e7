# Blip: a bubbly upward chirp.
sox -R -r 44100 -n -c 1 -b 16 "$OUT" synth 0.14 square 300-1000 gain -8 lowpass 3000 fade q 0.003 0.14 0.06 norm -4
