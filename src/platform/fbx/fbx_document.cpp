/*
 * Implements the record-tree lookups and turns array values into doubles or 32-bit ints. Value and
 * Record accessors return a fallback on a missing index or a kind mismatch instead of failing.
 * Binary arrays are read from their view into Document::bytes: raw ones are copied, zlib ones are
 * inflated by libdeflate with one decompressor per thread, and elements of another type are
 * converted one by one. ASCII arrays convert their already parsed numbers, and decodeCost gives
 * the scheduler a size estimate that weighs inflating above copying.
 */
#include "platform/fbx/fbx_document.h"

#include <libdeflate.h>  // reads the zlib streams of compressed arrays

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace fbxfile {

// A Double truncates toward zero, so -3.7 gives -3; NaN, infinities and magnitudes from 9.2e18 up
// give 0, because int64_t ends near 9.22e18 and converting past it is undefined.
int64_t Value::asInt() const {
  if (kind == Int) return integer;
  if (kind != Double || !std::isfinite(real)) return 0;
  if (real >= 9.2e18 || real <= -9.2e18) return 0;
  return static_cast<int64_t>(real);
}

// Linear search that returns the first child with that name, so a later record of the same name is
// never found here.
const Record* Record::child(std::string_view childName) const {
  for (const Record& c : children)
    if (c.name == childName) return &c;
  return nullptr;
}

std::string_view Record::text(size_t index, std::string_view fallback) const {
  if (index < values.size() && values[index].kind == Value::String) return values[index].text;
  return fallback;
}

double Record::number(size_t index, double fallback) const {
  if (index < values.size() && values[index].isNumber()) return values[index].asDouble();
  return fallback;
}

// A Double value goes through asInt, so 2.9 gives 2, not the fallback.
int64_t Record::integer(size_t index, int64_t fallback) const {
  if (index < values.size() && values[index].isNumber()) return values[index].asInt();
  return fallback;
}

// The binary parser rejects any letter for which this gives 0, and decode uses it as the element
// stride, so both depend on this table.
size_t arrayElementSize(char type) {
  switch (type) {
    case 'd':
    case 'l':
      return 8;
    case 'f':
    case 'i':
      return 4;
    case 'b':
    case 'c':
      return 1;
    default:
      return 0;
  }
}

namespace {

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// thread_local gives each thread its own decompressor, freed at thread exit, so parallel decode
// jobs never share one; it is null when allocation failed, which decode reports.
libdeflate_decompressor* threadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

// For an integer T, floating elements that are not finite or lie outside int32's range become 0;
// 2147483520 is the largest float below 2^31, so 2^31 itself is rejected rather than overflowing.
template <class T>
T convertElement(const uint8_t* p, char type) {
  switch (type) {
    case 'd': {
      double v;
      std::memcpy(&v, p, 8);
      if constexpr (std::is_integral_v<T>) {
        if (!std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0) return 0;
      }
      return static_cast<T>(v);
    }
    case 'f': {
      float v;
      std::memcpy(&v, p, 4);
      if constexpr (std::is_integral_v<T>) {
        if (!std::isfinite(v) || v > 2147483520.0f || v < -2147483648.0f) return 0;
      }
      return static_cast<T>(v);
    }
    case 'l': {
      int64_t v;
      std::memcpy(&v, p, 8);
      return static_cast<T>(v);
    }
    case 'i': {
      int32_t v;
      std::memcpy(&v, p, 4);
      return static_cast<T>(v);
    }
    case 'c':
      return static_cast<T>(*p);
    default:  // 'b': a bool in a byte
      return static_cast<T>(*p != 0);
  }
}

// The element type whose bytes are exactly T's, so the array can be inflated
// straight into the output.
template <class T>
constexpr char nativeType() {
  // decode is only used with double and int32_t, so anything but double counts as 'i'.
  return std::is_same_v<T, double> ? 'd' : 'i';
}

template <class T>
bool decode(const Document& doc, const Value& value, std::vector<T>& out, std::string& error) {
  out.clear();
  if (value.kind != Value::ArrayRef || value.array >= doc.arrays.size()) {
    error = "a value that should be an array is not one";
    return false;
  }
  const Array& a = doc.arrays[value.array];
  // 'a' marks an ASCII array, whose numbers are already doubles and have no byte view.
  if (a.type == 'a') {
    out.reserve(a.numbers.size());
    for (double v : a.numbers) {
      if constexpr (std::is_integral_v<T>) {
        out.push_back((std::isfinite(v) && v <= 2147483647.0 && v >= -2147483648.0) ? static_cast<T>(v) : 0);
      } else {
        out.push_back(static_cast<T>(v));
      }
    }
    return true;
  }
  const size_t size = arrayElementSize(a.type);
  // The parser caps count at 2^28 and elements are at most 8 bytes, so this is at most 2^31.
  const size_t bytes = size * a.count;
  std::vector<uint8_t> scratch;
  const uint8_t* raw = a.data;
  // A native array is copied or inflated straight into out; any other type goes through raw or
  // scratch bytes and is converted element by element below.
  const bool native = a.type == nativeType<T>();
  if (native) out.resize(a.count);
  if (a.encoding == 1) {
    uint8_t* target = native ? reinterpret_cast<uint8_t*>(out.data()) : nullptr;
    if (!native) {
      scratch.resize(bytes);
      target = scratch.data();
    }
    libdeflate_decompressor* d = threadDecompressor();
    if (!d) {
      error = "out of memory for the decompressor";
      return false;
    }
    // A null actual-size pointer makes libdeflate demand exactly `bytes` of output, so a stream
    // that inflates to more or fewer fails; an empty array skips the call.
    if (bytes > 0 && libdeflate_zlib_decompress(d, a.data, a.size, target, bytes, nullptr) != LIBDEFLATE_SUCCESS) {
      error = "a compressed array is corrupt or does not hold the size its header gives";
      out.clear();
      return false;
    }
    if (native) return true;
    raw = scratch.data();
  } else if (native) {
    if (bytes > 0) std::memcpy(out.data(), raw, bytes);
    return true;
  }
  out.resize(a.count);
  // For example an 'f' array of 3 read as doubles takes element i from raw + 4 * i.
  for (uint32_t i = 0; i < a.count; ++i) out[i] = convertElement<T>(raw + size_t{i} * size, a.type);
  return true;
}

}  // namespace

bool decodeDoubles(const Document& doc, const Value& value, std::vector<double>& out, std::string& error) {
  return decode(doc, value, out, error);
}

bool decodeInts(const Document& doc, const Value& value, std::vector<int32_t>& out, std::string& error) {
  return decode(doc, value, out, error);
}

size_t decodeCost(const Document& doc, const Value& value) {
  if (value.kind != Value::ArrayRef || value.array >= doc.arrays.size()) return 0;
  const Array& a = doc.arrays[value.array];
  // ASCII arrays count 8 bytes per number; 1000 'd' elements cost 8000 raw but 32000 compressed.
  if (a.type == 'a') return a.numbers.size() * 8;
  // Inflating costs far more per byte than copying.
  return a.encoding == 1 ? arrayElementSize(a.type) * a.count * 4 : arrayElementSize(a.type) * a.count;
}

}  // namespace fbxfile
