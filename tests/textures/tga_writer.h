#pragma once
// Builds TGA files in memory for the tests: a header, an optional image ID and
// colour map, and pixels given in file order, run-length encoded for image
// types 9 to 11. Written from the file format alone, so the reader is checked
// against an independent encoder.

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct TgaFile {
    uint8_t imageType = 2;
    uint8_t colorMapType = 0;
    uint16_t colorMapFirst = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapDepth = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 24;
    uint8_t descriptor = 0;
    std::string id;
    Bytes colorMap;   // stored entries
    Bytes pixels;     // stored pixels in file order, before any run-length encoding
};

// Run-length packets for pixels of bytesPerPixel bytes: runs of two or more
// equal pixels become run packets, everything else raw packets, each of at most
// 128 pixels. Packets cross row ends freely.
Bytes runLengthEncode(const Bytes& pixels, size_t bytesPerPixel);

// The whole file; pixels are encoded when imageType is 9 or more.
Bytes encodeTga(const TgaFile& file);

// Writes bytes to path; returns false when that fails.
bool writeBytes(const std::string& path, const Bytes& bytes);
