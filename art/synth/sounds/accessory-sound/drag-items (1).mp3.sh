# Boing: a springy tone whose pitch wobbles up and down and settles.
sox -R -r 44100 -n -c 1 -b 16 "$OUT" synth 0.5 triangle 220 gain -8 \
  bend 0,700,0.05 0,-900,0.07 0,600,0.07 0,-500,0.08 0,300,0.08 \
  lowpass 2500 fade q 0.005 0.5 0.25 norm -3
