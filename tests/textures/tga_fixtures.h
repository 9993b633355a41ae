#pragma once
// Small test pictures stored as every kind of TGA the reader takes, with the
// colours the reader must turn them into.

#include <cstdio>

#include "tga_writer.h"

struct TgaKind {
    const char* name;
    uint8_t imageType;
    uint8_t pixelDepth;
    uint8_t colorMapDepth = 0;   // colour-mapped kinds only
    uint8_t descriptor = 0;
    uint16_t width = 13;
    uint16_t height = 5;
    uint16_t colorMapFirst = 0;
};

struct TgaFixture {
    TgaFile file;
    // Blue, green, red per pixel, bottom row first, each row left to right:
    // what OpenGL is handed.
    Bytes expectedBgr;
};

// The picture mixes short runs, single pixels and, on wide images, runs longer
// than one packet, in six colours.
TgaFixture makeFixture(const TgaKind& kind);

// A read-only stream over bytes: a temporary file (sized by its descriptor), or
// a stream that cannot seek, so the reader cannot learn its length in advance.
FILE* openAsFile(const Bytes& bytes);
FILE* openUnseekable(const Bytes& bytes);
