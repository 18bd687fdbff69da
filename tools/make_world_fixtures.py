#!/usr/bin/env python3
"""Writes the small test world under tests/world/fixtures/Data: maps, bitmaps and .x meshes."""
import os
import struct
import sys


def bmp(path, width, height, pixel):
    """A 24-bit bottom-up bitmap; pixel(x, y) gives (r, g, b) with y counted from the top."""
    row_size = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(header + info + data)


def crlf(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write("\r\n".join(lines).encode("ascii") + b"\r\n")


def xfile(path, quads, materials):
    """A text .x mesh: quads are (material index, [(x, y, z, u, v)] * 4) facing -z (clockwise)."""
    verts = [v for _, q in quads for v in q]
    out = ["xof 0303txt 0032", "", "Mesh quads {", f" {len(verts)};"]
    out += [f"  {x};{y};{z};" + ("," if i + 1 < len(verts) else ";") for i, (x, y, z, _, _) in enumerate(verts)]
    out.append(f" {len(quads)};")
    out += [f"  4;{4*i},{4*i+1},{4*i+2},{4*i+3};" + ("," if i + 1 < len(quads) else ";") for i in range(len(quads))]
    out += [" MeshNormals {", f"  {len(verts)};"]
    out += ["   0;0;-1;" + ("," if i + 1 < len(verts) else ";") for i in range(len(verts))]
    out.append(f"  {len(quads)};")
    out += [f"   4;{4*i},{4*i+1},{4*i+2},{4*i+3};" + ("," if i + 1 < len(quads) else ";") for i in range(len(quads))]
    out += [" }", " MeshTextureCoords {", f"  {len(verts)};"]
    out += [f"   {u};{v};" + ("," if i + 1 < len(verts) else ";") for i, (_, _, _, u, v) in enumerate(verts)]
    out += [" }", " MeshMaterialList {", f"  {len(materials)};", f"  {len(quads)};"]
    out += [f"  {m}" + ("," if i + 1 < len(quads) else ";") for i, (m, _) in enumerate(quads)]
    for (r, g, b), texture in materials:
        out += ["  Material {", f"   {r};{g};{b};1.0;;", "   0.0;", "   0.0;0.0;0.0;;", "   0.0;0.0;0.0;;"]
        if texture:
            out += ["   TextureFilename {", f'    "{texture}";', "   }"]
        out.append("  }")
    out += [" }", "}", ""]
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(out))


def quad(x0, y0, x1, y1, z):
    # Clockwise seen from -z: the front faces a camera looking along +z.
    return [(x0, y0, z, 0, 1), (x0, y1, z, 0, 0), (x1, y1, z, 1, 0), (x1, y0, z, 1, 1)]


def main(root):
    data = os.path.join(root, "Data")
    tex = os.path.join(data, "Textures", "Worlds")
    bmp(os.path.join(tex, "basic2.bmp"), 16, 16, lambda x, y: (128, 128, 128))
    bmp(os.path.join(tex, "wall.bmp"), 32, 32, lambda x, y: (0, 192, 0))
    # Left half blue, right half the key colour: a texture with a hole.
    bmp(os.path.join(tex, "{fence.bmp"), 32, 32, lambda x, y: (0, 0, 255) if x < 16 else (255, 0, 255))
    bmp(os.path.join(tex, "odd.bmp"), 24, 20, lambda x, y: (255, 255, 0))
    bmp(os.path.join(data, "Textures", "Shared", "lamp.bmp"), 16, 16, lambda x, y: (255, 255, 255))

    xfile(os.path.join(data, "Objects", "Shared", "lamp.x"),
          [(0, quad(-1, 0, 1, 4, 0))], [((1.0, 1.0, 0.0), "lamp.bmp")])
    xfile(os.path.join(data, "Objects", "Worlds", "sign.x"),
          [(0, quad(-2, 0, 0, 2, 0)), (1, quad(0, 0, 2, 2, 0))],
          [((1.0, 1.0, 1.0), "{FENCE.BMP"), ((0.5, 0.5, 0.5), "wall.bmp")])

    maps = os.path.join(data, "Objects", "Worlds")
    crlf(os.path.join(maps, "city.px"), [
        "world", "{", "fogcolor 1 0 0", "fd 900", "viewdistance 1200", "}",
        "LIGHT", "{", "type ambient", "color 0.25 0.25 0.25", "}",
        "{", "t bulb", "c 1 0.5 0.25", "o 0 100 0", "r 50", "}",
        "camera", "{", "origin 1 2 3", "}",
        "mapbrush", "{", "face", "{", "texture wall",
        "vertex -10 -10 100 0 1", "vertex -10 10 100 0 0", "vertex 10 10 100 1 0", "vertex 10 -10 100 1 1",
        "}", "}",
        "m", "{", "origin 5 5 5", "f", "{", "T {fence", "V 20 -10 100 0 1", "V 20 10 100 0 0", "V 40 10 100 1 0",
        "V 40 -10 100 1 1", "}", "}",
        "brush", "{", "origin 100 0 0", "face", "{", "texture {invisible", "vertex 1 2 3 4 5",
        "texture odd", "vertex 0 0 0 0 0", "vertex 0 1 0 0 1", "vertex 1 1 0 1 1", "}",
        "b", "{", "face", "{", "texture wall", "vertex 9 9 9 0 0", "}", "}", "}",
        "mesh", "{", "filename lamp", "origin 20 0 30", "scale 1 1 1", "rotate 0 90 0", "}",
        "mx", "{", "f sign", "o 0 0 50", "s 2 2 2", "r 0 0 30", "}",
    ])
    crlf(os.path.join(maps, "city.px1"), [
        "l", "{", "type 1", "color 1 1 1", "}",
        "mapbrush", "{", "face", "{", "texture missing", "vertex 0 0 0 0 0", "vertex 0 1 0 0 1",
        "vertex 1 1 0 1 1", "}", "}",
    ])
    # After a gap: never read.
    crlf(os.path.join(maps, "city.px3"), ["light", "{", "type point", "}"])


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "world", "fixtures"))
