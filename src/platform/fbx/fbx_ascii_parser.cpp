// ASCII FBX 7.x: lines of "Name: value, value, ... {" with nested blocks in
// braces, ';' comments, double-quoted strings, and arrays written as
// "Name: *count { a: n, n, ... }".
#include <cctype>
#include <algorithm>
#include <charconv>
#include <string>

#include "platform/fbx/fbx_document.h"

namespace fbxfile {

namespace {

class AsciiParser {
 public:
  AsciiParser(Document& doc, std::string& error)
      : doc_(doc), error_(error), p_(reinterpret_cast<const char*>(doc.bytes.data())),
        begin_(p_), end_(p_ + doc.bytes.size()) {}

  bool parse() {
    while (true) {
      skipSpace();
      if (p_ >= end_) return true;
      if (*p_ == '}') return fail("a '}' without its '{'");
      if (!parseRecord(doc_.root, 0)) return false;
    }
  }

 private:
  bool fail(const std::string& why) {
    int line = 1;
    for (const char* c = begin_; c < p_ && c < end_; ++c) line += *c == '\n';
    error_ = "File is corrupted: " + why + " on line " + std::to_string(line);
    return false;
  }

  void skipSpace() {
    while (p_ < end_) {
      if (*p_ == ';') {
        while (p_ < end_ && *p_ != '\n') ++p_;
      } else if (std::isspace(static_cast<unsigned char>(*p_))) {
        ++p_;
      } else {
        return;
      }
    }
  }

  static bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '|' || c == '-' || c == '.';
  }

  // A name followed by ':' (spaces allowed before the colon).
  bool readName(std::string& name) {
    const char* start = p_;
    while (p_ < end_ && isNameChar(*p_)) ++p_;
    if (p_ == start) return fail("a record name was expected");
    name.assign(start, p_);
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
    if (p_ >= end_ || *p_ != ':') return fail("':' was expected after " + name);
    ++p_;
    return true;
  }

  // Is the text at p_ a name followed by ':' (the start of the next record)?
  bool atRecordName() const {
    const char* q = p_;
    while (q < end_ && isNameChar(*q)) ++q;
    if (q == p_) return false;
    while (q < end_ && (*q == ' ' || *q == '\t')) ++q;
    return q < end_ && *q == ':';
  }

  bool parseNumber(Value& v) {
    if (p_ >= end_) return fail("a number was expected");
    const char* start = p_;
    if (p_ < end_ && (*p_ == '-' || *p_ == '+')) ++p_;
    bool real = false;
    while (p_ < end_ && (std::isalnum(static_cast<unsigned char>(*p_)) || *p_ == '.' ||
                         ((*p_ == '-' || *p_ == '+') && (p_[-1] == 'e' || p_[-1] == 'E')))) {
      if (*p_ == '.' || *p_ == 'e' || *p_ == 'E' || std::isalpha(static_cast<unsigned char>(*p_))) real = true;
      ++p_;
    }
    const char* from = (*start == '+') ? start + 1 : start;
    if (!real) {
      auto [ptr, ec] = std::from_chars(from, p_, v.integer);
      if (ec == std::errc() && ptr == p_) {
        v.kind = Value::Int;
        return true;
      }
    }
    auto [ptr, ec] = std::from_chars(from, p_, v.real);
    if (ec != std::errc() || ptr != p_) return fail("a malformed number");
    v.kind = Value::Double;
    return true;
  }

  bool parseString(Value& v) {
    ++p_;  // opening quote
    const char* start = p_;
    while (p_ < end_ && *p_ != '"') ++p_;
    if (p_ >= end_) return fail("a string is not closed");
    v.kind = Value::String;
    v.text.assign(start, p_);
    ++p_;
    // The SDK writes the binary name separator "\x00\x01" as "::" with the
    // class first; names are split by the scene builder.
    return true;
  }

  bool parseArrayBlock(Record& record, uint64_t declared) {
    skipSpace();
    if (p_ >= end_ || *p_ != '{') return fail("'{' was expected after an array count");
    ++p_;
    Array a;
    skipSpace();
    if (p_ < end_ && *p_ != '}') {
      std::string name;
      if (!readName(name)) return false;
      if (name != "a") return fail("an array block without its 'a:' line");
      a.numbers.reserve(static_cast<size_t>(std::min<uint64_t>(declared, (end_ - p_) / 2 + 1)));
      while (true) {
        skipSpace();
        if (p_ >= end_) return fail("an array is not closed");
        if (*p_ == '}') break;
        Value v;
        if (!parseNumber(v)) return false;
        a.numbers.push_back(v.asDouble());
        skipSpace();
        if (p_ < end_ && *p_ == ',') ++p_;
      }
    }
    skipSpace();
    if (p_ >= end_ || *p_ != '}') return fail("an array is not closed");
    ++p_;
    if (a.numbers.size() > kMaxArrayElements) return fail("an array is too large");
    a.count = static_cast<uint32_t>(a.numbers.size());
    Value v;
    v.kind = Value::ArrayRef;
    v.array = static_cast<uint32_t>(doc_.arrays.size());
    doc_.arrays.push_back(std::move(a));
    record.values.push_back(std::move(v));
    return true;
  }

  bool parseRecord(Record& parent, int depth) {
    if (depth >= kMaxDepth) return fail("records nest too deeply");
    parent.children.emplace_back();
    Record& record = parent.children.back();
    if (!readName(record.name)) return false;
    // Values up to a '{', a '}', or the next record's name.
    while (true) {
      while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r')) ++p_;
      if (p_ >= end_) return true;
      const char c = *p_;
      if (c == '\n' || c == ';') {
        // A value list continues on the next line only after a comma.
        skipSpace();
        if (p_ < end_ && *p_ == ',') {
          ++p_;
          continue;
        }
        if (p_ < end_ && *p_ == '{') continue;
        return true;
      }
      if (c == '{') {
        ++p_;
        while (true) {
          skipSpace();
          if (p_ >= end_) return fail("a '{' is not closed");
          if (*p_ == '}') {
            ++p_;
            return true;
          }
          if (!parseRecord(record, depth + 1)) return false;
        }
      }
      if (c == '}') return true;
      if (c == ',') {
        ++p_;
        continue;
      }
      if (c == '*') {
        ++p_;
        Value count;
        if (!parseNumber(count) || count.kind != Value::Int || count.integer < 0)
          return fail("a malformed array count");
        return parseArrayBlock(record, static_cast<uint64_t>(count.integer));
      }
      Value v;
      if (c == '"') {
        if (!parseString(v)) return false;
      } else if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
        if (!parseNumber(v)) return false;
      } else if (isNameChar(c)) {
        if (atRecordName()) return true;  // the next record on the same line
        const char* start = p_;  // a bare word such as T or Y
        while (p_ < end_ && isNameChar(*p_)) ++p_;
        // A number that is not finite is written as a word ("nan", "inf",
        // as printf spells them); read as text it would fall back to the
        // property's default and hide a broken value.
        auto [ptr, ec] = std::from_chars(start, p_, v.real);
        if (ec == std::errc() && ptr == p_) {
          v.kind = Value::Double;
        } else {
          v.kind = Value::String;
          v.text.assign(start, p_);
        }
      } else {
        return fail(std::string("unexpected character '") + c + "'");
      }
      record.values.push_back(std::move(v));
    }
  }

  Document& doc_;
  std::string& error_;
  const char* p_;
  const char* begin_;
  const char* end_;
};

}  // namespace

bool parseAscii(Document& doc, std::string& error) { return AsciiParser(doc, error).parse(); }

}  // namespace fbxfile
