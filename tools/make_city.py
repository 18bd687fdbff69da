#!/usr/bin/env python3
"""Generates the shipped city: data/Objects/Worlds/city.px, its textures and two small meshes.

A night city on a street grid: an asphalt square with the start at a crossing at the origin,
blocks of pavement carrying towers, parks with railings, lamp posts, a few bulbs and black fog.
Run again after changing it; the output is the same for the same seed.
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_world_fixtures import bmp, crlf, xfile  # noqa: E402

BLOCK = 2000     # block pitch: a crossing every 2000 units, the start at (0, 0)
STREET = 500     # width of the streets between blocks
BLOCKS = 5       # blocks each way from the origin
SEED = 1999


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def facing(corners, normal):
    """Orders the corners so the face's front (clockwise seen from it) looks along normal."""
    e1 = [corners[1][i] - corners[0][i] for i in range(3)]
    e2 = [corners[2][i] - corners[0][i] for i in range(3)]
    n = cross(e1, e2)
    return corners if sum(n[i] * normal[i] for i in range(3)) > 0 else corners[::-1]


def face_lines(texture, corners, normal, u_len, v_len):
    """A face block body: corners are given counter-clockwise from the bottom left as seen from
    the front, with (u, v) (0, v) (u, v)... following; the order is fixed up by facing()."""
    uv = [(0, v_len), (u_len, v_len), (u_len, 0), (0, 0)]
    pairs = list(zip(corners, uv))
    ordered = facing([p for p, _ in pairs], normal)
    if ordered is not corners:
        pairs = pairs[::-1]
    lines = [f"texture {texture}"]
    for (x, y, z), (u, v) in pairs:
        lines.append(f"vertex {x:g} {y:g} {z:g} {u:g} {v:g}")
    return lines


def ground(texture, x0, z0, x1, z1, y, tile):
    corners = [(x0, y, z0), (x1, y, z0), (x1, y, z1), (x0, y, z1)]
    return face_lines(texture, corners, (0, 1, 0), (x1 - x0) / tile, (z1 - z0) / tile)


def box(texture, roof, x0, z0, x1, z1, h, tile=400):
    out = []
    walls = [((x0, z0), (x1, z0), (0, 0, -1)), ((x1, z0), (x1, z1), (1, 0, 0)),
             ((x1, z1), (x0, z1), (0, 0, 1)), ((x0, z1), (x0, z0), (-1, 0, 0))]
    for (ax, az), (bx, bz), n in walls:
        length = abs(bx - ax) + abs(bz - az)
        corners = [(ax, 0, az), (bx, 0, bz), (bx, h, bz), (ax, h, az)]
        out += face_lines(texture, corners, n, round(length / tile), round(h / tile))
    out += ground(roof, x0, z0, x1, z1, h, 300)
    return out


def textures(root):
    rnd = random.Random(SEED)
    tex = os.path.join(root, "Textures", "Worlds")
    bmp(os.path.join(tex, "basic2.bmp"), 64, 64,
        lambda x, y: (150, 150, 150) if (x // 8 + y // 8) % 2 else (110, 110, 110))
    noise = [[rnd.randint(-12, 12) for _ in range(128)] for _ in range(128)]
    bmp(os.path.join(tex, "asphalt.bmp"), 128, 128,
        lambda x, y: (52 + noise[y][x], 52 + noise[y][x], 58 + noise[y][x]))
    bmp(os.path.join(tex, "pavement.bmp"), 64, 64,
        lambda x, y: (90, 90, 95) if x % 32 == 0 or y % 32 == 0 else (150 + noise[y][x], 148 + noise[y][x], 140))
    bmp(os.path.join(tex, "grass.bmp"), 64, 64, lambda x, y: (30 + noise[y][x], 95 + 2 * noise[y][x], 35))
    bmp(os.path.join(tex, "roof.bmp"), 64, 64, lambda x, y: (70 + noise[y][x] // 2, 60, 55))
    # Walls: a storey of windows every 32 pixels, some lit.
    for name, base in (("wall1", (120, 110, 100)), ("wall2", (90, 100, 120)), ("wall3", (140, 120, 90))):
        lit = {(i, j): rnd.random() < 0.35 for i in range(4) for j in range(4)}

        def wall(x, y, base=base, lit=lit):
            i, j = x // 32, y // 32
            if 8 <= x % 32 < 24 and 8 <= y % 32 < 26:
                return (250, 220, 120) if lit[(i, j)] else (25, 30, 40)
            return tuple(max(0, min(255, c + noise[y][x] // 2)) for c in base)
        bmp(os.path.join(tex, name + ".bmp"), 128, 128, wall)
    # A railing: bars on the key colour, so the park shows through.
    bmp(os.path.join(tex, "{railing.bmp"), 64, 64,
        lambda x, y: (40, 40, 40) if x % 16 < 3 or y < 4 or 30 <= y < 34 else (255, 0, 255))
    shared = os.path.join(root, "Textures", "Shared")
    bmp(os.path.join(shared, "lamp.bmp"), 16, 16, lambda x, y: (255, 240, 180) if y < 4 else (60, 60, 60))


def meshes(root):
    def quad(x0, y0, x1, y1, z):
        return [(x0, y0, z, 0, 1), (x0, y1, z, 0, 0), (x1, y1, z, 1, 0), (x1, y0, z, 1, 1)]
    # A lamp post seen from the street: a thin pole and a head; two crossed panels.
    post = []
    for z in (0,):
        post.append((0, quad(-6, 0, 6, 260, z)))
        post.append((1, quad(-30, 260, 30, 290, z)))
    xfile(os.path.join(root, "Objects", "Shared", "lamppost.x"), post,
          [((0.3, 0.3, 0.3), None), ((1.0, 0.95, 0.7), "lamp.bmp")])
    # A park gate under Objects\Worlds: its "{" texture gets the colour key on loading.
    xfile(os.path.join(root, "Objects", "Worlds", "gate.x"), [(0, quad(-150, 0, 150, 120, 0))],
          [((1.0, 1.0, 1.0), "{railing.bmp")])


def city():
    rnd = random.Random(SEED)
    lines = ["world", "{", "fogcolor 0 0 0", "fogdistance 9000", "viewdistance 12000", "}"]
    lines += ["light", "{", "type ambient", "color 0.45 0.45 0.5", "}",
              "{", "type bulb", "color 0.6 0.55 0.45", "origin 4000 9000 -3000", "}",
              "{", "type directional", "color 0.35 0.35 0.4", "}"]
    lines += ["camera", "{", "origin 0 0 0", "}"]
    half = BLOCKS * BLOCK
    lines += ["mapbrush", "{", "face", "{"]
    lines += ground("grass", -4 * half, -4 * half, 4 * half, 4 * half, -4, 512)
    lines += ground("asphalt", -half, -half, half, half, 0, 256)
    lines += ["}", "}"]
    parks = []
    for i in range(-BLOCKS, BLOCKS):
        for j in range(-BLOCKS, BLOCKS):
            x0, z0 = i * BLOCK + STREET / 2, j * BLOCK + STREET / 2
            x1, z1 = x0 + BLOCK - STREET, z0 + BLOCK - STREET
            park = rnd.random() < 0.12
            lines += ["m", "{", "f", "{"]
            lines += ground("grass" if park else "pavement", x0, z0, x1, z1, 2, 256)
            if park:
                parks.append((x0, z0, x1, z1))
            else:
                lot = (x1 - x0) / 2
                for a in range(2):
                    for b in range(2):
                        if rnd.random() < 0.15:
                            continue
                        bx0, bz0 = x0 + a * lot + 60, z0 + b * lot + 60
                        h = rnd.choice((400, 800, 1200, 1600, 2400, 3200))
                        lines += box(rnd.choice(("wall1", "wall2", "wall3")), "roof", bx0, bz0, bx0 + lot - 120,
                                     bz0 + lot - 120, h)
            lines += ["}", "}"]
    # Parks are brushes of their own, fenced with railings seen from both sides.
    for x0, z0, x1, z1 in parks:
        cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
        lines += ["brush", "{", f"origin {cx:g} 0 {cz:g}", "face", "{"]
        r = (x1 - x0) / 2 - 40
        for n, corners in (((0, 0, -1), [(-r, 2, -r), (r, 2, -r), (r, 122, -r), (-r, 122, -r)]),
                           ((0, 0, 1), [(r, 2, r), (-r, 2, r), (-r, 122, r), (r, 122, r)])):
            lines += face_lines("{railing", corners, n, 2 * r / 64, 2)
            lines += face_lines("{railing", corners[::-1], tuple(-c for c in n), 2 * r / 64, 2)
        lines += ["texture {invisible", "vertex 0 0 0 0 0", "}", "}"]
        lines += ["mapmesh", "{", "filename gate", f"origin {cx:g} 2 {z0 + 20:g}", "scale 1 1 1", "}"]
    # Lamp posts at the crossings near the start, turned to face the street.
    for i in range(-2, 3):
        for j in range(-2, 3):
            lines += ["mesh", "{", "filename lamppost", f"origin {i * BLOCK + STREET / 2 - 30:g} 0 "
                      f"{j * BLOCK + STREET / 2 - 30:g}", "scale 1 1 1", f"rotate 0 {45 + 90 * ((i + j) % 4)} 0", "}"]
    return lines


def main(root):
    data = os.path.join(root, "data")
    textures(data)
    meshes(data)
    crlf(os.path.join(data, "Objects", "Worlds", "city.px"), city())


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
