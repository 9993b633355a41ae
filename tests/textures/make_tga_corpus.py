#!/usr/bin/env python3
"""Writes the seed corpus of the TGA fuzz target: one small image of every kind
the reader takes (colour-mapped, true-colour, grey; raw and run-length), so
the fuzzer starts from valid files. Usage: make_tga_corpus.py OUTPUT_DIR"""

import os
import struct
import sys

WIDTH, HEIGHT = 5, 3
COLOURS = [(200, 30, 40), (10, 220, 90), (60, 70, 250), (255, 255, 255)]


def colour_at(x, y):
    return (x // 2 + y) % len(COLOURS)


def pixel_bytes(colour, depth):
    r, g, b = COLOURS[colour]
    if depth == 8:
        return bytes([(r + g + b) // 3])
    if depth == 16:
        return struct.pack('<H', ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
    if depth == 24:
        return bytes([b, g, r])
    return bytes([b, g, r, 0x80])


def run_length(pixels, size):
    out = bytearray()
    items = [pixels[i:i + size] for i in range(0, len(pixels), size)]
    i = 0
    while i < len(items):
        run = 1
        while i + run < len(items) and run < 128 and items[i + run] == items[i]:
            run += 1
        if run > 1:
            out += bytes([0x80 | (run - 1)]) + items[i]
        else:
            raw = 1
            while (i + raw < len(items) and raw < 128
                   and not (i + raw + 1 < len(items) and items[i + raw] == items[i + raw + 1])):
                raw += 1
            out += bytes([raw - 1]) + b''.join(items[i:i + raw])
        i += run if run > 1 else raw
    return bytes(out)


def tga(image_type, depth, map_depth=0, descriptor=0):
    mapped = image_type in (1, 9)
    colour_map = b''.join(pixel_bytes(c, map_depth) for c in range(len(COLOURS))) if mapped else b''
    pixels = b''.join(bytes([colour_at(x, y)]) if mapped else pixel_bytes(colour_at(x, y), depth)
                      for y in range(HEIGHT) for x in range(WIDTH))
    if image_type >= 9:
        pixels = run_length(pixels, depth // 8)
    image_id = b'seed'
    header = struct.pack('<BBBHHBHHHHBB', len(image_id), 1 if mapped else 0, image_type,
                         0, len(COLOURS) if mapped else 0, map_depth,
                         0, 0, WIDTH, HEIGHT, depth, descriptor)
    return header + image_id + colour_map + pixels


SEEDS = {
    'mapped16.tga': tga(1, 8, 16),
    'mapped24.tga': tga(1, 8, 24, 0x20),
    'mapped32_rle.tga': tga(9, 8, 32),
    'true16.tga': tga(2, 16),
    'true24_rle.tga': tga(10, 24, 0, 0x10),
    'true32.tga': tga(2, 32, 0, 0x28),
    'true32_rle.tga': tga(10, 32, 0, 0x38),
    'grey8.tga': tga(3, 8),
    'grey8_rle.tga': tga(11, 8, 0, 0x20),
    'grey16_rle.tga': tga(11, 16),
}

if __name__ == '__main__':
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out_dir, name), 'wb') as f:
            f.write(data)
