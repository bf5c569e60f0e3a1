# Writes the sox synth chains of one part of a short piece, one argument a line, chains separated by ":".
# Variables: part (lead, bass, pad or drums), seed, key (MIDI note of the tonic), scale (major or minor),
# bpm, bars, voice (the lead's sound: pluck, sine or square).
# Every part lasts exactly bars x 4 beats, so the parts can be mixed sample for sample.
function emit(text,    n, i, words) {
  if (chains++) print ":"
  n = split(text, words, " ")
  for (i = 1; i <= n; i++) print words[i]
}
# Semitones from A 440 of scale degree d (any integer; 7 is the tonic an octave up).
function pitch(d,    octave) {
  octave = int(d / 7)
  if (d < 0 && d % 7) octave--
  return key - 69 + 12 * octave + steps[d - 7 * octave + 1]
}
function tone(d, len, level,    wave, filter) {
  wave = voice == "pluck" ? "pluck" : voice == "square" ? "square" : "sine"
  # The square wave is softened; its level comes first, so that the filter cannot clip.
  filter = voice == "square" ? " lowpass 1600" : ""
  return sprintf("synth %.4f %s %%%d vol %.2f%s fade q 0.005 %.4f %.4f", len, wave, pitch(d), level, filter, len, len * 0.7)
}
function rest(len) { return sprintf("synth %.4f sine 1 vol 0", len) }
# The chord of a bar: a progression of four chords, ending on the tonic.
function chord(bar) { return bar == bars - 1 ? 0 : progression[bar % 4 + 1] }

BEGIN {
  srand(seed)
  beat = 60 / bpm
  split(scale == "major" ? "0 2 4 5 7 9 11" : "0 2 3 5 7 8 10", steps, " ")
  split(scale == "major" ? "0 4 5 3" : "0 5 2 6", progression, " ")
  if (part == "lead") {
    position = 7
    for (bar = 0; bar < bars; bar++) {
      root = chord(bar)
      if (bar == bars - 1) {
        emit(tone(7, 4 * beat, 0.6))
        continue
      }
      for (b = 0; b < 4; b++) {
        # Each bar starts on a tone of its chord; the melody then walks the scale in small steps.
        if (b == 0) position = root + 7 + 2 * int(rand() * 3)
        else position += int(rand() * 5) - 2
        if (position < 4) position = 4
        if (position > 15) position = 15
        r = rand()
        if (b > 0 && r < 0.12) emit(rest(beat))
        else if (r < 0.6) emit(tone(position, beat, 0.6))
        else {
          emit(tone(position, beat / 2, 0.55))
          emit(tone(position + (rand() < 0.5 ? 1 : -1), beat / 2, 0.5))
        }
      }
    }
  } else if (part == "bass") {
    for (bar = 0; bar < bars; bar++) {
      root = chord(bar)
      if (bar == bars - 1) emit(sprintf("synth %.4f triangle %%%d fade q 0.01 %.4f %.4f vol 0.7", 4 * beat, pitch(root - 14), 4 * beat, 3 * beat))
      else for (h = 0; h < 2; h++)
        emit(sprintf("synth %.4f triangle %%%d fade q 0.01 %.4f %.4f vol 0.7", 2 * beat, pitch(root - 14 + 4 * h), 2 * beat, beat))
    }
  } else if (part == "pad") {
    # Two channels: the chord's third on the left, its fifth on the right.
    for (bar = 0; bar < bars; bar++) {
      root = chord(bar)
      emit(sprintf("synth %.4f sine %%%d sine %%%d fade q %.4f %.4f %.4f vol 0.5", 4 * beat, pitch(root + 2), pitch(root + 4), beat, 4 * beat, beat))
    }
  } else if (part == "drums") {
    for (bar = 0; bar < bars - 1; bar++)
      for (b = 0; b < 4; b++) {
        if (b % 2 == 0) emit(sprintf("synth 0.16 sine 110:45 fade q 0.002 0.16 0.12 vol 0.9 pad 0 %.4f", beat - 0.16))
        else emit(sprintf("synth 0.05 whitenoise vol 0.2 highpass 6000 fade q 0.001 0.05 0.045 pad 0 %.4f", beat - 0.05))
      }
    emit(rest(4 * beat))
  }
}
