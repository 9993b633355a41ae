/*
 * Serialises a TgaFile into bytes: encodeTga writes the 18-byte little-endian header, then the ID,
 * the colour map and the pixels. Pixels pass through runLengthEncode for image types 9 and up.
 * writeBytes then puts the result on disk.
 */
#include "tga_writer.h"

#include <cstdio>
#include <cstring>

// count rounds down, so trailing bytes short of a whole pixel are dropped.
Bytes runLengthEncode(const Bytes& pixels, size_t bytesPerPixel) {
    Bytes out;
    const size_t count = pixels.size() / bytesPerPixel;
    auto same = [&](size_t a, size_t b) {
        return memcmp(&pixels[a * bytesPerPixel], &pixels[b * bytesPerPixel], bytesPerPixel) == 0;
    };
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run)) ++run;
        if (run >= 2) {
            // The high bit marks a run, and the low bits hold the count minus one, so 128 pixels
            // give 0xFF; one pixel's bytes follow.
            out.push_back(uint8_t(0x80 | (run - 1)));
            out.insert(out.end(), pixels.begin() + i * bytesPerPixel, pixels.begin() + (i + 1) * bytesPerPixel);
            i += run;
            continue;
        }
        // A raw packet stops where a run of two begins.
        size_t raw = 1;
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) ++raw;
        out.push_back(uint8_t(raw - 1));
        out.insert(out.end(), pixels.begin() + i * bytesPerPixel, pixels.begin() + (i + raw) * bytesPerPixel);
        i += raw;
    }
    return out;
}

Bytes encodeTga(const TgaFile& file) {
    Bytes out = {
        uint8_t(file.id.size()), file.colorMapType, file.imageType,
        uint8_t(file.colorMapFirst), uint8_t(file.colorMapFirst >> 8),
        uint8_t(file.colorMapLength), uint8_t(file.colorMapLength >> 8), file.colorMapDepth,
        0, 0, 0, 0,   // origin
        uint8_t(file.width), uint8_t(file.width >> 8),
        uint8_t(file.height), uint8_t(file.height >> 8),
        file.pixelDepth, file.descriptor,
    };
    for (char c : file.id) out.push_back(uint8_t(c));   // (an insert trips a false -Warray-bounds in GCC 12)
    out.insert(out.end(), file.colorMap.begin(), file.colorMap.end());
    // pixelDepth / 8 gives the bytes per pixel, e.g. 24 bits gives 3.
    if (file.imageType >= 9) {
        const Bytes packets = runLengthEncode(file.pixels, file.pixelDepth / 8);
        out.insert(out.end(), packets.begin(), packets.end());
    } else {
        out.insert(out.end(), file.pixels.begin(), file.pixels.end());
    }
    return out;
}

bool writeBytes(const std::string& path, const Bytes& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is checked too, because buffered data may only fail when it is flushed on close.
    return fclose(file) == 0 && written;
}
