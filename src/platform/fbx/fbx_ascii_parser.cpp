// ASCII FBX 7.x: lines of "Name: value, value, ... {" with nested blocks in
// braces, ';' comments, double-quoted strings, and arrays written as
// "Name: *count { a: n, n, ... }". A value list goes on over a line break at
// a comma, and numbers come in the spellings of every C runtime.
#include <cctype>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/fbx/fbx_document.h"
#include "platform/fbx/fbx_text.h"

namespace fbxfile {

namespace {

// The spellings of values that are not finite, without their sign, as C
// runtimes print them: "inf", "infinity", "nan" and "nan(payload)" in any
// case, and the Microsoft runtime's "1.#INF", "1.#IND", "1.#QNAN", "1.#SNAN"
// and "1.#NAN", each with any digits after its letters ("1.#INF00",
// "1.#QNAN0"). Sets value to infinity or NaN.
bool nonFiniteSpelling(std::string_view word, double& value) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  if (equalsIgnoringCase(word, "inf") || equalsIgnoringCase(word, "infinity")) {
    value = kInfinity;
    return true;
  }
  if (equalsIgnoringCase(word, "nan")) {
    value = kNaN;
    return true;
  }
  if (startsWithIgnoringCase(word, "nan(") && word.back() == ')') {
    for (char c : word.substr(4, word.size() - 5))
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    value = kNaN;
    return true;
  }
  if (word.substr(0, 3) == "1.#") {
    const std::string_view rest = word.substr(3);
    size_t letters = 0;
    while (letters < rest.size() && std::isalpha(static_cast<unsigned char>(rest[letters]))) ++letters;
    for (char c : rest.substr(letters))
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    const std::string_view name = rest.substr(0, letters);
    if (equalsIgnoringCase(name, "inf")) {
      value = kInfinity;
      return true;
    }
    for (std::string_view n : {"ind", "qnan", "snan", "nan"}) {
      if (equalsIgnoringCase(name, n)) {
        value = kNaN;
        return true;
      }
    }
  }
  return false;
}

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

  // Does the bare word at p_ begin like a value that is not finite?
  bool startsNonFinite() const {
    const std::string_view head(p_, static_cast<size_t>(std::min<ptrdiff_t>(end_ - p_, 3)));
    return equalsIgnoringCase(head, "inf") || equalsIgnoringCase(head, "nan");
  }

  // A number as writers print it: a decimal integer or real, or a value that
  // is not finite in any of the spellings C runtimes give it (see
  // nonFiniteSpelling). A word that only starts like one ("infty", "nan("
  // left open) is a malformed number, never text.
  bool parseNumber(Value& v) {
    if (p_ >= end_) return fail("a number was expected");
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (*p_ == '-' || *p_ == '+') ++p_;
    const char* body = p_;
    bool real = false;
    while (p_ < end_) {
      const char c = *p_;
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '#') {
        if (!std::isdigit(static_cast<unsigned char>(c))) real = true;
        ++p_;
      } else if ((c == '-' || c == '+') && p_ > body && (p_[-1] == 'e' || p_[-1] == 'E')) {
        ++p_;
      } else if (c == '(') {
        // "nan(ind)": the characters C allows in a NaN's payload, then ')'.
        real = true;
        ++p_;
        while (p_ < end_ && (std::isalnum(static_cast<unsigned char>(*p_)) || *p_ == '_')) ++p_;
        if (p_ >= end_ || *p_ != ')') return fail("a malformed number");
        ++p_;
        break;
      } else {
        break;
      }
    }
    const char* from = negative ? start : body;
    if (!real) {
      auto [ptr, ec] = std::from_chars(from, p_, v.integer);
      if (ec == std::errc() && ptr == p_) {
        v.kind = Value::Int;
        return true;
      }
    }
    v.kind = Value::Double;
    auto [ptr, ec] = std::from_chars(from, p_, v.real);
    if (ec == std::errc() && ptr == p_) return true;
    double value = 0.0;
    if (!nonFiniteSpelling(std::string_view(body, static_cast<size_t>(p_ - body)), value))
      return fail("a malformed number");
    v.real = negative ? -value : value;
    return true;
  }

  bool parseString(Value& v) {
    ++p_;  // opening quote
    const char* start = p_;
    // Embedded media (a texture's Content, a blob's BinaryData) comes as
    // strings of hundreds of kilobytes: one scan and one copy each.
    const void* quote = std::memchr(p_, '"', static_cast<size_t>(end_ - p_));
    if (quote == nullptr) {
      p_ = end_;
      return fail("a string is not closed");
    }
    p_ = static_cast<const char*>(quote);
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
    // Values up to a '{', a '}', or the next record's name. A list goes on
    // over a line break only at a comma, which ends the line or leads the
    // next ("Content: ," with the data on the lines below, as writers embed
    // media). A comma with no value before it adds none.
    bool afterComma = false;
    while (true) {
      while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r')) ++p_;
      if (p_ >= end_) return true;
      const char c = *p_;
      if (c == '\n' || c == ';') {
        skipSpace();
        if (afterComma) continue;
        if (p_ < end_ && *p_ == ',') {
          ++p_;
          afterComma = true;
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
        afterComma = true;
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
        // A number that is not finite is written as a word ("nan", "inf",
        // "nan(ind)"); read as text it would fall back to the property's
        // default and hide a broken value.
        if (startsNonFinite()) {
          if (!parseNumber(v)) return false;
        } else {
          const char* start = p_;  // a bare word such as T or Y
          while (p_ < end_ && isNameChar(*p_)) ++p_;
          v.kind = Value::String;
          v.text.assign(start, p_);
        }
      } else {
        return fail(std::string("unexpected character '") + c + "'");
      }
      record.values.push_back(std::move(v));
      afterComma = false;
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
