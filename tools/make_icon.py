#!/usr/bin/env python3
"""Generates the program's icon from the flat game's look: the green home ring on the black
field, the yellow craft on its way home, and two of its white shots. Writes the same drawing as
SVG and as PNG at 48, 64, 128 and 256 pixels (each pixel sampled 4 x 4 times). The output is the
same on every run.
Usage: make_icon.py [output folder] (default: ../packaging/icons).
"""
import math
import os
import struct
import sys
import zlib

# The drawing on a 256 x 256 canvas.
FIELD = (16, 16, 16)
GREEN = (0, 192, 0)
YELLOW = (255, 255, 0)
WHITE = (255, 255, 255)
CORNER = 40                       # the field's rounded corners
RING = (104, 150, 62, 14)         # centre x, y, radius, line width
CRAFT = [(150, 64), (212, 92), (166, 112)]  # the craft: a pointed wedge, outlined
CRAFT_WIDTH = 10
SHOTS = [(196, 166, 7), (222, 140, 7)]  # centre x, y, radius
SIZES = (48, 64, 128, 256)


def svg():
    (cx, cy, r, w), pts = RING, " ".join("%d,%d" % p for p in CRAFT)
    shots = "".join('<circle cx="%d" cy="%d" r="%d" fill="#ffffff"/>' % s for s in SHOTS)
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">\n'
        '<rect x="0" y="0" width="256" height="256" rx="%d" fill="#101010"/>\n'
        '<circle cx="%d" cy="%d" r="%d" fill="none" stroke="#00c000" stroke-width="%d"/>\n'
        '<polygon points="%s" fill="none" stroke="#ffff00" stroke-width="%d" stroke-linejoin="round"/>\n'
        "%s\n</svg>\n" % (CORNER, cx, cy, r, w, pts, CRAFT_WIDTH, shots))


def in_field(x, y):
    # Inside the square with its corners rounded.
    nx = min(max(x, CORNER), 256 - CORNER)
    ny = min(max(y, CORNER), 256 - CORNER)
    return (x - nx) ** 2 + (y - ny) ** 2 <= CORNER ** 2


def near_segment(x, y, a, b, half):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) <= half


def colour_at(x, y):
    """The colour of the drawing at (x, y) on the 256 canvas, or None outside it."""
    if not in_field(x, y):
        return None
    for sx, sy, sr in SHOTS:
        if math.hypot(x - sx, y - sy) <= sr:
            return WHITE
    for i in range(len(CRAFT)):
        if near_segment(x, y, CRAFT[i], CRAFT[(i + 1) % len(CRAFT)], CRAFT_WIDTH / 2.0):
            return YELLOW
    cx, cy, r, w = RING
    if abs(math.hypot(x - cx, y - cy) - r) <= w / 2.0:
        return GREEN
    return FIELD


def png(size):
    rows = []
    scale = 256.0 / size
    for py in range(size):
        row = bytearray(b"\0")  # filter: none
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(4):
                for sx in range(4):
                    c = colour_at((px + (sx + 0.5) / 4) * scale, (py + (sy + 0.5) / 4) * scale)
                    if c:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 255
            a = acc[3] // 16
            row += bytes([acc[0] * 255 // max(acc[3], 1), acc[1] * 255 // max(acc[3], 1),
                          acc[2] * 255 // max(acc[3], 1), a]) if a else b"\0\0\0\0"
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..",
                                                             "packaging", "icons")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "quillmere.svg"), "w", newline="\n") as f:
        f.write(svg())
    for size in SIZES:
        with open(os.path.join(out, "quillmere-%d.png" % size), "wb") as f:
            f.write(png(size))


if __name__ == "__main__":
    main()
