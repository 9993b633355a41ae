#pragma once
// targa: a small reader of Truevision TGA images (colour-mapped, true-colour
// and grey; uncompressed and run-length encoded) for the texture loader.
//
// readImage fills an Image from an open file: its header fields and three heap
// buffers (image ID, colour map, pixels) that the caller owns afterwards and
// releases with free(). The pixels come out decoded but otherwise as stored:
// colour-map indices or pixels of the file's depth, rows in the file's order.
// The flips and convertToBgr24 then straighten and expand them in place.
// Every operation returns 0 or one of the numbered errors below; errorText
// turns a number into its fixed text. The kit keeps no global state.

#include <cstdint>
#include <cstdio>

namespace targa {

enum Error : int {
    OK = 0,
    ERR_OPEN = 1,                 // the file could not be opened (used by callers)
    ERR_EOF = 2,                  // the file ends inside the header, ID, colour map or pixels
    ERR_COLOR_MAP_TYPE = 4,       // colour-map type other than 0 or 1
    ERR_IMAGE_TYPE = 5,           // image type not one of 0, 1, 2, 3, 9, 10, 11
    ERR_NO_IMAGE_DATA = 6,        // image type 0, or no pixels to work on
    ERR_MAPPED_WITHOUT_MAP = 7,   // type 1 or 9 with colour-map type 0
    ERR_EXTRANEOUS_MAP = 8,       // type 2, 3, 10 or 11 with colour-map type 1
    ERR_MAP_LENGTH = 9,           // colour map of zero entries
    ERR_MAP_DEPTH = 10,           // colour-map entry size other than 16, 24, 32
    ERR_DIMENSIONS = 11,          // width or height zero
    ERR_PIXEL_DEPTH = 12,         // depth not 8/16/24/32, or not 8 when colour-mapped
    ERR_MEMORY = 13,              // a buffer could not be allocated
    ERR_RLE = 15,                 // a run-length packet runs past the last pixel
    ERR_COLOR_INDEX = 16,         // a pixel's colour-map index lies outside the map
    ERR_TOO_LARGE = 17,           // more pixels than MAX_PIXELS
};

// The image descriptor's bits that the flips toggle.
constexpr uint8_t DESC_RIGHT_TO_LEFT = 0x10;
constexpr uint8_t DESC_TOP_TO_BOTTOM = 0x20;

// Images larger than this many pixels are refused with ERR_TOO_LARGE before
// any buffer is allocated: 8192 x 8192, 256 MiB at 32 bits per pixel. A
// corrupt header cannot make the reader ask for gigabytes.
constexpr uint64_t MAX_PIXELS = uint64_t(1) << 26;

// One image: the 18-byte file header's fields, then the three buffers.
struct Image {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    uint16_t colorMapFirst = 0;     // map index of the first stored entry
    uint16_t colorMapLength = 0;    // number of stored entries
    uint8_t colorMapDepth = 0;      // bits per entry
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;         // bits per pixel
    uint8_t descriptor = 0;         // alpha bits (0-3), right-to-left 0x10, top-to-bottom 0x20

    uint8_t* imageId = nullptr;     // idLength bytes, or null
    uint8_t* colorMap = nullptr;    // colorMapLength entries as stored, or null
    uint8_t* pixels = nullptr;      // width * height pixels of (pixelDepth / 8) bytes
};

// Reads one image from the file's current position. On failure every buffer it
// allocated is released again and the record's buffer pointers are null.
int readImage(FILE* file, Image* image);

// Reverse the pixels of every row, or the order of the rows; each toggles its
// descriptor bit.
int flipHorizontal(Image* image);
int flipVertical(Image* image);

// Turns the pixels into three bytes blue, green, red each (through the colour
// map for a colour-mapped image; grey into three equal bytes; alpha dropped).
// Afterwards the pixel buffer holds width * height * 3 bytes (32-bit pixels
// are packed in place, and that buffer keeps its larger allocation) and the
// record describes an uncompressed 24-bit true-colour image. On failure the
// image is left as it was.
int convertToBgr24(Image* image);

// The fixed text of an error number ("unknown error" for numbers not above).
const char* errorText(int code);

}  // namespace targa
