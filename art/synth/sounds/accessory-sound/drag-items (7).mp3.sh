# Ta-da: a quick rising arpeggio (C5 E5 G5 C6) with a held last note, for the last item.
for p in 3 7 10; do
  sox -R -r 44100 -n -c 1 -b 16 "n$p.wav" synth 0.09 pluck %$p gain -6 fade q 0.002 0.09 0.03
done
sox -R -r 44100 -n -c 1 -b 16 top.wav synth 0.5 pluck %15 pluck %22 remix 1v0.7,2v0.3 gain -6 fade q 0.002 0.5 0.35
sox -R n3.wav n7.wav n10.wav top.wav "$OUT" lowpass 6000 norm -3
