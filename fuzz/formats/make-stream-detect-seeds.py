#!/usr/bin/env python3
"""Writes the seed corpus of stream_detect_fuzzer from the stream and MPEG audio fixtures.

Each seed is what a station would send first: its opening bytes, of which the fuzzer takes the first
4096 as the detection chunk and the rest as the reads that follow (an Ogg Vorbis stream's headers and
first pages, MPEG audio behind a tag or mid-frame, a chained Ogg stream, and an AAC station that must
be refused)."""
import os

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
fixtures = os.path.join(root, "tests", "fixtures")
folder = os.path.join(root, "fuzz", "corpus", "stream_detect_fuzzer")

# Enough for the detection chunk and a few reads; small enough to keep the corpus light.
SEED_BYTES = 24 * 1024


def read(path):
    with open(os.path.join(fixtures, path), "rb") as f:
        return f.read()


def seed(name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data[:SEED_BYTES])


seed("seed-ogg", read("stream/first.ogg"))
# The second logical stream of a chain starts in the middle of the reads.
seed("seed-ogg-chain", read("stream/first.ogg")[-8192:] + read("stream/second.ogg"))
seed("seed-mp3-cbr", read("mp3/cbr128.mp3"))
seed("seed-mp3-low-rate", read("stream/low24.mp3"))
seed("seed-mp3-mpeg25", read("mp3/mpeg25-8000.mp3"))
seed("seed-mp3-tagged", read("mp3/tagged.mp3"))
# Joined mid-frame, as a listener tuning in is.
seed("seed-mp3-mid-frame", read("mp3/vbr.mp3")[1001:])
seed("seed-layer2", read("mp3/layer2.mp2"))
seed("seed-aac", read("stream/station.aac"))
