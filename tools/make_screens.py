#!/usr/bin/env python3
"""Generates the 3D game's screen bitmaps under data/Textures/Screen: the console panel, the menu
background, its four buttons (normal and hover) and the mouse pointer.

Plain 24-bit bitmaps drawn with a built-in 5 x 7 pixel font; magenta (255, 0, 255) is the
transparent key colour the game's loader sets, so it marks the holes (button corners, the
pointer's surroundings). The output is the same on every run.
Usage: make_screens.py [data folder] (default: ../data).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_world_fixtures import bmp  # noqa: E402

KEY = (255, 0, 255)
SCREEN_W, SCREEN_H = 1024, 768     # the default display; the game scales both images to its own
CONSOLE_H = 300
BUTTON_W, BUTTON_H = 230, 33
# Where the menu puts its buttons (absolute pixels), so the background can frame them.
BUTTON_Y = {"play": 50, "easy": 336, "hard": 397, "exit": 663}
BUTTON_X = 396

FONT = {
    "A": ".###.|#...#|#...#|#####|#...#|#...#|#...#",
    "B": "####.|#...#|#...#|####.|#...#|#...#|####.",
    "C": ".###.|#...#|#....|#....|#....|#...#|.###.",
    "D": "####.|#...#|#...#|#...#|#...#|#...#|####.",
    "E": "#####|#....|#....|####.|#....|#....|#####",
    "F": "#####|#....|#....|####.|#....|#....|#....",
    "G": ".###.|#...#|#....|#.###|#...#|#...#|.####",
    "H": "#...#|#...#|#...#|#####|#...#|#...#|#...#",
    "I": ".###.|..#..|..#..|..#..|..#..|..#..|.###.",
    "J": "..###|...#.|...#.|...#.|...#.|#..#.|.##..",
    "K": "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#",
    "L": "#....|#....|#....|#....|#....|#....|#####",
    "M": "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#",
    "N": "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#",
    "O": ".###.|#...#|#...#|#...#|#...#|#...#|.###.",
    "P": "####.|#...#|#...#|####.|#....|#....|#....",
    "Q": ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#",
    "R": "####.|#...#|#...#|####.|#.#..|#..#.|#...#",
    "S": ".####|#....|#....|.###.|....#|....#|####.",
    "T": "#####|..#..|..#..|..#..|..#..|..#..|..#..",
    "U": "#...#|#...#|#...#|#...#|#...#|#...#|.###.",
    "V": "#...#|#...#|#...#|#...#|#...#|.#.#.|..#..",
    "W": "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#.",
    "X": "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#",
    "Y": "#...#|#...#|.#.#.|..#..|..#..|..#..|..#..",
    "Z": "#####|....#|...#.|..#..|.#...|#....|#####",
    "0": ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.",
    "1": "..#..|.##..|..#..|..#..|..#..|..#..|.###.",
    "2": ".###.|#...#|....#|...#.|..#..|.#...|#####",
    "3": "#####|...#.|..#..|...#.|....#|#...#|.###.",
    "4": "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.",
    "5": "#####|#....|####.|....#|....#|#...#|.###.",
    "6": "..##.|.#...|#....|####.|#...#|#...#|.###.",
    "7": "#####|....#|...#.|..#..|.#...|.#...|.#...",
    "8": ".###.|#...#|#...#|.###.|#...#|#...#|.###.",
    "9": ".###.|#...#|#...#|.####|....#|...#.|.##..",
    " ": ".....|.....|.....|.....|.....|.....|.....",
    ":": ".....|..#..|..#..|.....|..#..|..#..|.....",
    ".": ".....|.....|.....|.....|.....|.##..|.##..",
    ",": ".....|.....|.....|.....|.##..|..#..|.#...",
    "-": ".....|.....|.....|#####|.....|.....|.....",
    "/": ".....|....#|...#.|..#..|.#...|#....|.....",
    "?": ".###.|#...#|....#|...#.|..#..|.....|..#..",
    "~": ".....|.....|.#...|#.#.#|...#.|.....|.....",
    ">": ".#...|..#..|...#.|....#|...#.|..#..|.#...",
    "<": "...#.|..#..|.#...|#....|.#...|..#..|...#.",
    "=": ".....|.....|#####|.....|#####|.....|.....",
}
GLYPH_W, GLYPH_H = 5, 7


class Canvas:
    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.rows = [[fill] * width for _ in range(height)]

    def put(self, x, y, rgb):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = rgb

    def rect(self, x0, y0, x1, y1, rgb):
        """Fills x0 <= x < x1, y0 <= y < y1."""
        for y in range(max(0, y0), min(self.height, y1)):
            row = self.rows[y]
            for x in range(max(0, x0), min(self.width, x1)):
                row[x] = rgb

    def text(self, x, y, text, scale, rgb, shadow=None):
        """Draws text with its top-left at (x, y); each font pixel becomes scale x scale."""
        if shadow:
            self.text(x + max(1, scale // 2), y + max(1, scale // 2), text, scale, shadow)
        for i, ch in enumerate(text):
            rows = FONT[ch].split("|")
            for gy, line in enumerate(rows):
                for gx, bit in enumerate(line):
                    if bit == "#":
                        left = x + (i * (GLYPH_W + 1) + gx) * scale
                        self.rect(left, y + gy * scale, left + scale, y + (gy + 1) * scale, rgb)

    def centred(self, y, text, scale, rgb, shadow=None, left=0, width=None):
        width = self.width if width is None else width
        self.text(left + (width - text_width(text, scale)) // 2, y, text, scale, rgb, shadow)

    def save(self, path):
        bmp(path, self.width, self.height, lambda x, y: self.rows[y][x])


def text_width(text, scale):
    return (len(text) * (GLYPH_W + 1) - 1) * scale


def mix(a, b, f):
    return tuple(round(a[i] + (b[i] - a[i]) * f) for i in range(3))


def console():
    """The drop-down panel: dark and opaque so white text reads well, a lighter band behind the
    input line at the bottom and a bright edge under it."""
    c = Canvas(SCREEN_W, CONSOLE_H, (0, 0, 0))
    top, bottom = (10, 14, 24), (26, 33, 52)
    for y in range(CONSOLE_H):
        shade = mix(top, bottom, y / (CONSOLE_H - 1))
        if y % 2:
            shade = tuple(max(0, v - 3) for v in shade)  # faint scan lines
        c.rect(0, y, SCREEN_W, y + 1, shade)
    band = CONSOLE_H - 24
    c.rect(0, band, SCREEN_W, CONSOLE_H - 2, (36, 46, 72))
    c.rect(0, band - 1, SCREEN_W, band, (80, 100, 150))
    c.rect(0, CONSOLE_H - 2, SCREEN_W, CONSOLE_H, (120, 160, 230))
    c.text(SCREEN_W - 10 - text_width("CONSOLE - ? LISTS THE COMMANDS", 2), 10,
           "CONSOLE - ? LISTS THE COMMANDS", 2, (70, 86, 124))
    return c


def background():
    """The menu's backdrop: near white, the title between the Play and the field-size buttons, a
    card behind Easy and Hard, and the keys of the game above Exit."""
    c = Canvas(SCREEN_W, SCREEN_H, (0, 0, 0))
    top, bottom = (250, 251, 253), (214, 222, 234)
    for y in range(SCREEN_H):
        c.rect(0, y, SCREEN_W, y + 1, mix(top, bottom, y / (SCREEN_H - 1)))
    ink, soft, accent = (28, 38, 64), (92, 104, 130), (60, 96, 168)
    c.centred(128, "QUILLMERE", 10, ink, shadow=(182, 192, 210))
    c.rect(SCREEN_W // 2 - 270, 212, SCREEN_W // 2 + 270, 215, accent)
    c.centred(232, "A TIMED RUN AWAY FROM HOME AND BACK", 3, soft)
    # Field size card around Easy and Hard.
    c.rect(BUTTON_X - 24, 292, BUTTON_X + BUTTON_W + 24, 448, (236, 240, 247))
    for x0, y0, x1, y1 in ((BUTTON_X - 24, 292, BUTTON_X + BUTTON_W + 24, 294),
                           (BUTTON_X - 24, 446, BUTTON_X + BUTTON_W + 24, 448),
                           (BUTTON_X - 24, 292, BUTTON_X - 22, 448),
                           (BUTTON_X + BUTTON_W + 22, 292, BUTTON_X + BUTTON_W + 24, 448)):
        c.rect(x0, y0, x1, y1, (178, 190, 212))
    c.centred(306, "FIELD SIZE", 2, soft)
    keys = ["E FORWARD   D BACK   W/R SIDEWAYS   S/F TURN",
            "SPACE JUMP   MOUSE LOOK   BUTTONS 1/2 FLIPPERS",
            "BUTTON 3 ACT TOUGH   BUTTON 4 AUTO MOVE   WHEEL SPEED",
            "1 WARP RUN   2 RIDE-OUT   0 GIVE UP AND GO HOME",
            "ESC MENU   ~ CONSOLE"]
    for i, line in enumerate(keys):
        c.centred(500 + i * 24, line, 2, soft)
    return c


def button(label, hover):
    """A rounded bar; magenta outside the corners. Normal: a steel-blue bar with a white label.
    Hover: a lit amber bar with a dark label between arrows, so the change shows in the text too."""
    c = Canvas(BUTTON_W, BUTTON_H, KEY)
    if hover:
        top, bottom, edge, ink, shadow = (255, 214, 110), (236, 150, 40), (255, 246, 220), (48, 30, 8), None
        text = "> " + label + " <"
    else:
        top, bottom, edge, ink, shadow = (74, 108, 166), (40, 62, 104), (150, 178, 224), (255, 255, 255), (20, 30, 54)
        text = label
    radius = 7
    for y in range(BUTTON_H):
        for x in range(BUTTON_W):
            # Distance past the corner circle's centre, for the rounded corners.
            dx = max(0, radius - x, x - (BUTTON_W - 1 - radius))
            dy = max(0, radius - y, y - (BUTTON_H - 1 - radius))
            d2 = dx * dx + dy * dy
            if d2 > radius * radius:
                continue
            inner = radius - 2
            on_edge = x < 2 or y < 2 or x >= BUTTON_W - 2 or y >= BUTTON_H - 2 or (
                (dx > 0 and dy > 0) and d2 > inner * inner)
            c.put(x, y, edge if on_edge else mix(top, bottom, y / (BUTTON_H - 1)))
    scale = 3
    c.centred((BUTTON_H - GLYPH_H * scale) // 2, text, scale, ink, shadow=shadow)
    return c


POINTER = [
    "B..........",
    "BB.........",
    "BWB........",
    "BWWB.......",
    "BWWWB......",
    "BWWWWB.....",
    "BWWWWWB....",
    "BWWWWWWB...",
    "BWWWWWWWB..",
    "BWWWWWWWWB.",
    "BWWWWWWWWWB",
    "BWWWWWWBBBB",
    "BWWWBWWB...",
    "BWWBBWWB...",
    "BWB..BWWB..",
    "BB...BWWB..",
    "B.....BWWB.",
    "......BWWB.",
    ".......BB..",
]


def pointer():
    """An arrow whose hot spot is its top-left pixel; magenta around it."""
    colours = {"B": (0, 0, 0), "W": (255, 255, 255), ".": KEY}
    c = Canvas(11, 19, KEY)
    for y, line in enumerate(POINTER):
        for x, ch in enumerate(line):
            c.put(x, y, colours[ch])
    return c


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
    screen = os.path.join(root, "Textures", "Screen")
    console().save(os.path.join(screen, "console.bmp"))
    background().save(os.path.join(screen, "bgwhite.bmp"))
    # "1" is the image under the pointer, "2" the one shown otherwise.
    for name in BUTTON_Y:
        button(name.upper(), True).save(os.path.join(screen, name + "1.bmp"))
        button(name.upper(), False).save(os.path.join(screen, name + "2.bmp"))
    pointer().save(os.path.join(screen, "mouse.bmp"))


if __name__ == "__main__":
    main()
