// Loading a large texture: our TGA reader (read, flip, convert to 24-bit BGR,
// as the texture loader does) against stb_image loading the same file to three
// components. The file is a 2048 x 2048 run-length encoded 32-bit image stored
// top to bottom, written to a temporary directory on first use: a deterministic
// picture of runs of varied length with stretches of noise between them.

#include <benchmark/benchmark.h>
#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/tga/targa.h"

namespace {

// Width and height of the generated image, so each read decodes 2048 × 2048 = 4,194,304 pixels.
constexpr int SIZE = 2048;

class BenchFile {
public:
    // On any failure path_ ends up empty, which both benchmarks treat as no file; if mkdtemp
    // fails, dir_ stays empty as well and the destructor removes nothing.
    BenchFile() {
        char pattern[] = "/tmp/kuvo-tga-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir_ = pattern;
        path_ = dir_ + "/large_rle32.tga";
        const std::vector<uint8_t> bytes = encode();
        FILE* file = fopen(path_.c_str(), "wb");
        // A short write clears path_, so a partly written file is never benchmarked.
        if (file == nullptr || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) path_.clear();
        if (file != nullptr) fclose(file);
    }
    // The file goes first because rmdir only removes an empty directory.
    ~BenchFile() {
        if (!path_.empty()) remove(path_.c_str());
        if (!dir_.empty()) rmdir(dir_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    // The state starts from a fixed seed, so every call yields the same bytes.
    static std::vector<uint8_t> encode() {
        std::vector<uint8_t> out = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    SIZE & 0xff, SIZE >> 8, SIZE & 0xff, SIZE >> 8, 32, 0x28};
        uint32_t state = 2024;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            // Each call advances the state and returns its top 24 bits.
            return state >> 8;
        };
        size_t left = size_t(SIZE) * SIZE;
        while (left > 0) {
            // Runs of 1 to 48 equal pixels, or raw stretches of 1 to 24 noisy ones.
            const bool run = next() % 3 != 0;
            size_t count = run ? 1 + next() % 48 : 1 + next() % 24;
            // Clamping makes the last group end exactly at the image's pixel count.
            if (count > left) count = left;
            left -= count;
            while (count > 0) {
                // A packet's count is stored in seven bits as count minus one, so a packet holds
                // at most 128 pixels.
                const size_t packet = count > 128 ? 128 : count;
                count -= packet;
                const uint32_t colour = next();
                // A run of a single pixel is written as a raw packet. For example, a run of 5
                // gives header 0x84 and one 4-byte pixel, while a run of 1 gives header 0 and one
                // noise pixel.
                if (run && packet > 1) {
                    out.push_back(uint8_t(0x80 | (packet - 1)));
                    out.insert(out.end(), {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), 255});
                } else {
                    out.push_back(uint8_t(packet - 1));
                    for (size_t i = 0; i < packet; ++i) {
                        const uint32_t noise = next();
                        out.insert(out.end(), {uint8_t(noise), uint8_t(noise >> 8), uint8_t(noise >> 16), 255});
                    }
                }
            }
        }
        return out;
    }

    std::string dir_;
    std::string path_;
};

// The function-local static writes the file once, on first use by either benchmark, and removes it
// at program exit.
const std::string& benchPath() {
    static BenchFile file;
    return file.path();
}

void BM_TgaOurs(benchmark::State& state) {
    const std::string& path = benchPath();
    if (path.empty()) {
        state.SkipWithError("could not write the benchmark file");
        return;
    }
    // Each iteration reopens and reads the whole file, so file reading is timed along with
    // decoding.
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "rb");
        targa::Image image;
        const int result = file != nullptr ? targa::readImage(file, &image) : int(targa::ERR_OPEN);
        if (file != nullptr) fclose(file);
        if (result != targa::OK) {
            state.SkipWithError(targa::errorText(result));
            return;
        }
        if (image.descriptor & targa::DESC_RIGHT_TO_LEFT) targa::flipHorizontal(&image);
        if (image.descriptor & targa::DESC_TOP_TO_BOTTOM) targa::flipVertical(&image);
        targa::convertToBgr24(&image);
        benchmark::DoNotOptimize(image.pixels);
        // Frees what readImage and the conversion leave in the image on every iteration, so memory
        // does not grow across iterations.
        free(image.imageId);
        free(image.colorMap);
        free(image.pixels);
    }
}
BENCHMARK(BM_TgaOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TgaStb(benchmark::State& state) {
    const std::string& path = benchPath();
    if (path.empty()) {
        state.SkipWithError("could not write the benchmark file");
        return;
    }
    for (auto _ : state) {
        int width = 0, height = 0, components = 0;
        // Asking for three components makes stb return 24-bit pixels, like our path's output;
        // components still reports the file's own count.
        stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &components, 3);
        if (pixels == nullptr) {
            state.SkipWithError(stbi_failure_reason());
            return;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}
BENCHMARK(BM_TgaStb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
