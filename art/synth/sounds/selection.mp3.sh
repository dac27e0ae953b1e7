# A short bright pop for taps: a quick upward sine sweep with a tiny second harmonic, fast decay.
sox -R -r 44100 -n -c 1 -b 16 "$OUT" \
  synth 0.09 sine 900-2200 sine 1800-4400 remix 1v0.8,2v0.2 \
  fade q 0.003 0.09 0.07 norm -3
