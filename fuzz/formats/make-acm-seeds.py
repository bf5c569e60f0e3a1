#!/usr/bin/env python3
"""Writes the seed corpora of the PCM, float and G.711 conversion targets from the audio fixtures.

Each seed is what acm_codec_fuzzer.cpp reads: a byte choosing the tag (bit 7: extensible), the
channel count - 1, the block align, the bits per sample, the output buffer size, the count of
extension bytes (0 here), then the data chunk of a fixture."""
import os
import struct

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
fixtures = os.path.join(root, "tests", "fixtures", "audio")


def data_chunk(name):
    wave = open(os.path.join(fixtures, name), "rb").read()
    at = 12
    while at + 8 <= len(wave):
        tag, size = wave[at:at + 4], struct.unpack("<I", wave[at + 4:at + 8])[0]
        if tag == b"data":
            return wave[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise SystemExit(name + ": no data chunk")


def seed(target, name, choice, channels, align, bits, output, fixture, length=6000):
    head = struct.pack("<BBHBHB", choice, channels - 1, align, bits, output - 1, 0)
    folder = os.path.join(root, "fuzz", "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(head + data_chunk(fixture)[:length])


# Output sizes that are not a whole number of frames, as the ring's buffers need not be.
seed("acm_pcm_fuzzer", "seed-pcm24-stereo", 0, 2, 6, 24, 4097, "pcm24.wav")
seed("acm_pcm_fuzzer", "seed-pcm32-mono", 0, 1, 4, 32, 1001, "pcm32.wav")
seed("acm_pcm_fuzzer", "seed-pcm8-mono", 0, 1, 1, 8, 777, "pcm8.wav")
seed("acm_pcm_fuzzer", "seed-extensible24-mono", 0x80, 1, 3, 24, 2049, "extensible24.wav")
seed("acm_float_fuzzer", "seed-float32-stereo", 0, 2, 8, 32, 4097, "float32.wav")
seed("acm_float_fuzzer", "seed-float64-mono", 0, 1, 8, 64, 1001, "float64.wav")
seed("acm_float_fuzzer", "seed-extensible-float32", 0x80, 1, 4, 32, 3001, "float32.wav")
seed("acm_g711_fuzzer", "seed-alaw", 0, 1, 1, 8, 1001, "alaw.wav")
seed("acm_g711_fuzzer", "seed-mulaw", 1, 1, 1, 8, 4097, "mulaw.wav")
seed("acm_g711_fuzzer", "seed-alaw-stereo", 0, 2, 2, 8, 2047, "alaw.wav")
