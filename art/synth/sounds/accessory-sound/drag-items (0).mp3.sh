# Plop: a round drop that falls in pitch, like a pebble into water.
sox -R -r 44100 -n -c 1 -b 16 "$OUT" synth 0.16 sine 700-160 fade q 0.004 0.16 0.1 norm -3
