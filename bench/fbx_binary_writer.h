#pragma once
// A minimal writer of binary FBX 7.4 files for the benchmarks' generated
// inputs and the reader's tests: nested records with typed values, arrays of
// doubles and ints compressed with zlib as Blender writes them, and the
// one-byte values other writers use. Only what those files need, ended by the
// closing zero record and the footer the game's reader checks to tell a whole
// file from a cut one.

#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/fbx/fbx_binary_footer.h"

namespace fbxwrite {

class Record {
 public:
  explicit Record(std::string name) : name_(std::move(name)) {}

  Record& i32(int32_t v) { return scalar('I', v); }
  Record& i64(int64_t v) { return scalar('L', v); }
  Record& f64(double v) { return scalar('D', v); }
  Record& str(const std::string& s) {
    values_.push_back('S');
    put(static_cast<uint32_t>(s.size()));
    values_.insert(values_.end(), s.begin(), s.end());
    ++count_;
    return *this;
  }
  // An object's name as binary files store it: name, "\x00\x01", class.
  Record& objectName(const std::string& name, const std::string& cls) {
    return str(name + std::string("\0\1", 2) + cls);
  }
  Record& doubles(const std::vector<double>& a) { return array('d', a.data(), a.size(), sizeof(double)); }
  Record& ints(const std::vector<int32_t>& a) { return array('i', a.data(), a.size(), sizeof(int32_t)); }
  // A one-byte value of that type letter: 'C' or 'B' a bool, 'Z' a signed byte.
  Record& byte(char type, uint8_t v) { return scalar(type, v); }
  // An array of one-byte elements: 'c' bytes (a thumbnail's image), 'b' bools.
  Record& bytes(char type, const std::vector<uint8_t>& a, bool compressed) {
    return array(type, a.data(), a.size(), 1, compressed);
  }

  Record& child(Record r) {
    children_.push_back(std::move(r));
    return children_.back();
  }
  // A property of a Properties70 list: P: name, type, subtype, flags, values...
  Record& property(const std::string& name, const std::string& type, const std::string& subtype,
                   const std::string& flags) {
    return child(Record("P")).str(name).str(type).str(subtype).str(flags);
  }

  void write(std::vector<uint8_t>& out) const {
    const size_t header = out.size();
    out.resize(out.size() + 13);
    std::memcpy(out.data() + header + 4, &count_, 4);
    const uint32_t valueBytes = static_cast<uint32_t>(values_.size());
    std::memcpy(out.data() + header + 8, &valueBytes, 4);
    out[header + 12] = static_cast<uint8_t>(name_.size());
    out.insert(out.end(), name_.begin(), name_.end());
    out.insert(out.end(), values_.begin(), values_.end());
    if (!children_.empty()) {
      for (const Record& c : children_) c.write(out);
      out.insert(out.end(), 13, 0);  // closes the children
    }
    const uint32_t end = static_cast<uint32_t>(out.size());
    std::memcpy(out.data() + header, &end, 4);
  }

 private:
  template <class T>
  Record& scalar(char type, T v) {
    values_.push_back(static_cast<uint8_t>(type));
    put(v);
    ++count_;
    return *this;
  }
  template <class T>
  void put(T v) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    values_.insert(values_.end(), bytes, bytes + sizeof(T));
  }
  Record& array(char type, const void* data, size_t count, size_t size, bool compressed = true) {
    static const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(6), libdeflate_free_compressor);
    std::vector<uint8_t> packed;
    if (compressed) {
      packed.resize(libdeflate_zlib_compress_bound(compressor.get(), count * size));
      packed.resize(libdeflate_zlib_compress(compressor.get(), data, count * size, packed.data(), packed.size()));
    } else {
      const auto* bytes = static_cast<const uint8_t*>(data);
      packed.assign(bytes, bytes + count * size);
    }
    values_.push_back(static_cast<uint8_t>(type));
    put(static_cast<uint32_t>(count));
    put(static_cast<uint32_t>(compressed ? 1 : 0));  // zlib or raw
    put(static_cast<uint32_t>(packed.size()));
    values_.insert(values_.end(), packed.begin(), packed.end());
    ++count_;
    return *this;
  }

  std::string name_;
  std::vector<uint8_t> values_;
  uint32_t count_ = 0;
  std::vector<Record> children_;
};


// Header, the top-level records, the closing zero record and the footer.
inline std::vector<uint8_t> fileBytes(const std::vector<Record>& top) {
  std::vector<uint8_t> out(27, 0);
  std::memcpy(out.data(), "Kaydara FBX Binary  ", 20);
  out[21] = 0x1A;
  const uint32_t version = 7400;
  std::memcpy(out.data() + 23, &version, 4);
  for (const Record& r : top) r.write(out);
  out.insert(out.end(), 13, 0);
  appendFbxFooter(out, version);
  return out;
}

inline bool writeFile(const std::string& path, const std::vector<Record>& top) {
  const std::vector<uint8_t> out = fileBytes(top);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

}  // namespace fbxwrite
