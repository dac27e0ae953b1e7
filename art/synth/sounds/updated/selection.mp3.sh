# A short two-note chime (C6 then G6), bell-like: a sine with a quiet octave, ringing out.
sox -R -r 44100 -n -c 1 -b 16 a.wav synth 0.35 sine %15 fade l 0.002 0.35 0.33
sox -R -r 44100 -n -c 1 -b 16 a8.wav synth 0.35 sine %27 fade l 0.002 0.2 0.19 vol 0.3
sox -R -r 44100 -n -c 1 -b 16 b.wav synth 0.45 sine %22 fade l 0.002 0.45 0.43
sox -R -r 44100 -n -c 1 -b 16 b8.wav synth 0.45 sine %34 fade l 0.002 0.25 0.24 vol 0.3
sox -R -m a.wav a8.wav first.wav
sox -R -m b.wav b8.wav second.wav
sox -R first.wav -c 1 first-pad.wav pad 0 0.45
sox -R second.wav -c 1 second-late.wav pad 0.09
sox -R -m first-pad.wav second-late.wav "$OUT" trim 0 0.6 norm -3
