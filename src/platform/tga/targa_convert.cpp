// Straightening and expanding a read image: the two flips and the conversion
// to 24-bit BGR.

#include "platform/tga/targa.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>   // SSSE3 shuffle for the 32-to-24-bit packing
#endif

namespace targa {

namespace {

// Bytes per stored pixel, or 0 when the record cannot hold a pixel buffer.
size_t bytesPerPixel(const Image& image) {
    switch (image.pixelDepth) {
        case 8: return 1;
        case 16: return 2;
        case 24: return 3;
        case 32: return 4;
        default: return 0;
    }
}

bool hasPixels(const Image& image) {
    return image.pixels != nullptr && image.width != 0 && image.height != 0;
}

// A 5-bit channel scaled to 0..255, rounding down (31 maps to 255).
constexpr uint8_t expand5(unsigned value) { return uint8_t(value * 255 / 31); }

// Writes one 16-bit pixel (x-r-r-r-r-r-g-g-g-g-g-b-b-b-b-b, little-endian) as
// blue, green, red. The top bit is an attribute (alpha) bit and is dropped.
inline void bgrFrom16(const uint8_t* in, uint8_t* out) {
    const unsigned pixel = unsigned(in[0]) | (unsigned(in[1]) << 8);
    out[0] = expand5(pixel & 31);
    out[1] = expand5((pixel >> 5) & 31);
    out[2] = expand5((pixel >> 10) & 31);
}

// Colour-mapped: every index goes through a 256-entry table made from the map.
// The whole image is checked before anything is written, so a bad index leaves
// the image untouched.
int convertColorMapped(Image* image, size_t pixelCount) {
    if (image->colorMap == nullptr || image->colorMapLength == 0) return ERR_MAPPED_WITHOUT_MAP;
    if (image->pixelDepth != 8) return ERR_PIXEL_DEPTH;
    const size_t entrySize = (image->colorMapDepth + 7) / 8;
    if (entrySize < 2 || entrySize > 4) return ERR_MAP_DEPTH;

    uint8_t table[256][3] = {};
    bool valid[256] = {};
    for (unsigned index = 0; index < 256; ++index) {
        if (index < image->colorMapFirst || index - image->colorMapFirst >= image->colorMapLength) continue;
        const uint8_t* entry = image->colorMap + (index - image->colorMapFirst) * entrySize;
        if (entrySize == 2) {
            bgrFrom16(entry, table[index]);
        } else {
            memcpy(table[index], entry, 3);   // BGR or BGRA: the alpha byte is dropped
        }
        valid[index] = true;
    }
    for (size_t i = 0; i < pixelCount; ++i) {
        if (!valid[image->pixels[i]]) return ERR_COLOR_INDEX;
    }

    auto* out = static_cast<uint8_t*>(malloc(pixelCount * 3));
    if (out == nullptr) return ERR_MEMORY;
    for (size_t i = 0; i < pixelCount; ++i) memcpy(out + 3 * i, table[image->pixels[i]], 3);
    free(image->pixels);
    image->pixels = out;
    return OK;
}

// 8-bit pixels are grey levels; 16-bit pixels of a grey image are a grey level
// followed by an alpha byte. Either way the grey byte becomes three.
int convertGrey(Image* image, size_t pixelCount, size_t stride) {
    auto* out = static_cast<uint8_t*>(malloc(pixelCount * 3));
    if (out == nullptr) return ERR_MEMORY;
    const uint8_t* in = image->pixels;
    for (size_t i = 0; i < pixelCount; ++i) {
        const uint8_t grey = in[i * stride];
        out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = grey;
    }
    free(image->pixels);
    image->pixels = out;
    return OK;
}

int convert16(Image* image, size_t pixelCount) {
    auto* out = static_cast<uint8_t*>(malloc(pixelCount * 3));
    if (out == nullptr) return ERR_MEMORY;
    for (size_t i = 0; i < pixelCount; ++i) bgrFrom16(image->pixels + 2 * i, out + 3 * i);
    free(image->pixels);
    image->pixels = out;
    return OK;
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels per shuffle. Each store writes 16 bytes of which the last 4 are
// scratch; they land on input that has already been read, and the next store
// overwrites them. Returns how many pixels it packed.
__attribute__((target("ssse3"))) size_t packBgraSsse3(uint8_t* pixels, size_t pixelCount) {
    const __m128i dropAlpha = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    size_t i = 0;
    for (; i + 4 <= pixelCount; i += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 3 * i), _mm_shuffle_epi8(in, dropAlpha));
    }
    return i;
}
#endif

// BGRA to BGR in place, front to back: the write position never passes the
// read position. The buffer keeps its size: it is freed right after the
// upload, and shrinking it would only cost time.
int convert32(Image* image, size_t pixelCount) {
    uint8_t* pixels = image->pixels;
    size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
    static const bool haveSsse3 = __builtin_cpu_supports("ssse3");
    if (haveSsse3) i = packBgraSsse3(pixels, pixelCount);
#endif
    // Eight pixels per step, packed into three 64-bit words. The shifts assume
    // little-endian words; other machines take the byte loop below.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr uint64_t LOW24 = 0xffffff;
    for (; i + 8 <= pixelCount; i += 8) {
        uint64_t in[4];
        memcpy(in, pixels + 4 * i, 32);
        const uint64_t p0 = in[0] & LOW24, p1 = (in[0] >> 32) & LOW24;
        const uint64_t p2 = in[1] & LOW24, p3 = (in[1] >> 32) & LOW24;
        const uint64_t p4 = in[2] & LOW24, p5 = (in[2] >> 32) & LOW24;
        const uint64_t p6 = in[3] & LOW24, p7 = (in[3] >> 32) & LOW24;
        const uint64_t out[3] = {
            p0 | (p1 << 24) | (p2 << 48),
            (p2 >> 16) | (p3 << 8) | (p4 << 32) | (p5 << 56),
            (p5 >> 8) | (p6 << 16) | (p7 << 40),
        };
        memcpy(pixels + 3 * i, out, 24);
    }
#endif
    for (; i < pixelCount; ++i) memmove(pixels + 3 * i, pixels + 4 * i, 3);
    return OK;
}

}  // namespace

int flipHorizontal(Image* image) {
    if (!hasPixels(*image)) return ERR_NO_IMAGE_DATA;
    const size_t size = bytesPerPixel(*image);
    if (size == 0) return ERR_PIXEL_DEPTH;
    const size_t rowBytes = size * image->width;
    uint8_t swap[4];
    for (size_t row = 0; row < image->height; ++row) {
        uint8_t* left = image->pixels + row * rowBytes;
        uint8_t* right = left + rowBytes - size;
        for (; left < right; left += size, right -= size) {
            memcpy(swap, left, size);
            memcpy(left, right, size);
            memcpy(right, swap, size);
        }
    }
    image->descriptor ^= DESC_RIGHT_TO_LEFT;
    return OK;
}

int flipVertical(Image* image) {
    if (!hasPixels(*image)) return ERR_NO_IMAGE_DATA;
    const size_t size = bytesPerPixel(*image);
    if (size == 0) return ERR_PIXEL_DEPTH;
    const size_t rowBytes = size * image->width;
    auto* swap = static_cast<uint8_t*>(malloc(rowBytes));
    if (swap == nullptr) return ERR_MEMORY;
    for (size_t top = 0, bottom = image->height - 1; top < bottom; ++top, --bottom) {
        uint8_t* upper = image->pixels + top * rowBytes;
        uint8_t* lower = image->pixels + bottom * rowBytes;
        memcpy(swap, upper, rowBytes);
        memcpy(upper, lower, rowBytes);
        memcpy(lower, swap, rowBytes);
    }
    free(swap);
    image->descriptor ^= DESC_TOP_TO_BOTTOM;
    return OK;
}

int convertToBgr24(Image* image) {
    if (!hasPixels(*image)) return ERR_NO_IMAGE_DATA;
    const size_t pixelCount = size_t(image->width) * image->height;
    const bool grey = image->imageType == 3 || image->imageType == 11;
    int result;
    if (image->imageType == 1 || image->imageType == 9) {
        result = convertColorMapped(image, pixelCount);
    } else {
        switch (image->pixelDepth) {
            case 8: result = convertGrey(image, pixelCount, 1); break;
            case 16: result = grey ? convertGrey(image, pixelCount, 2) : convert16(image, pixelCount); break;
            case 24: result = OK; break;
            case 32: result = convert32(image, pixelCount); break;
            default: result = ERR_PIXEL_DEPTH; break;
        }
    }
    if (result != OK) return result;
    image->imageType = 2;
    image->pixelDepth = 24;
    image->descriptor &= uint8_t(~0x0f);   // no alpha bits left
    return OK;
}

}  // namespace targa
