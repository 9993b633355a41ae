#pragma once
// A small walker over binary FBX files for the robustness tests: finds the
// header fields of records and arrays (to corrupt them), rewrites a 7.4
// file with the 64-bit record headers of 7.5 and later (and its footer).

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/fbx/fbx_binary_footer.h"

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


// Size of one value (type byte included) at `at`.
inline size_t valueSize(const std::vector<uint8_t>& b, size_t at) {
  switch (b[at]) {
    case 'C': case 'B': case 'Z': return 2;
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
  appendFbxFooter(out, 7500);
  return out;
}

}  // namespace fbxtest
