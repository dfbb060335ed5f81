#!/usr/bin/env python3
"""Draws the bundled sample: a shaded ball bouncing over a floor, 32 frames of
64 x 40 pixels, written as 256-colour PCX pictures whose pixel values are the
brightness levels 0..15, and the data file that lists them."""

import math
import os
import struct

WIDTH, HEIGHT, FRAMES = 64, 40, 32
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ball")


def frame_pixels(f):
    t = f / FRAMES
    cx = 8 + (WIDTH - 16) * (0.5 - 0.5 * math.cos(2 * math.pi * t))
    cy = 28 - 22 * abs(math.sin(2 * math.pi * t))
    radius = 7.0
    pixels = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            level = 0
            if y >= 36:
                level = 3 + (x // 4 + y + f) % 3  # a moving floor
            d = math.hypot(x - cx, y - cy)
            if d <= radius:
                # light from the upper left
                lx, ly = cx - 3, cy - 3
                shade = 1 - math.hypot(x - lx, y - ly) / (2 * radius)
                level = max(1, min(15, round(15 * shade)))
            elif y >= 36 and abs(x - cx) < radius * (1 - (cy - 20) / 30) and y < 38:
                level = 1  # shadow
            pixels.append(level)
    return bytes(pixels)


def rle_line(line):
    out = bytearray()
    i = 0
    while i < len(line):
        run = 1
        while i + run < len(line) and run < 63 and line[i + run] == line[i]:
            run += 1
        if run > 1 or line[i] >= 0xC0:
            out += bytes([0xC0 | run, line[i]])
        else:
            out.append(line[i])
        i += run
    return bytes(out)


def pcx(pixels):
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, WIDTH - 1, HEIGHT - 1, 72, 72)
    header += bytes(48) + bytes([0, 1]) + struct.pack("<HH", WIDTH, 1)
    header += bytes(128 - len(header))
    body = b"".join(rle_line(pixels[y * WIDTH:(y + 1) * WIDTH]) for y in range(HEIGHT))
    palette = bytearray(768)
    for i in range(16):
        palette[3 * i:3 * i + 3] = bytes([i * 17] * 3)
    return header + body + b"\x0c" + bytes(palette)


def main():
    os.makedirs(HERE, exist_ok=True)
    names = []
    for f in range(FRAMES):
        name = "ball%02d.pcx" % f
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(pcx(frame_pixels(f)))
        names.append(name)
    with open(os.path.join(HERE, "ball.dat"), "w", newline="\n") as out:
        out.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
