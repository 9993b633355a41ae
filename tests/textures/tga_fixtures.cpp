/*
 * Builds TGA test files of a requested kind, each with the BGR bytes a correct reader must
 * produce, and wraps byte buffers as read-only FILE streams. makeFixture walks the picture twice
 * through colourAt, so both walks see the same colour at each position. The first walk writes
 * pixels in the storage order the descriptor bits give. The second walks the picture bottom row
 * first, left to right, to build the expected output. openAsFile gives a seekable temporary file.
 * openUnseekable gives a cookie stream that owns a copy of the bytes and frees it when the stream
 * is closed.
 */
#include "tga_fixtures.h"

#include <cstring>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Colour numbers 0 to 5 index both this table and GREYS, so one picture serves the colour, mapped
// and grey kinds.
constexpr Rgb COLOURS[6] = {
    {200, 30, 40}, {10, 220, 90}, {60, 70, 250}, {255, 255, 255}, {0, 0, 0}, {128, 64, 193},
};
constexpr uint8_t GREYS[6] = {17, 80, 140, 255, 0, 201};

// Colour number of the pixel at x, y (y = 0 is the top row of the picture).
int colourAt(int x, int y, int width) {
    // A 300-pixel row of one colour is longer than the 128 pixels one TGA run-length packet can
    // hold.
    if (width > 128) return y % 6;   // whole rows of one colour: runs longer than a packet
    // Narrow images get short runs and single pixels, for example x = 5, y = 1 gives (5 / 2 + 1) %
    // 6 = 3.
    return (x / (1 + y % 4) + y) % 6;
}

// Scales a 5-bit value to the 0 to 255 range with truncation, for example 31 gives 255 and 25
// gives 6375 / 31 = 205.
uint8_t expand5(unsigned value) { return uint8_t(value * 255 / 31); }

// A colour as a 16-bit 5-5-5 pixel; the attribute bit is set on odd colours
// so that it is seen to be ignored.
void append555(Bytes* out, int colour) {
    const Rgb c = COLOURS[colour];
    // Red goes in bits 10 to 14, green in bits 5 to 9 and blue in bits 0 to 4, with bit 15 as the
    // attribute bit. Colour 0 (200, 30, 40) packs as 25 << 10 | 3 << 5 | 5 = 0x6465.
    const unsigned pixel = (unsigned(c.r >> 3) << 10) | (unsigned(c.g >> 3) << 5) | unsigned(c.b >> 3) |
                           ((colour & 1) ? 0x8000u : 0u);
    // The low byte is written first, as TGA stores 16-bit pixels.
    out->push_back(uint8_t(pixel));
    out->push_back(uint8_t(pixel >> 8));
}

void appendExpected555(Bytes* out, int colour) {
    const Rgb c = COLOURS[colour];
    // The expected value is the truncated 5 bits expanded again, not the original, so red 200 is
    // expected back as 205.
    out->insert(out->end(), {expand5(c.b >> 3), expand5(c.g >> 3), expand5(c.r >> 3)});
}

// A colour stored at depth bits (16, 24 or 32) as a true-colour pixel or a
// colour-map entry.
void appendColour(Bytes* out, int colour, int depth) {
    const Rgb c = COLOURS[colour];
    if (depth == 16) {
        append555(out, colour);
        return;
    }
    out->insert(out->end(), {c.b, c.g, c.r});
    // The alpha byte differs between colours, but the expected output has no alpha, so the reader
    // must drop it.
    if (depth == 32) out->push_back(uint8_t(0x40 * colour));   // varied alpha, dropped
}

void appendExpectedColour(Bytes* out, int colour, int depth) {
    if (depth == 16) {
        appendExpected555(out, colour);
        return;
    }
    const Rgb c = COLOURS[colour];
    out->insert(out->end(), {c.b, c.g, c.r});
}

// The stream owns this copy of the bytes and the read position, and cookieClose frees it when the
// stream is closed.
struct Cookie {
    Bytes bytes;
    size_t position = 0;
};

ssize_t cookieRead(void* cookie, char* buffer, size_t size) {
    auto* stream = static_cast<Cookie*>(cookie);
    // A read asks for at most the bytes that remain. Returning 0 at the end is how the stream
    // signals end of file.
    const size_t left = stream->bytes.size() - stream->position;
    if (size > left) size = left;
    if (size > 0) memcpy(buffer, stream->bytes.data() + stream->position, size);
    stream->position += size;
    return ssize_t(size);
}

int cookieClose(void* cookie) {
    delete static_cast<Cookie*>(cookie);
    return 0;
}

}  // namespace

TgaFixture makeFixture(const TgaKind& kind) {
    TgaFixture fixture;
    TgaFile& file = fixture.file;
    file.imageType = kind.imageType;
    file.width = kind.width;
    file.height = kind.height;
    file.pixelDepth = kind.pixelDepth;
    file.descriptor = kind.descriptor;
    file.id = "kuvo";
    // Types 1 and 9 are colour-mapped and types 3 and 11 are grey, with or without run-length
    // coding.
    const bool mapped = kind.imageType == 1 || kind.imageType == 9;
    const bool grey = kind.imageType == 3 || kind.imageType == 11;
    if (mapped) {
        file.colorMapType = 1;
        // Each stored index is offset by colorMapFirst, so the six map entries answer to indices
        // first to first + 5.
        file.colorMapFirst = kind.colorMapFirst;
        file.colorMapLength = 6;
        file.colorMapDepth = kind.colorMapDepth;
        for (int colour = 0; colour < 6; ++colour) appendColour(&file.colorMap, colour, kind.colorMapDepth);
    }

    const int width = kind.width;
    const int height = kind.height;
    for (int row = 0; row < height; ++row) {
        // Bit 0x20 stores rows top first, otherwise the bottom row comes first. Bit 0x10 stores
        // each row right to left.
        const int y = (kind.descriptor & 0x20) ? row : height - 1 - row;
        for (int column = 0; column < width; ++column) {
            const int x = (kind.descriptor & 0x10) ? width - 1 - column : column;
            const int colour = colourAt(x, y, width);
            if (mapped) {
                file.pixels.push_back(uint8_t(kind.colorMapFirst + colour));
            } else if (kind.pixelDepth == 8) {
                file.pixels.push_back(GREYS[colour]);
            } else if (grey && kind.pixelDepth == 16) {
                // 16-bit grey stores a grey byte and then an alpha byte of 255 - colour. The
                // expected output keeps only the grey.
                file.pixels.insert(file.pixels.end(), {GREYS[colour], uint8_t(255 - colour)});
            } else {
                appendColour(&file.pixels, colour, kind.pixelDepth);
            }
        }
    }

    // The expected output ignores the descriptor, because a reader that straightens the image must
    // always give bottom row first, left to right.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const int colour = colourAt(x, y, width);
            if (mapped) {
                appendExpectedColour(&fixture.expectedBgr, colour, kind.colorMapDepth);
            } else if (kind.pixelDepth == 8 || (grey && kind.pixelDepth == 16)) {
                // Grey becomes three equal bytes, for example grey 80 gives 80, 80, 80.
                fixture.expectedBgr.insert(fixture.expectedBgr.end(), 3, GREYS[colour]);
            } else {
                appendExpectedColour(&fixture.expectedBgr, colour, kind.pixelDepth);
            }
        }
    }
    return fixture;
}

FILE* openAsFile(const Bytes& bytes) {
    FILE* file = tmpfile();
    if (file == nullptr) return nullptr;
    // An empty buffer counts as written, so the empty-file case still gets a stream to read.
    const bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is rewound so the reader starts at the header. On failure the file is closed and
    // null returned, so no half-made stream escapes.
    if (!written || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return nullptr;
    }
    return file;
}

FILE* openUnseekable(const Bytes& bytes) {
    // With no seek function the stream cannot seek, and with no write function writes fail. This
    // makes the reader handle a stream of unknown length.
    cookie_io_functions_t functions = {};
    functions.read = cookieRead;
    functions.close = cookieClose;
    auto* cookie = new Cookie{bytes, 0};
    FILE* file = fopencookie(cookie, "rb", functions);
    // If opening fails, no stream owns the cookie, so it is deleted here to avoid a leak.
    if (file == nullptr) delete cookie;
    return file;
}
