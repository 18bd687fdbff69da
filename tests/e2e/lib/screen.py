#!/usr/bin/env python3
"""Reads the screenshot shot.ppm (binary PPM) for the end-to-end scripts.

  screen.py px X Y...  the colour of each pixel named, as "r g b", one line each
  screen.py pointer    "x y" of the menu pointer's tip, or nothing when it is not drawn; found by
                       its pattern, black edges around white, as in Data/Textures/Screen/mouse.bmp
"""
import sys

POINTER = ["B..", "BB.", "BWB", "BWWB", "BWWWB", "BWWWWB", "BWWWWWB", "BWWWWWWB", "BWWWWWWWB", "BWWWWWWWWB"]
BLACK, WHITE = b"\0\0\0", b"\xff\xff\xff"


def load(path="shot.ppm"):
    """The pixel bytes (RGB rows from the top), width and height."""
    data = open(path, "rb").read()
    parts, at = [], 0
    while len(parts) < 4:  # magic, width, height, maximum, each followed by one blank
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        parts.append(data[start:at])
    if int(parts[3]) != 255:
        sys.exit("shot.ppm: not 8 bits a channel")
    return data[at + 1:], int(parts[1]), int(parts[2])


def pixel(pixels, width, x, y):
    i = 3 * (y * width + x)
    return pixels[i:i + 3]


def find_pointer(pixels, width, height):
    def matches(x, y):
        if x + 10 >= width or y + 10 >= height:
            return False
        for dy, row in enumerate(POINTER):
            for dx, c in enumerate(row):
                if c != "." and pixel(pixels, width, x + dx, y + dy) != (BLACK if c == "B" else WHITE):
                    return False
        return True
    # The third row, black-white-black, is rare in a picture: look for it, then check the rest.
    o = pixels.find(BLACK + WHITE + BLACK)
    while o >= 0:
        if o % 3 == 0:
            x, y = (o // 3) % width, (o // 3) // width - 2
            if y >= 0 and matches(x, y):
                return x, y
        o = pixels.find(BLACK + WHITE + BLACK, o + 1)
    return None


def main():
    pixels, width, height = load()
    if sys.argv[1] == "px":
        coords = [int(v) for v in sys.argv[2:]]
        for x, y in zip(coords[::2], coords[1::2]):
            print(*pixel(pixels, width, x, y))
    elif sys.argv[1] == "pointer":
        at = find_pointer(pixels, width, height)
        if at:
            print(*at)


if __name__ == "__main__":
    main()
