"""Decodes an animated GIF or PNG with Pillow, a reader of its own, for the export tests.

Usage: decode_animation.py ANIMATION FRAMES.raw TIMES.txt
Writes every frame as it is seen (each composed onto the ones before), in
8-bit grey, one after the other, and a line of the frames' durations in
milliseconds followed by a line with the loop count ("none" without one).
"""
import sys

from PIL import Image

image = Image.open(sys.argv[1])
durations = []
with open(sys.argv[2], "wb") as frames:
    index = 0
    while True:
        frames.write(image.convert("L").tobytes())
        durations.append(image.info.get("duration", 0))  # a still picture has none
        index += 1
        try:
            image.seek(index)
        except EOFError:
            break
with open(sys.argv[3], "w") as times:
    times.write(" ".join(repr(float(d)) for d in durations) + "\n")
    times.write(str(image.info.get("loop", "none")) + "\n")
