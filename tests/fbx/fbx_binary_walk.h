#pragma once
// A small walker over binary FBX files for the robustness tests: finds the
// header fields of records and arrays (to corrupt them), rewrites a 7.4
// file with the 64-bit record headers of 7.5 and later, and writes the footer
// that ends every whole binary file.

#include <cstdint>
#include <cstring>
#include <vector>

namespace fbxtest {

struct BinaryLayout {
  std::vector<size_t> recordHeaders;  // offset of each record's end-offset field
  std::vector<size_t> arrayHeaders;   // offset of each array's count field
};

inline uint32_t readU32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

inline void writeU32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The footer after the top-level null record, laid out as the FBX SDK writes
// it: a 16-byte id, zeros up to a 16-byte boundary, 4 zeros, the version,
// 120 zeros and the closing magic.
inline void appendFooter(std::vector<uint8_t>& b, uint32_t version) {
  static const uint8_t id[16] = {0xFA, 0xBC, 0xAB, 0x09, 0xD0, 0xC8, 0xD4, 0x66,
                                 0xB1, 0x76, 0xFB, 0x83, 0x1C, 0xF7, 0x26, 0x7E};
  static const uint8_t magic[16] = {0xF8, 0x5A, 0x8C, 0x6A, 0xDE, 0xF5, 0xD9, 0x7E,
                                    0xEC, 0xE9, 0x0C, 0xE3, 0x75, 0x8F, 0x29, 0x0B};
  b.insert(b.end(), id, id + 16);
  b.resize((b.size() + 15) / 16 * 16 + 4, 0);
  b.resize(b.size() + 4);
  writeU32(b, b.size() - 4, version);
  b.resize(b.size() + 120, 0);
  b.insert(b.end(), magic, magic + 16);
}

// Size of one value (type byte included) at `at`.
inline size_t valueSize(const std::vector<uint8_t>& b, size_t at) {
  switch (b[at]) {
    case 'C': return 2;
    case 'Y': return 3;
    case 'I': case 'F': return 5;
    case 'L': case 'D': return 9;
    case 'S': case 'R': return 5 + readU32(b, at + 1);
    default: return 13 + readU32(b, at + 9);  // arrays
  }
}

// Walks a well-formed 32-bit (7.4) file.
inline void walkRecords(const std::vector<uint8_t>& b, size_t pos, size_t end, BinaryLayout& out) {
  while (pos + 13 <= end) {
    const uint32_t recordEnd = readU32(b, pos);
    if (recordEnd == 0) return;
    out.recordHeaders.push_back(pos);
    const uint32_t count = readU32(b, pos + 4), bytes = readU32(b, pos + 8);
    size_t at = pos + 13 + b[pos + 12];
    const size_t valuesEnd = at + bytes;
    for (uint32_t i = 0; i < count; ++i) {
      if (b[at] >= 'a' && b[at] <= 'z') out.arrayHeaders.push_back(at + 1);
      at += valueSize(b, at);
    }
    if (valuesEnd < recordEnd) walkRecords(b, valuesEnd, recordEnd, out);
    pos = recordEnd;
  }
}

inline BinaryLayout layoutOf(const std::vector<uint8_t>& b) {
  BinaryLayout layout;
  walkRecords(b, 27, b.size(), layout);
  return layout;
}

// Rewrites records from `b` (32-bit headers) into `out` with 64-bit headers.
inline void widenList(const std::vector<uint8_t>& b, size_t pos, size_t end, std::vector<uint8_t>& out) {
  auto put64 = [&out](uint64_t v) {
    uint8_t bytes[8];
    std::memcpy(bytes, &v, 8);
    out.insert(out.end(), bytes, bytes + 8);
  };
  while (pos + 13 <= end) {
    const uint32_t recordEnd = readU32(b, pos);
    if (recordEnd == 0) break;
    const size_t header = out.size();
    put64(0);
    put64(readU32(b, pos + 4));
    put64(readU32(b, pos + 8));
    const size_t nameLength = b[pos + 12];
    out.insert(out.end(), b.begin() + pos + 12, b.begin() + pos + 13 + nameLength + readU32(b, pos + 8));
    const size_t valuesEnd = pos + 13 + nameLength + readU32(b, pos + 8);
    if (valuesEnd < recordEnd) {
      widenList(b, valuesEnd, recordEnd, out);
      out.insert(out.end(), 25, 0);  // the zero record closing the children
    }
    const uint64_t newEnd = out.size();
    std::memcpy(out.data() + header, &newEnd, 8);
    pos = recordEnd;
  }
}

inline std::vector<uint8_t> widenTo7500(const std::vector<uint8_t>& b) {
  std::vector<uint8_t> out(b.begin(), b.begin() + 27);
  writeU32(out, 23, 7500);
  widenList(b, 27, b.size(), out);
  out.insert(out.end(), 25, 0);
  appendFooter(out, 7500);
  return out;
}

}  // namespace fbxtest
