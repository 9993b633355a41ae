// Feeds arbitrary bytes to the settings reader as the text of "config.ini",
// over the defaults as loadConfig stores them. Whatever the text, every value
// stays within its range (else keeps its default), no flag bit outside the
// file's keys is set, and the aspect follows width and height; a line buffer
// overrun shows up under AddressSanitizer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/config_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader prints a line for every value it cannot use; libFuzzer
    // reports on standard error.
    return std::freopen("/dev/null", "w", stdout) == nullptr ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // fmemopen refuses an empty buffer; an empty file is read from the end of a one-byte one.
    static const uint8_t empty = 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(size > 0 ? data : &empty), size > 0 ? size : 1, "r");
    if (file == nullptr) return 0;
    if (size == 0) fgetc(file);
    Settings record{};
    record.halfWidth = 12345;
    record.halfHeight = -6789;
    record.flags = DEFAULT_FLAGS;
    record.mipmapMode = 2;
    record.renderMode = 0;
    record.width = 1024;
    record.height = 768;
    record.aspect = 1024.0f / 768.0f;
    record.depth = 32;
    record.frequency = 60;
    readConfig(file, &record);
    const long position = ftell(file);
    fclose(file);

    constexpr uint32_t FILE_FLAGS = FLAG_FULLSCREEN | FLAG_SHOW_FPS | FLAG_WIREFRAME | FLAG_BILINEAR |
                                    FLAG_FRUSTUM_CULLING | FLAG_ALPHA_BLENDING | FLAG_SHOW_BOUNDING |
                                    FLAG_CUSTOM_SHADER | FLAG_VOLUME_SHADOWS;
    if (size > 0 && position != 0) abort();  // every key is sought from the top
    if (record.mipmapMode > 2) abort();
    if (record.width < 50 || record.width > 1680) abort();
    if (record.height < 50 || record.height > 1200) abort();
    if (record.depth < 8 || record.depth > 32) abort();
    if (record.frequency < 5 || record.frequency > 200) abort();
    if ((record.flags & ~FILE_FLAGS) != 0) abort();
    if (record.aspect != static_cast<float>(record.width) / static_cast<float>(record.height)) abort();
    if (record.halfWidth != 12345 || record.halfHeight != -6789) abort();
    return 0;
}
