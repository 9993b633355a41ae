// The TGA reader against fixtures of every kind it takes, against stb_image,
// and against one crafted file per error.

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/tga/targa.h"
#include "tga_fixtures.h"

namespace {

// What the texture loader does with a file: read, straighten, convert. Fills
// bgr with the result (bottom row first) and always releases the image.
int decode(FILE* file, Bytes* bgr, targa::Image* image) {
    // The stream is closed straight after reading, whatever the result, so callers must not close
    // it again.
    int result = targa::readImage(file, image);
    fclose(file);
    if (result == targa::OK) {
        // Each flip toggles its order bit, so after both flips the descriptor says bottom to top,
        // left to right.
        if (image->descriptor & targa::DESC_RIGHT_TO_LEFT) {
            EXPECT_EQ(targa::flipHorizontal(image), 0);
        }
        if (image->descriptor & targa::DESC_TOP_TO_BOTTOM) {
            EXPECT_EQ(targa::flipVertical(image), 0);
        }
        result = targa::convertToBgr24(image);
        // Exactly width × height × 3 bytes are copied, and only when conversion succeeds, so bgr
        // keeps its old contents on failure.
        if (result == targa::OK) bgr->assign(image->pixels, image->pixels + size_t(image->width) * image->height * 3);
    }
    // Pointers are reset to null so the same image can be passed to decode again, as the
    // unseekable-stream test does.
    free(image->imageId);
    free(image->colorMap);
    free(image->pixels);
    image->imageId = image->colorMap = image->pixels = nullptr;
    return result;
}

// Fields in order are name, image type, pixel depth, map depth, descriptor, width, height and
// first map index. "map starting at 250" uses indices 250 to 255, the top of the byte range.
const TgaKind KINDS[] = {
    {"mapped, 16-bit map", 1, 8, 16},
    {"mapped, 24-bit map", 1, 8, 24},
    {"mapped, 32-bit map", 1, 8, 32, 0x20},
    {"mapped RLE, 16-bit map", 9, 8, 16},
    {"mapped RLE, 24-bit map", 9, 8, 24, 0x20},
    {"mapped RLE, 32-bit map", 9, 8, 32},
    {"mapped, map starting at 5", 1, 8, 24, 0, 13, 5, 5},
    {"mapped RLE, map starting at 250", 9, 8, 32, 0, 13, 5, 250},
    {"true-colour 8-bit", 2, 8},
    {"true-colour 16-bit", 2, 16},
    {"true-colour 24-bit", 2, 24},
    {"true-colour 24-bit top to bottom", 2, 24, 0, 0x20},
    {"true-colour 24-bit right to left", 2, 24, 0, 0x10},
    {"true-colour 24-bit both flipped", 2, 24, 0, 0x30},
    {"true-colour 32-bit", 2, 32, 0, 0x08},
    {"true-colour 32-bit, 3 pixels", 2, 32, 0, 0x20, 1, 3},
    {"true-colour 32-bit, 14 pixels", 2, 32, 0, 0x10, 7, 2},
    {"true-colour RLE 16-bit", 10, 16, 0, 0x20},
    {"true-colour RLE 24-bit", 10, 24},
    {"true-colour RLE 32-bit", 10, 32, 0, 0x28},
    {"true-colour RLE 32-bit right to left", 10, 32, 0, 0x18},
    {"true-colour RLE 32-bit, runs longer than a packet", 10, 32, 0, 0x08, 300, 7},
    {"true-colour RLE 24-bit, odd width", 10, 24, 0, 0x20, 1, 3},
    {"grey 8-bit", 3, 8},
    {"grey 8-bit top to bottom", 3, 8, 0, 0x20},
    {"grey 16-bit with alpha", 3, 16},
    {"grey RLE 8-bit", 11, 8},
    {"grey RLE 8-bit, runs longer than a packet", 11, 8, 0, 0, 301, 4},
    {"grey RLE 16-bit with alpha", 11, 16, 0, 0x20},
};

TEST(TgaReader, DecodesEveryKindToTheExpectedColours) {
    for (const TgaKind& kind : KINDS) {
        SCOPED_TRACE(kind.name);
        const TgaFixture fixture = makeFixture(kind);
        const Bytes bytes = encodeTga(fixture.file);
        // Each kind is read both ways, so no decode path depends on knowing the file's length.
        for (bool seekable : {true, false}) {
            SCOPED_TRACE(seekable ? "regular file" : "unseekable stream");
            FILE* file = seekable ? openAsFile(bytes) : openUnseekable(bytes);
            ASSERT_NE(file, nullptr);
            targa::Image image;
            Bytes bgr;
            ASSERT_EQ(decode(file, &bgr, &image), targa::OK);
            EXPECT_EQ(image.width, kind.width);
            EXPECT_EQ(image.height, kind.height);
            EXPECT_EQ(image.pixelDepth, 24);
            // Mask 0x3f covers the two order bits (0x30) and the four alpha-bit counts (0x0f). All
            // must be zero after the flips and conversion.
            EXPECT_EQ(image.descriptor & 0x3f, 0) << "flips must clear the order bits, convert the alpha bits";
            EXPECT_TRUE(bgr == fixture.expectedBgr);
        }
    }
}

TEST(TgaReader, AgreesWithStbImage) {
    for (const TgaKind& kind : KINDS) {
        // stb_image takes a colour map's first index as bytes to skip: not comparable.
        if (kind.colorMapFirst != 0) continue;
        SCOPED_TRACE(kind.name);
        const TgaFixture fixture = makeFixture(kind);
        const Bytes bytes = encodeTga(fixture.file);
        targa::Image image;
        Bytes ours;
        ASSERT_EQ(decode(openAsFile(bytes), &ours, &image), targa::OK);

        int width = 0, height = 0, components = 0;
        // The last argument, 3, asks stb_image for three components per pixel, so its output lines
        // up byte for byte with our BGR triples.
        stbi_uc* theirs = stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &components, 3);
        ASSERT_NE(theirs, nullptr) << stbi_failure_reason();
        ASSERT_EQ(width, kind.width);
        ASSERT_EQ(height, kind.height);
        // stb_image gives RGB rows top first and ignores the right-to-left bit.
        int mismatches = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // A kind stored right to left comes back mirrored from stb_image, so our column x
                // is compared with its column width - 1 - x.
                const int stbX = (kind.descriptor & 0x10) ? width - 1 - x : x;
                const stbi_uc* rgb = theirs + 3 * (size_t(y) * width + stbX);
                // Our rows run bottom first, so stb_image's top row y is our row height - 1 - y.
                // Red and blue also swap between RGB and BGR.
                const uint8_t* bgr = ours.data() + 3 * (size_t(height - 1 - y) * width + x);
                if (rgb[0] != bgr[2] || rgb[1] != bgr[1] || rgb[2] != bgr[0]) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0);
        stbi_image_free(theirs);
    }
}

TEST(TgaReader, KeepsHeaderFieldsAndImageId) {
    // Map depth 24 and descriptor 0x20, with colorMapFirst 7. The test checks that readImage
    // reports these fields as stored.
    TgaKind kind{"mapped", 1, 8, 24, 0x20, 13, 5, 7};
    TgaFixture fixture = makeFixture(kind);
    // The explicit length keeps the zero byte, which shows the ID is copied by its length, not as
    // a C string.
    fixture.file.id = std::string("id\0with zero", 12);
    FILE* file = openAsFile(encodeTga(fixture.file));
    targa::Image image;
    ASSERT_EQ(targa::readImage(file, &image), targa::OK);
    fclose(file);
    EXPECT_EQ(image.idLength, 12);
    ASSERT_NE(image.imageId, nullptr);
    EXPECT_EQ(memcmp(image.imageId, "id\0with zero", 12), 0);
    EXPECT_EQ(image.colorMapType, 1);
    EXPECT_EQ(image.imageType, 1);
    EXPECT_EQ(image.colorMapFirst, 7);
    EXPECT_EQ(image.colorMapLength, 6);
    EXPECT_EQ(image.colorMapDepth, 24);
    EXPECT_EQ(image.pixelDepth, 8);
    EXPECT_EQ(image.descriptor, 0x20);
    ASSERT_NE(image.colorMap, nullptr);
    EXPECT_EQ(memcmp(image.colorMap, fixture.file.colorMap.data(), fixture.file.colorMap.size()), 0);
    ASSERT_NE(image.pixels, nullptr);
    // readImage neither flips nor converts. Only flipHorizontal, flipVertical and convertToBgr24
    // change the pixels later.
    EXPECT_EQ(memcmp(image.pixels, fixture.file.pixels.data(), fixture.file.pixels.size()), 0)
        << "indices come out as stored, rows in file order";
    free(image.imageId);
    free(image.colorMap);
    free(image.pixels);
}

// A valid 4 x 2 uncompressed 24-bit image to break in one place.
TgaFile validFile() {
    // A 4 × 2 image of 24-bit pixels holds 24 pixel bytes.
    return makeFixture(TgaKind{"base", 2, 24, 0, 0, 4, 2}).file;
}

Bytes header(uint8_t colorMapType, uint8_t imageType, uint16_t mapLength, uint8_t mapDepth, uint16_t width,
             uint16_t height, uint8_t depth) {
    TgaFile file;
    file.colorMapType = colorMapType;
    file.imageType = imageType;
    file.colorMapLength = mapLength;
    file.colorMapDepth = mapDepth;
    file.width = width;
    file.height = height;
    file.pixelDepth = depth;
    Bytes bytes = encodeTga(file);
    // The 18-byte header is padded to 82 bytes with 0x11, so a short file cannot be the reason for
    // any header error.
    bytes.resize(18 + 64, 0x11);   // enough bytes after the header that only the header is at fault
    return bytes;
}

Bytes cut(Bytes bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

struct ErrorCase {
    const char* name;
    Bytes bytes;
    int code;
};

std::vector<ErrorCase> errorCases() {
    const Bytes valid = encodeTga(validFile());   // 18 + 4 ("kuvo") + 24 bytes
    TgaFile mapped = makeFixture(TgaKind{"mapped", 1, 8, 32}).file;
    const Bytes mappedBytes = encodeTga(mapped);
    // Offset where the colour map ends: header, then the 4-byte ID, then six 4-byte entries,
    // giving 18 + 4 + 24 = 46. Cutting one byte earlier ends inside the map.
    const size_t mapEnd = 18 + mapped.id.size() + mapped.colorMap.size();

    const Bytes rleBase = encodeTga(makeFixture(TgaKind{"rle", 10, 32, 0, 0, 13, 5}).file);
    // 2 x 2 32-bit RLE images whose single packet covers too much or too little.
    auto rle = [](std::initializer_list<uint8_t> packets) {
        TgaFile file;
        file.imageType = 10;
        file.width = 2;
        file.height = 2;
        file.pixelDepth = 32;
        Bytes bytes = encodeTga(file);
        bytes.insert(bytes.end(), packets);
        return bytes;
    };

    // A packet byte with the high bit set is a run of (low 7 bits + 1) copies of one pixel,
    // otherwise that many raw pixels follow. So 0x81 leaves two of four pixels missing, 0x84
    // covers five, and 0x82 then 0x01 covers 3 + 2 = 5.
    return {
        {"empty file", {}, 2},
        {"header cut short", cut(valid, 17), 2},
        {"image ID cut short", cut(valid, 20), 2},
        {"colour map cut short", cut(mappedBytes, mapEnd - 1), 2},
        {"pixels cut short", cut(valid, valid.size() - 1), 2},
        {"run-length data cut inside a packet", cut(rleBase, rleBase.size() - 1), 2},
        {"run-length data missing packets", rle({0x81, 1, 2, 3, 4}), 2},
        {"run-length data ends before a run's pixel", rle({0x81, 1, 2, 3, 4, 0x81, 5, 6}), 2},
        {"colour-map type 2", header(2, 2, 0, 0, 4, 2, 24), 4},
        {"colour-map type 255", header(255, 1, 1, 24, 4, 2, 8), 4},
        {"image type 4", header(0, 4, 0, 0, 4, 2, 24), 5},
        {"image type 8", header(0, 8, 0, 0, 4, 2, 24), 5},
        {"image type 12", header(0, 12, 0, 0, 4, 2, 24), 5},
        {"image type 128", header(0, 128, 0, 0, 4, 2, 24), 5},
        {"image type 0", header(0, 0, 0, 0, 4, 2, 24), 6},
        {"colour-mapped without a map", header(0, 1, 0, 0, 4, 2, 8), 7},
        {"RLE colour-mapped without a map", header(0, 9, 0, 0, 4, 2, 8), 7},
        {"true-colour with a map", header(1, 2, 1, 24, 4, 2, 24), 8},
        {"grey with a map", header(1, 3, 1, 24, 4, 2, 8), 8},
        {"RLE true-colour with a map", header(1, 10, 1, 24, 4, 2, 24), 8},
        {"RLE grey with a map", header(1, 11, 1, 24, 4, 2, 8), 8},
        {"map of zero entries", header(1, 1, 0, 24, 4, 2, 8), 9},
        {"map entries of 15 bits", header(1, 1, 4, 15, 4, 2, 8), 10},
        {"map entries of 8 bits", header(1, 1, 4, 8, 4, 2, 8), 10},
        {"zero width", header(0, 2, 0, 0, 0, 2, 24), 11},
        {"zero height", header(0, 2, 0, 0, 4, 0, 24), 11},
        {"pixel depth 15", header(0, 2, 0, 0, 4, 2, 15), 12},
        {"pixel depth 0", header(0, 3, 0, 0, 4, 2, 0), 12},
        {"pixel depth 64", header(0, 2, 0, 0, 4, 2, 64), 12},
        {"colour-mapped with 16-bit indices", header(1, 1, 4, 24, 4, 2, 16), 12},
        {"65535 x 65535 pixels", header(0, 2, 0, 0, 65535, 65535, 32), 17},
        {"16384 x 16384 pixels", header(0, 2, 0, 0, 16384, 16384, 24), 17},
        {"just over the pixel limit", header(0, 10, 0, 0, 8193, 8192, 8), 17},
        {"run packet past the last pixel", rle({0x84, 1, 2, 3, 4}), 15},
        {"raw packet past the last pixel", rle({0x04, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}), 15},
        {"second packet past the last pixel", rle({0x82, 1, 2, 3, 4, 0x01, 1, 2, 3, 4, 5, 6, 7, 8}), 15},
    };
}

TEST(TgaReader, ReportsEachErrorWithItsCode) {
    for (const ErrorCase& error : errorCases()) {
        SCOPED_TRACE(error.name);
        for (bool seekable : {true, false}) {
            SCOPED_TRACE(seekable ? "regular file" : "unseekable stream");
            FILE* file = seekable ? openAsFile(error.bytes) : openUnseekable(error.bytes);
            ASSERT_NE(file, nullptr);
            targa::Image image;
            // A non-null sentinel shows that readImage sets pixels to null on failure, rather than
            // leaving whatever was there.
            image.pixels = reinterpret_cast<uint8_t*>(&image);   // must be overwritten
            EXPECT_EQ(targa::readImage(file, &image), error.code);
            fclose(file);
            EXPECT_EQ(image.imageId, nullptr);
            EXPECT_EQ(image.colorMap, nullptr);
            EXPECT_EQ(image.pixels, nullptr);
        }
    }
}

TEST(TgaReader, ErrorTexts) {
    const std::pair<int, const char*> texts[] = {
        {1, "error opening file"},
        {2, "premature end of file"},
        {4, "invalid color map type"},
        {5, "invalid image type"},
        {6, "no image data included"},
        {7, "color-mapped image without color map"},
        {8, "non-color-mapped image with extraneous color map"},
        {9, "color map has zero length"},
        {10, "invalid color map depth"},
        {11, "the image dimensions are zero"},
        {12, "invalid pixel depth"},
        {13, "out of memory"},
        {15, "RLE data is corrupt"},
        {17, "the image has more than 8192 x 8192 pixels"},
    };
    // Each code must map to its exact text, because the texture loader prints that text after the
    // path.
    for (const auto& [code, text] : texts) EXPECT_STREQ(targa::errorText(code), text) << code;
}

TEST(TgaReader, LargeRunLengthImageFromUnseekableStream) {
    // Noise barely compresses, so the file is far bigger than the first
    // read-ahead chunk of a stream of unknown length.
    TgaFile file;
    file.imageType = 10;
    file.width = 1000;
    file.height = 300;
    file.pixelDepth = 24;
    // A linear congruential generator yields the same noise on every run. Its top byte is used as
    // each pixel byte.
    uint32_t state = 12345;
    for (size_t i = 0; i < size_t(file.width) * file.height * 3; ++i) {
        state = state * 1664525u + 1013904223u;
        file.pixels.push_back(uint8_t(state >> 24));
    }
    const Bytes bytes = encodeTga(file);
    // Noise barely shrinks under run-length coding, so the file stays close to the raw 900,000
    // bytes.
    ASSERT_GT(bytes.size(), size_t(800) * 1024);
    targa::Image image;
    Bytes bgr;
    ASSERT_EQ(decode(openUnseekable(bytes), &bgr, &image), targa::OK);
    // The file is descriptor 0 and 24-bit BGR, so its pixels in storage order must equal the
    // decoded output byte for byte.
    EXPECT_TRUE(bgr == file.pixels);
    // Losing the last byte must still report end of file when the data arrives in read-ahead
    // chunks. image is reused because decode nulled its pointers.
    EXPECT_EQ(decode(openUnseekable(cut(bytes, bytes.size() - 1)), &bgr, &image), targa::ERR_EOF);
}

// 3 x 3 pixels, 24-bit, numbered so every position is distinct.
targa::Image numberedImage() {
    targa::Image image;
    image.imageType = 2;
    image.width = 3;
    image.height = 3;
    image.pixelDepth = 24;
    // 3 × 3 pixels of 3 bytes each. Byte i holds i, so any move of a byte can be seen.
    image.pixels = static_cast<uint8_t*>(malloc(27));
    for (int i = 0; i < 27; ++i) image.pixels[i] = uint8_t(i);
    return image;
}

TEST(TgaReader, FlipsReverseAndToggleTheirBit) {
    targa::Image image = numberedImage();
    ASSERT_EQ(targa::flipHorizontal(&image), 0);
    EXPECT_EQ(image.descriptor, 0x10);
    // Only the first row is compared: its three pixels come back in reverse pixel order, each
    // pixel's bytes kept in order.
    const uint8_t mirrored[9] = {6, 7, 8, 3, 4, 5, 0, 1, 2};
    EXPECT_EQ(memcmp(image.pixels, mirrored, 9), 0);
    ASSERT_EQ(targa::flipVertical(&image), 0);
    EXPECT_EQ(image.descriptor, 0x30);
    // After the vertical flip the first row is the old last row (bytes 18 to 26), still mirrored.
    const uint8_t upsideDown[9] = {24, 25, 26, 21, 22, 23, 18, 19, 20};   // last row, mirrored
    EXPECT_EQ(memcmp(image.pixels, upsideDown, 9), 0);
    // Byte 13 is the middle byte of the centre pixel, which both flips leave in place.
    EXPECT_EQ(image.pixels[13], 13) << "the middle pixel stays";
    ASSERT_EQ(targa::flipHorizontal(&image), 0);
    ASSERT_EQ(targa::flipVertical(&image), 0);
    // Flipping each way a second time restores the descriptor to 0 and every byte to its place.
    EXPECT_EQ(image.descriptor, 0);
    for (int i = 0; i < 27; ++i) EXPECT_EQ(image.pixels[i], i);
    free(image.pixels);

    targa::Image empty;
    // A default-constructed image is rejected by all three functions with a nonzero code.
    EXPECT_NE(targa::flipHorizontal(&empty), 0);
    EXPECT_NE(targa::flipVertical(&empty), 0);
    EXPECT_NE(targa::convertToBgr24(&empty), 0);
}

TEST(TgaReader, ColourIndexOutsideTheMapFailsTheConversion) {
    // The map holds indices 5 to 10; 4 and 11 are outside it.
    for (uint8_t badIndex : {uint8_t(4), uint8_t(11), uint8_t(255)}) {
        SCOPED_TRACE(int(badIndex));
        TgaFile file = makeFixture(TgaKind{"mapped", 1, 8, 24, 0, 13, 5, 5}).file;
        // One stored index is replaced by an index outside 5 to 10. readImage must still accept
        // the file, and the conversion must catch the bad index.
        file.pixels[17] = badIndex;
        FILE* stream = openAsFile(encodeTga(file));
        targa::Image image;
        ASSERT_EQ(targa::readImage(stream, &image), targa::OK);
        fclose(stream);
        const uint8_t* before = image.pixels;
        EXPECT_EQ(targa::convertToBgr24(&image), targa::ERR_COLOR_INDEX);
        EXPECT_EQ(image.pixels, before) << "a failed conversion leaves the image alone";
        EXPECT_EQ(image.pixelDepth, 8);
        EXPECT_EQ(image.imageType, 1);
        free(image.imageId);
        free(image.colorMap);
        free(image.pixels);
    }
}

}  // namespace
