#!/usr/bin/env python3
"""Writes an animated GIF of COUNT pictures of one pixel each on a SIDE x SIDE
screen: a few bytes a picture, yet every picture is decoded at the screen's
whole size. Usage: tiny_frames_gif.py COUNT SIDE OUTPUT"""
import struct
import sys

count, side, output = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
gif = bytearray(b"GIF89a" + struct.pack("<HH", side, side) + bytes([0x80, 0, 0]) + bytes([0, 0, 0, 255, 255, 255]))
gif += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loops for ever
for i in range(count):
    gif += b"\x21\xf9\x04\x00" + struct.pack("<H", 1) + b"\x00\x00"  # shown for 1/100 s
    gif += b"\x2c" + struct.pack("<HHHH", i % side, (i // side) % side, 1, 1) + b"\x00"
    gif += b"\x02\x02\x44\x01\x00"  # LZW codes of 3 bits: clear, pixel 1, end
gif += b"\x3b"
with open(output, "wb") as file:
    file.write(gif)
