# A camera shutter: two short clicks of filtered noise and a tiny wind-on whirr between them.
sox -R -r 44100 -n -c 1 -b 16 c1.wav synth 0.025 whitenoise gain -6 highpass 1800 fade q 0.001 0.025 0.02 gain -3
sox -R -r 44100 -n -c 1 -b 16 gap.wav synth 0.07 sine 520-780 gain -20 fade q 0.01 0.07 0.02
sox -R -r 44100 -n -c 1 -b 16 c2.wav synth 0.04 whitenoise gain -6 highpass 1200 lowpass 6000 fade q 0.001 0.04 0.035
sox -R c1.wav gap.wav c2.wav "$OUT" pad 0 0.05 norm -3
