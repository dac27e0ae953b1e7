# A topping lands: a quick sparkly tinkle of high bell notes (G6 C7 E7 G7) that rings out.
i=0
for p in 22 27 31 34; do
  sox -R -r 44100 -n -c 1 -b 16 "n$i.wav" synth 0.5 sine %$p sine %$((p + 12)) remix 1v0.8,2v0.2 \
    fade q 0.002 0.5 0.45 gain -8 pad "0.0$((i * 6))"
  i=$((i + 1))
done
sox -R -m n0.wav n1.wav n2.wav n3.wav "$OUT" norm -3
