#!/usr/bin/env python3
"""Writes the game's TGA textures into data/textures/: small procedural images
of three kinds the texture loader reads (24-bit, 32-bit with alpha, and both
run-length encoded), some stored bottom row first and some top row first.

Plain Python, no Blender needed; the same inputs always give the same bytes.
Usage: assets/make_textures.py [OUTPUT_DIR]   (default: data/textures)"""

import math
import os
import struct
import sys

SIZE = 128


# ---------------------------------------------------------------- TGA writing

def run_length(pixels, size):
    """Run-length packets of pixels (size bytes each): runs of two or more
    equal pixels become run packets, the rest raw packets, at most 128 pixels
    per packet."""
    items = [pixels[i:i + size] for i in range(0, len(pixels), size)]
    out = bytearray()
    i = 0
    while i < len(items):
        run = 1
        while i + run < len(items) and run < 128 and items[i + run] == items[i]:
            run += 1
        if run > 1:
            out += bytes([0x80 | (run - 1)]) + items[i]
            i += run
            continue
        raw = 1
        while (i + raw < len(items) and raw < 128
               and not (i + raw + 1 < len(items) and items[i + raw] == items[i + raw + 1])):
            raw += 1
        out += bytes([raw - 1]) + b''.join(items[i:i + raw])
        i += raw
    return bytes(out)


def tga(width, height, rows, depth, rle, top_first):
    """A true-colour TGA. rows[y][x] is (r, g, b, a) with y = 0 the top row."""
    order = rows if top_first else list(reversed(rows))
    pixels = bytearray()
    for row in order:
        for r, g, b, a in row:
            pixels += bytes([b, g, r]) if depth == 24 else bytes([b, g, r, a])
    image_type = 10 if rle else 2
    data = run_length(bytes(pixels), depth // 8) if rle else bytes(pixels)
    alpha_bits = 8 if depth == 32 else 0
    descriptor = alpha_bits | (0x20 if top_first else 0)
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, image_type, 0, 0, 0, 0, 0,
                         width, height, depth, descriptor)
    return header + data


# ------------------------------------------------------------- pattern tools

def clamp(v):
    return max(0, min(255, int(round(v))))


def noise(x, y, seed):
    """Deterministic value noise in [0, 1) from integer coordinates."""
    n = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65536.0


def smooth_noise(x, y, cell, seed):
    """Bilinear value noise over a lattice of cell pixels, tiling over SIZE."""
    cells = SIZE // cell
    gx, gy = x / cell, y / cell
    x0, y0 = int(gx), int(gy)
    fx, fy = gx - x0, gy - y0
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

    def at(i, j):
        return noise(i % cells, j % cells, seed)
    top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx
    bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx
    return top * (1 - fy) + bottom * fy


def shade(colour, factor, alpha=255):
    return (clamp(colour[0] * factor), clamp(colour[1] * factor), clamp(colour[2] * factor), alpha)


def image(fn):
    return [[fn(x, y) for x in range(SIZE)] for y in range(SIZE)]


# ---------------------------------------------------------------- the images

def floor_tiles(x, y):
    """Grey stone tiles, four across, with dark grout."""
    tile = SIZE // 4
    tx, ty = x % tile, y % tile
    if tx < 2 or ty < 2:
        return (70, 70, 74, 255)
    grain = 0.82 + 0.18 * smooth_noise(x, y, 8, 1) + 0.06 * noise(x, y, 2)
    tint = 0.94 + 0.06 * noise(x // tile, y // tile, 3)
    return shade((196, 192, 184), grain * tint)


def wall_panels(x, y):
    """Flat blue-grey panels with seams and rivets: long runs for the encoder."""
    panel = SIZE // 2
    px, py = x % panel, y % panel
    if px < 3 or py < 3:
        return (52, 58, 70, 255)
    for cx, cy in ((8, 8), (panel - 8, 8), (8, panel - 8), (panel - 8, panel - 8)):
        if (px - cx) ** 2 + (py - cy) ** 2 <= 5:
            return (180, 186, 196, 255)
    return (118, 128, 146, 255)


def run_chevrons(x, y):
    """Orange chevrons on dark metal pointing along +v, the way up the run."""
    centre = SIZE / 2
    phase = (y - abs(x - centre) * 0.75) % 64
    if phase < 18 and abs(x - centre) < 48:
        return (236, 142, 38, 255)
    if x < 6 or x >= SIZE - 6:
        return (220, 200, 60, 255)
    return (58, 60, 66, 255)


def ceiling_grid(x, y):
    """A light grid on pale plaster, stored top row first."""
    if x % 32 < 2 or y % 32 < 2:
        return (92, 98, 110, 255)
    return shade((210, 214, 220), 0.9 + 0.1 * smooth_noise(x, y, 16, 4))


def ledge_stone(x, y):
    """Warm sandstone courses: coarse bands, long runs."""
    course = y // 16
    offset = 24 if course % 2 else 0
    if y % 16 < 2 or (x + offset) % 48 < 2:
        return (96, 74, 52, 255)
    level = 0.85 + 0.15 * noise((x + offset) // 48, course, 5)
    return shade((204, 160, 110), level)


def tire_tread(x, y):
    """Dark rubber: u runs round the tire, v across it; the alpha channel
    marks the grooves (the game ignores alpha on textures)."""
    groove = (y + (x % 32 if (x // 32) % 2 == 0 else 32 - x % 32)) % 32 < 6
    across = abs(y - SIZE / 2) > SIZE * 0.42
    if groove and not across:
        return (22, 22, 24, 90)
    base = 0.85 + 0.15 * noise(x, y, 6)
    return shade((58, 58, 62), base, 255)


def crate_wood(x, y):
    """Planks with a frame."""
    if x < 10 or x >= SIZE - 10 or y < 10 or y >= SIZE - 10:
        return shade((150, 98, 52), 0.8 + 0.1 * noise(x, y, 7))
    if (y - 10) % 27 < 2:
        return (70, 44, 22, 255)
    grain = 0.75 + 0.25 * math.sin(x * 0.35 + 6 * smooth_noise(x, y, 16, 8)) ** 2
    return shade((186, 128, 70), grain)


def item_marks(x, y):
    """White with a soft diamond emblem; the material colour tints it.
    Semi-transparent alpha around the emblem."""
    d = abs(x - SIZE / 2) + abs(y - SIZE / 2)
    if d < 28:
        return (250, 250, 250, 255)
    if d < 34:
        return (120, 120, 120, 200)
    edge = min(x, y, SIZE - 1 - x, SIZE - 1 - y)
    if edge < 6:
        return (150, 150, 150, 255)
    return (215, 215, 215, 255)


def target_rings(x, y):
    """Concentric rings: the pads under the target zones."""
    r = math.hypot(x - SIZE / 2 + 0.5, y - SIZE / 2 + 0.5)
    if r > SIZE / 2 - 2:
        return (40, 40, 40, 255)
    band = int(r // 10) % 2
    return (245, 245, 245, 255) if band == 0 else (150, 150, 150, 255)


def pillar_stone(x, y):
    """Grey blocks, stored top row first and run-length encoded."""
    row = y // 32
    offset = 16 if row % 2 else 0
    if y % 32 < 2 or (x + offset) % 32 < 2:
        return (64, 64, 68, 255)
    return shade((150, 150, 156), 0.85 + 0.15 * noise((x + offset) // 32, row, 9))


def frosted_glass(x, y):
    """Pale cyan with brighter streaks; alpha follows the streaks."""
    streak = 0.5 + 0.5 * math.sin((x + y) * 0.2)
    return shade((170, 230, 240), 0.8 + 0.2 * streak, clamp(120 + 100 * streak))


def brushed_metal(x, y):
    """Horizontal brushing."""
    return shade((176, 180, 186), 0.8 + 0.2 * noise(0, y, 10) + 0.04 * noise(x, y, 11))


# name: (pattern, depth, run-length, top row first)
TEXTURES = {
    'floor_tiles.tga': (floor_tiles, 24, False, False),
    'wall_panels.tga': (wall_panels, 24, True, False),
    'run_chevrons.tga': (run_chevrons, 24, True, False),
    'ceiling_grid.tga': (ceiling_grid, 24, False, True),
    'ledge_stone.tga': (ledge_stone, 24, True, False),
    'tire_tread.tga': (tire_tread, 32, False, False),
    'crate_wood.tga': (crate_wood, 24, False, False),
    'item_marks.tga': (item_marks, 32, True, False),
    'target_rings.tga': (target_rings, 32, True, True),
    'pillar_stone.tga': (pillar_stone, 24, True, True),
    'frosted_glass.tga': (frosted_glass, 32, False, True),
    'brushed_metal.tga': (brushed_metal, 24, False, False),
}


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'data', 'textures')
    os.makedirs(out_dir, exist_ok=True)
    for name, (pattern, depth, rle, top_first) in TEXTURES.items():
        with open(os.path.join(out_dir, name), 'wb') as f:
            f.write(tga(SIZE, SIZE, image(pattern), depth, rle, top_first))
    print('make_textures: %d textures in %s' % (len(TEXTURES), out_dir))


if __name__ == '__main__':
    main()
