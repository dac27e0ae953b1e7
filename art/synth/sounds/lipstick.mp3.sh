# The cake lands on the stand: a soft low thump with a round pop on top.
sox -R -r 44100 -n -c 1 -b 16 thump.wav synth 0.22 sine 220-70 fade q 0.002 0.22 0.18
sox -R -r 44100 -n -c 1 -b 16 pop.wav synth 0.09 sine 500-1200 fade q 0.002 0.09 0.07 gain -8 pad 0.03
sox -R -m thump.wav pop.wav "$OUT" norm -3
