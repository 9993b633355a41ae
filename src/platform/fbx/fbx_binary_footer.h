#pragma once
// The footer that closes every binary FBX 7.x file after its top-level null
// record, as the FBX SDK and Blender write it: a 16-byte id (from the file's
// time stamp), zeros (the SDK pads to a 16-byte boundary and adds four;
// Blender pads to the next boundary; other writers put a fixed run), the
// version as a little-endian int32, 120 zeros, and a fixed 16-byte magic
// that ends the file. The reader checks it; appendFbxFooter writes it for
// the tests and benchmarks that make files of their own.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fbxfooter {

constexpr size_t kIdSize = 16;
constexpr size_t kZerosAfterVersion = 120;
constexpr uint8_t kMagic[16] = {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E,
                                0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B};
// The shortest footer: no zeros between the id and the version.
constexpr size_t kShortest = kIdSize + 4 + kZerosAfterVersion + sizeof kMagic;

}  // namespace fbxfooter

// Appends the footer in the FBX SDK's layout to a file that ends with its
// top-level null record.
inline void appendFbxFooter(std::vector<uint8_t>& file, uint32_t version) {
    static const uint8_t id[fbxfooter::kIdSize] = {0xFA, 0xBC, 0xAB, 0x09, 0xD0, 0xC8, 0xD4, 0x66,
                                                    0xB1, 0x76, 0xFB, 0x83, 0x1C, 0xF7, 0x26, 0x7E};
    file.insert(file.end(), id, id + fbxfooter::kIdSize);
    file.resize((file.size() + 15) / 16 * 16 + 4, 0);
    for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<uint8_t>(version >> shift));
    file.resize(file.size() + fbxfooter::kZerosAfterVersion, 0);
    file.insert(file.end(), fbxfooter::kMagic, fbxfooter::kMagic + sizeof fbxfooter::kMagic);
}
