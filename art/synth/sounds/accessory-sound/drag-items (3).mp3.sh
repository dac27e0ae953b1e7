# Wood block: two quick knocks, hollow and dry.
sox -R -r 44100 -n -c 1 -b 16 k1.wav synth 0.09 sine 880 sine 1320 remix 1,2 fade l 0.001 0.09 0.085
sox -R -r 44100 -n -c 1 -b 16 k2.wav synth 0.12 sine 660 sine 990 remix 1,2 fade l 0.001 0.12 0.115
sox -R k1.wav k2.wav "$OUT" norm -3
