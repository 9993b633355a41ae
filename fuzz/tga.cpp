// Feeds arbitrary bytes to the TGA reader as a file, then straightens and
// converts whatever it accepts, as the texture loader does. Every byte of the
// converted image is read so that a buffer shorter than width x height x 3
// shows up under AddressSanitizer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/tga/targa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // fmemopen refuses an empty buffer; an empty file is the header test's case.
    static const uint8_t empty = 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(size > 0 ? data : &empty), size > 0 ? size : 1, "rb");
    if (file == nullptr) return 0;
    if (size == 0) fgetc(file);   // position at the end: zero bytes left
    targa::Image image;
    const int result = targa::readImage(file, &image);
    fclose(file);
    if (result != targa::OK) {
        if (image.imageId != nullptr || image.colorMap != nullptr || image.pixels != nullptr) abort();
        return 0;
    }
    if (image.descriptor & targa::DESC_RIGHT_TO_LEFT) targa::flipHorizontal(&image);
    if (image.descriptor & targa::DESC_TOP_TO_BOTTOM) targa::flipVertical(&image);
    if (targa::convertToBgr24(&image) == targa::OK) {
        if (image.pixelDepth != 24) abort();
        unsigned sum = 0;
        const size_t bytes = size_t(image.width) * image.height * 3;
        for (size_t i = 0; i < bytes; ++i) sum += image.pixels[i];
        volatile unsigned sink = sum;
        (void)sink;
    }
    free(image.imageId);
    free(image.colorMap);
    free(image.pixels);
    return 0;
}
