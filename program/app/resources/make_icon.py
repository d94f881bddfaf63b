#!/usr/bin/env python3
"""Draws the program's icon and writes Uninstall.ico: 32x32 and 16x16 images, each in 256 colours
and in 32-bit colour with alpha. Run it again after changing the drawing; the .ico is kept in the
repository so that a build needs no Python.

The picture: a brown cardboard box (the product) with a red round badge carrying a white bar
(being removed) at its lower right.
"""
import math
import struct
import sys
from pathlib import Path

SUPERSAMPLE = 4


def inside_box(x, y):
    """Colour (r, g, b) of the box at (x, y) in the unit square, or None outside it."""
    # Front face, top flap (lighter) and a tape strip down the middle.
    if 0.10 <= x <= 0.78 and 0.34 <= y <= 0.88:
        if abs(x - 0.44) < 0.06:
            return (226, 196, 140)
        return (176, 124, 64)
    if 0.10 <= x <= 0.78 and 0.18 <= y < 0.34:
        if abs(x - 0.44) < 0.06:
            return (236, 210, 160)
        return (204, 152, 88)
    return None


def badge(x, y):
    """Colour of the removal badge at (x, y), or None outside it."""
    cx, cy, r = 0.72, 0.72, 0.25
    d = math.hypot(x - cx, y - cy)
    if d > r:
        return None
    if d > r - 0.045:
        return (140, 16, 16)
    if abs(y - cy) < 0.055 and abs(x - cx) < 0.15:
        return (255, 255, 255)
    return (214, 40, 32)


def outline(x, y):
    """A dark edge around the box so that it stands out on light and dark backgrounds."""
    on_x = 0.08 <= x <= 0.80
    on_y = 0.16 <= y <= 0.90
    if on_x and on_y and not (0.10 <= x <= 0.78 and 0.18 <= y <= 0.88):
        return (72, 44, 16)
    return None


def sample(x, y):
    for layer in (badge, outline, inside_box):
        colour = layer(x, y)
        if colour is not None:
            return colour
    return None


def render(size):
    """Rows (top first) of (r, g, b, a) pixels."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            total = [0, 0, 0]
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    colour = sample((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    if colour is not None:
                        hits += 1
                        for i in range(3):
                            total[i] += colour[i]
            if hits:
                row.append(tuple(t // hits for t in total) + (255 * hits // (n * n),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def palette_256():
    """The 6x6x6 colour cube and 40 greys: 256 entries."""
    levels = [0, 51, 102, 153, 204, 255]
    colours = [(r, g, b) for r in levels for g in levels for b in levels]
    colours += [(int(i * 255 / 39),) * 3 for i in range(40)]
    return colours


def nearest(colours, rgb):
    return min(range(len(colours)),
               key=lambda i: sum((colours[i][k] - rgb[k]) ** 2 for k in range(3)))


def and_mask(rows, size):
    stride = ((size + 31) // 32) * 4
    data = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, pixel in enumerate(row):
            if pixel[3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        data += bytes(bits)
    return data


def image_32(rows, size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    return header + pixels + and_mask(rows, size)


def image_8(rows, size):
    colours = palette_256()
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    palette = b"".join(bytes((c[2], c[1], c[0], 0)) for c in colours)
    stride = (size + 3) // 4 * 4
    pixels = b""
    for row in reversed(rows):
        line = bytes(0 if p[3] < 128 else nearest(colours, p) for p in row)
        pixels += line + bytes(stride - size)
    return header + palette + pixels + and_mask(rows, size)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("Uninstall.ico")
    images = []
    for size in (32, 16):
        rows = render(size)
        images.append((size, 8, image_8(rows, size)))
        images.append((size, 32, image_32(rows, size)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    blobs = b""
    for size, bits, blob in images:
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, bits, len(blob), offset)
        offset += len(blob)
        blobs += blob
    out.write_bytes(directory + entries + blobs)


if __name__ == "__main__":
    main()
