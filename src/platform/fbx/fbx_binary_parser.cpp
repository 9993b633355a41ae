// Binary FBX 7.x: a 27-byte header ("Kaydara FBX Binary  \0", 0x1A 0x00, the
// version as a little-endian uint32), then nested records. Each record starts
// with its end offset, value count and value-list length (32-bit before
// version 7500, 64-bit from it) and a one-byte name length; a record of zeros
// ends a list of children. The top-level list always ends with that null
// record, and a footer follows it (see checkFooter).
#include <cstring>
#include <string>

#include "platform/fbx/fbx_binary_footer.h"
#include "platform/fbx/fbx_document.h"

namespace fbxfile {

namespace {

constexpr char kMagic[] = "Kaydara FBX Binary  ";  // followed by '\0'
constexpr size_t kHeaderSize = 27;

class BinaryParser {
 public:
  BinaryParser(Document& doc, std::string& error)
      : doc_(doc), error_(error), data_(doc.bytes.data()), size_(doc.bytes.size()),
        wide_(doc.version >= 7500) {}

  bool parse() {
    size_t pos = kHeaderSize;
    // A file cut at a top-level record boundary would otherwise read as a
    // whole file holding fewer records (no objects, say): the null record
    // that closes the top level and the footer after it are what tell a
    // whole file from a cut one.
    if (!parseList(pos, size_, 0, doc_.root, /*topLevel=*/true)) return false;
    return checkFooter(pos);
  }

 private:
  bool fail(const std::string& why, size_t at) {
    error_ = "File is corrupted: " + why + " at byte " + std::to_string(at);
    return false;
  }

  uint64_t readOffset(size_t pos) const {
    if (wide_) {
      uint64_t v;
      std::memcpy(&v, data_ + pos, 8);
      return v;
    }
    uint32_t v;
    std::memcpy(&v, data_ + pos, 4);
    return v;
  }
  uint32_t readU32(size_t pos) const {
    uint32_t v;
    std::memcpy(&v, data_ + pos, 4);
    return v;
  }

  // The footer after the top-level null record (fbx_binary_footer.h), read
  // from the file's end, since the run of zeros before the version has no
  // fixed length. The id comes from the file's time stamp and is not checked.
  bool checkFooter(size_t start) {
    using fbxfooter::kIdSize;
    using fbxfooter::kZerosAfterVersion;
    constexpr size_t kMagicSize = sizeof fbxfooter::kMagic;
    if (size_ - start < fbxfooter::kShortest)
      return fail("the footer after the closing null record is missing or cut short", start);
    const size_t magicAt = size_ - kMagicSize;
    if (std::memcmp(data_ + magicAt, fbxfooter::kMagic, kMagicSize) != 0)
      return fail("the footer does not end with its magic", magicAt);
    const size_t versionAt = magicAt - kZerosAfterVersion - 4;
    const uint32_t version = readU32(versionAt);
    if (version != static_cast<uint32_t>(doc_.version))
      return fail("the footer's version " + std::to_string(version) + " is not the header's", versionAt);
    for (size_t at = start + kIdSize; at < magicAt; ++at)
      if (data_[at] != 0 && (at < versionAt || at >= versionAt + 4))
        return fail("the footer holds a byte other than zero where zeros belong", at);
    return true;
  }

  // Records from `pos` up to `end` (exclusive) into parent.children. The top
  // level must end with a whole null record; `pos` is then just past it.
  bool parseList(size_t& pos, size_t end, int depth, Record& parent, bool topLevel) {
    const size_t word = wide_ ? 8 : 4;
    const size_t headerSize = 3 * word + 1;
    while (pos < end) {
      if (end - pos < 3 * word) {
        if (topLevel) break;
        return fail("a record header runs past its parent", pos);
      }
      const uint64_t recordEnd = readOffset(pos);
      if (recordEnd == 0) {  // the zero record that closes this list
        if (topLevel) {
          if (end - pos < headerSize) break;
          for (size_t at = pos; at < pos + headerSize; ++at)
            if (data_[at] != 0) return fail("the closing null record holds a byte other than zero", at);
          pos += headerSize;
          return true;
        }
        pos = end - pos >= headerSize ? pos + headerSize : end;
        return true;
      }
      if (end - pos < headerSize) return fail("a record header runs past its parent", pos);
      const uint64_t valueCount = readOffset(pos + word);
      const uint64_t valueBytes = readOffset(pos + 2 * word);
      const size_t nameLength = data_[pos + 3 * word];
      if (recordEnd <= pos || recordEnd > end) return fail("a record ends outside its parent", pos);
      const size_t valuesStart = pos + headerSize + nameLength;
      if (valuesStart > recordEnd || valueBytes > recordEnd - valuesStart)
        return fail("a record's values run past its end", pos);
      if (valueCount > valueBytes) return fail("a record claims more values than its bytes hold", pos);
      if (depth >= kMaxDepth) return fail("records nest too deeply", pos);

      parent.children.emplace_back();
      Record& record = parent.children.back();
      record.name.assign(reinterpret_cast<const char*>(data_ + pos + headerSize), nameLength);
      record.values.reserve(static_cast<size_t>(valueCount));
      size_t at = valuesStart;
      const size_t valuesEnd = valuesStart + static_cast<size_t>(valueBytes);
      for (uint64_t i = 0; i < valueCount; ++i)
        if (!parseValue(at, valuesEnd, record)) return false;
      if (at != valuesEnd) return fail("a record's value list has a wrong length", pos);
      if (at < recordEnd) {
        if (!parseList(at, static_cast<size_t>(recordEnd), depth + 1, record, false)) return false;
      }
      pos = static_cast<size_t>(recordEnd);
    }
    if (topLevel) return fail("the file ends without the null record that closes its top level", pos);
    return true;
  }

  bool parseValue(size_t& at, size_t end, Record& record) {
    if (at >= end) return fail("a value runs past its record", at);
    const char type = static_cast<char>(data_[at++]);
    const size_t left = end - at;
    Value v;
    auto scalar = [&](size_t size) -> bool {
      if (left < size) return fail("a value runs past its record", at);
      return true;
    };
    switch (type) {
      case 'C':
      case 'B':  // a bool too, one byte
        if (!scalar(1)) return false;
        v.integer = data_[at] != 0;
        at += 1;
        break;
      case 'Z': {  // a signed byte: Maya writes them in files that hold sound
        if (!scalar(1)) return false;
        v.integer = static_cast<int8_t>(data_[at]);
        at += 1;
        break;
      }
      case 'Y': {
        if (!scalar(2)) return false;
        int16_t x;
        std::memcpy(&x, data_ + at, 2);
        v.integer = x;
        at += 2;
        break;
      }
      case 'I': {
        if (!scalar(4)) return false;
        int32_t x;
        std::memcpy(&x, data_ + at, 4);
        v.integer = x;
        at += 4;
        break;
      }
      case 'L': {
        if (!scalar(8)) return false;
        std::memcpy(&v.integer, data_ + at, 8);
        at += 8;
        break;
      }
      case 'F': {
        if (!scalar(4)) return false;
        float x;
        std::memcpy(&x, data_ + at, 4);
        v.kind = Value::Double;
        v.real = x;
        at += 4;
        break;
      }
      case 'D': {
        if (!scalar(8)) return false;
        v.kind = Value::Double;
        std::memcpy(&v.real, data_ + at, 8);
        at += 8;
        break;
      }
      case 'S':
      case 'R': {
        if (!scalar(4)) return false;
        const uint32_t length = readU32(at);
        at += 4;
        if (length > left - 4) return fail("a string runs past its record", at);
        v.kind = Value::String;
        v.text.assign(reinterpret_cast<const char*>(data_ + at), length);
        at += length;
        break;
      }
      default:
        // An array of a type arrayElementSize knows ('c', bytes, holds a
        // thumbnail's image in the header), or a letter no writer uses.
        if (arrayElementSize(type) == 0)
          return fail(std::string("unknown value type '") + (type >= 32 && type < 127 ? type : '?') + "'", at - 1);
        if (!parseArray(type, at, left, v)) return false;
        break;
    }
    record.values.push_back(std::move(v));
    return true;
  }

  bool parseArray(char type, size_t& at, size_t left, Value& v) {
    if (left < 12) return fail("an array header runs past its record", at);
    Array a;
    a.type = type;
    a.count = readU32(at);
    a.encoding = readU32(at + 4);
    const uint32_t stored = readU32(at + 8);
    at += 12;
    if (stored > left - 12) return fail("an array runs past its record", at);
    const uint64_t element = arrayElementSize(type);
    const uint64_t bytes = element * a.count;
    if (a.count > kMaxArrayElements) return fail("an array is too large", at);
    if (a.encoding == 0) {
      if (bytes != stored) return fail("a raw array's length does not match its count", at);
    } else if (a.encoding == 1) {
      if (bytes > uint64_t{stored} * kMaxInflateRatio + 64)
        return fail("a compressed array claims more data than it can hold", at);
    } else {
      return fail("an array has an unknown encoding", at);
    }
    a.data = data_ + at;
    a.size = stored;
    at += stored;
    v.kind = Value::ArrayRef;
    v.array = static_cast<uint32_t>(doc_.arrays.size());
    doc_.arrays.push_back(std::move(a));
    return true;
  }

  Document& doc_;
  std::string& error_;
  const uint8_t* data_;
  size_t size_;
  bool wide_;
};

}  // namespace

bool isBinaryFbx(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= sizeof(kMagic) && std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) == 0;
}

int binaryVersion(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kHeaderSize) return 0;
  uint32_t v;
  std::memcpy(&v, bytes.data() + 23, 4);
  return v > 1000000 ? 1000000 : static_cast<int>(v);
}

bool parseBinary(Document& doc, std::string& error) {
  if (doc.bytes.size() < kHeaderSize) {
    error = "File is corrupted: the binary header is cut short";
    return false;
  }
  return BinaryParser(doc, error).parse();
}

}  // namespace fbxfile
