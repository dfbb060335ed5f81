#!/usr/bin/env python3
# Writes the conformance cases of this folder (see README.md) again: each
# movie is packed by deltapress, and the frames a reader must get back are
# the movie's levels (the low four bits), with the chunks after the last
# whole group of eight 0. Usage: make_cases.py DELTAPRESS
import os
import random
import subprocess
import sys

deltapress = os.path.abspath(sys.argv[1])
here = os.path.dirname(os.path.abspath(__file__))


def cmv(width, height, frames):
    out = bytearray(b"ChunkMovie" + bytes([len(frames) & 0xFF, len(frames) >> 8, width, height]))
    for frame in frames:
        out += bytes(frame)
    return bytes(out)


def levels(width, height, frames):
    whole = width * height // 8 * 8
    return [[b & 15 if i < whole else 0 for i, b in enumerate(frame)] for frame in frames]


def case(name, width, height, frames, counts=()):
    source = os.path.join(here, "source.cmv")
    with open(source, "wb") as file:
        file.write(cmv(width, height, frames))
    output = name + ".pmv"
    subprocess.run([deltapress, "source.cmv", output, *map(str, counts)], cwd=here, check=True,
                   stdout=subprocess.DEVNULL)
    os.remove(source)
    with open(os.path.join(here, name + ".cmv"), "wb") as file:
        file.write(cmv(width, height, levels(width, height, frames)))


def last_record_start(data, groups, records):
    at = 0
    for _ in range(records - 1):
        changed = sum(bin(b).count("1") for b in data[at:at + groups])
        at += groups + (changed + 1) // 2
    return at


def cut(name, width, height, frames, into):
    """The movie's PMV cut `into` bytes into its last record; the expected frames are those before."""
    case(name, width, height, frames)
    path = os.path.join(here, name + ".pmv")
    data = open(path, "rb").read()
    keep = last_record_start(data, width * height // 8, len(frames)) + into
    assert keep < len(data)
    open(path, "wb").write(data[:keep])
    whole = len(frames) - 1
    with open(os.path.join(here, name + ".cmv"), "wb") as file:
        file.write(cmv(width, height, levels(width, height, frames[:whole])))


# Each kind of record, in frames of 16 x 1 chunks (two groups).
records = [
    [0, 1, 0, 0, 0, 0, 0, 2] + [0] * 8,            # from the all-zero frame: 41h, then 12h
    [0, 1, 0, 0, 0, 0, 0, 2] + [0] * 8,            # nothing changed: two zero mask bytes
    [0, 1, 0, 0, 9, 0, 0, 2] + [0] * 8,            # one chunk to 9: 90h, an odd count
    [3, 4, 5, 0, 9, 0, 0, 2] + [0] * 8,            # three levels: 34h 50h
    [3, 4, 5, 0, 9, 0, 0, 2] + list(range(1, 9)),  # a whole group from an even half byte
    [6, 4, 5, 0, 9, 0, 0, 2] + list(range(8, 16)), # a whole group from an odd half byte
    [0x16, 0x1F, 5, 0, 9, 0, 0, 2] + [0xF7] * 8,   # bytes above 15 count by their low bits
]
case("records", 16, 1, records)

# 10 x 3 chunks: three groups, and 6 chunks after them that are never stored.
rng = random.Random(23)
tail = [[rng.randrange(256) if rng.random() < 0.5 else 0 for _ in range(30)] for _ in range(5)]
case("tail", 10, 3, tail)

# A movie split by frame counts 4 and 4 into split01.pmv (4 frames), split02 (4) and split03 (2).
drift = [[(x + f) % 16 if (x + f) % 12 < 4 else y for y in range(4) for x in range(12)] for f in range(10)]
case("split", 12, 4, drift, counts=(4, 4))

# A movie without frames: an empty PMV file.
case("empty", 80, 50, [])

# The third record of an 80 x 50 movie cut inside its mask, and inside its levels.
screen = [[(x * y + f * 5) % 16 if x < 20 * (f + 1) else 0 for y in range(50) for x in range(80)] for f in range(3)]
cut("cut_mask", 80, 50, screen, 100)          # 100 of the 500 mask bytes
cut("cut_levels", 80, 50, screen, 500 + 7)    # the mask and 7 level bytes
