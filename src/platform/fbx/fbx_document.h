// The record tree of one FBX file, binary or ASCII, before it becomes a scene.
//
// An FBX file is a tree of named records, each with a list of typed values and
// child records. The parsers check every count, length and offset against the
// file and limit the nesting depth, so a malformed file gives an error text,
// never a crash or an unbounded allocation. Large arrays are not decoded while
// parsing: a binary array keeps a view into the file's bytes until the scene
// builder decodes the arrays it needs (inflating compressed ones).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace fbxfile {

// One array value: binary ('d', 'f', 'l', 'i', 'b' or 'c' elements, raw or
// zlib-compressed, viewed in the document's bytes) or ASCII ('a': numbers
// already parsed).
struct Array {
  char type = 'a';
  uint32_t count = 0;
  uint32_t encoding = 0;  // 0 raw, 1 zlib
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::vector<double> numbers;  // ASCII arrays only
};

struct Value {
  enum Kind : uint8_t { Int, Double, String, ArrayRef };
  Kind kind = Int;
  int64_t integer = 0;
  double real = 0.0;
  uint32_t array = 0;  // index into Document::arrays
  std::string text;

  bool isNumber() const { return kind == Int || kind == Double; }
  double asDouble() const { return kind == Double ? real : static_cast<double>(integer); }
  int64_t asInt() const;
};

struct Record {
  std::string name;
  std::vector<Value> values;
  std::vector<Record> children;

  const Record* child(std::string_view childName) const;
  // The value at `index` as text, number or integer, or `fallback`.
  std::string_view text(size_t index, std::string_view fallback = {}) const;
  double number(size_t index, double fallback = 0.0) const;
  int64_t integer(size_t index, int64_t fallback = 0) const;
};

struct Document {
  std::vector<uint8_t> bytes;  // the whole file; binary arrays point into it
  bool binary = false;
  int version = 0;             // 7400 for FBX 7.4
  Record root;                 // its children are the file's top-level records
  std::deque<Array> arrays;    // deque: Values refer to arrays by index, parsers append
};

// Limits that keep malformed files from exhausting the machine.
constexpr int kMaxDepth = 64;
constexpr uint64_t kMaxArrayElements = uint64_t{1} << 28;
// zlib cannot expand data by more than about 1032:1.
constexpr uint64_t kMaxInflateRatio = 1032;

bool isBinaryFbx(const std::vector<uint8_t>& bytes);
// Version from the header of a binary file (0 when too short).
int binaryVersion(const std::vector<uint8_t>& bytes);
// Both fill doc.root and doc.arrays from doc.bytes; on failure `error` says why.
bool parseBinary(Document& doc, std::string& error);
bool parseAscii(Document& doc, std::string& error);

// Bytes per element of a binary array of that type letter ('d', 'f', 'l',
// 'i', 'b', 'c'); 0 for a letter that is not an array type.
size_t arrayElementSize(char type);

// Decode an array value into doubles or 32-bit ints, whatever its element
// type. Thread-safe for distinct outputs. False (with `error`) on a value that
// is not an array, a corrupt compressed stream or a size that does not match.
bool decodeDoubles(const Document& doc, const Value& value, std::vector<double>& out, std::string& error);
bool decodeInts(const Document& doc, const Value& value, std::vector<int32_t>& out, std::string& error);
// Bytes of work decoding `value` costs, for scheduling.
size_t decodeCost(const Document& doc, const Value& value);

}  // namespace fbxfile
