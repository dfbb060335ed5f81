#!/usr/bin/env python3
"""Writes a PNG of one colour, WIDTH x HEIGHT pixels of BITS bits in KIND
("grey" or "rgba"): a small file of any size of picture, a decompression
bomb. Usage: large_png.py WIDTH HEIGHT BITS KIND OUTPUT"""
import struct
import sys
import zlib

width, height, bits, kind, output = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
channels, colour_type = (1, 0) if kind == "grey" else (4, 6)


def chunk(name, data):
    return struct.pack(">I", len(data)) + name + data + struct.pack(">I", zlib.crc32(name + data))


row = b"\0" + b"\x80" * (width * channels * bits // 8)  # no filter, mid grey
packer = zlib.compressobj(9)
pixels = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
with open(output, "wb") as file:
    file.write(b"\x89PNG\r\n\x1a\n")
    file.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bits, colour_type, 0, 0, 0)))
    file.write(chunk(b"IDAT", pixels))
    file.write(chunk(b"IEND", b""))
