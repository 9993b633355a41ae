// Forms the modelling tools write that a reader of only Blender's files never
// meets: ASCII value lists that go on after a comma at a line's end (embedded
// media), and the one-byte values of binary files (a thumbnail's image in the
// header, Maya's signed bytes). Each is read as what it holds, down to the
// record tree; type letters and lists no writer uses still fail.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fbx_binary_writer.h"
#include "platform/fbx/fbx_document.h"

namespace {

// A value as the cases below write it: a string quoted, a number as %g, an
// array as [its numbers].
std::string describe(const fbxfile::Document& doc, const fbxfile::Value& v) {
  char number[64];
  switch (v.kind) {
    case fbxfile::Value::String:
      return "\"" + v.text + "\"";
    case fbxfile::Value::Int:
      std::snprintf(number, sizeof number, "%lld", static_cast<long long>(v.integer));
      return number;
    case fbxfile::Value::Double:
      std::snprintf(number, sizeof number, "%g", v.real);
      return number;
    case fbxfile::Value::ArrayRef: {
      std::vector<double> numbers;
      std::string error;
      if (!fbxfile::decodeDoubles(doc, v, numbers, error)) return "<" + error + ">";
      std::string text = "[";
      for (size_t i = 0; i < numbers.size(); ++i) {
        std::snprintf(number, sizeof number, "%g", numbers[i]);
        text += (i ? " " : "") + std::string(number);
      }
      return text + "]";
    }
  }
  return "?";
}

// "Name: v v { Child: v; Child: v }" for a record and its children.
std::string describe(const fbxfile::Document& doc, const fbxfile::Record& r) {
  std::string text = r.name + ":";
  for (const fbxfile::Value& v : r.values) text += " " + describe(doc, v);
  if (!r.children.empty()) {
    text += " {";
    for (size_t i = 0; i < r.children.size(); ++i) text += (i ? "; " : " ") + describe(doc, r.children[i]);
    text += " }";
  }
  return text;
}

// The top-level records of an ASCII text, one description each; the parse
// error instead when it fails.
std::vector<std::string> asciiRecords(const std::string& text) {
  fbxfile::Document doc;
  doc.bytes.assign(text.begin(), text.end());
  std::string error;
  if (!fbxfile::parseAscii(doc, error)) return {error};
  std::vector<std::string> records;
  for (const fbxfile::Record& r : doc.root.children) records.push_back(describe(doc, r));
  return records;
}

TEST(FbxWriterForms, AsciiValueListsGoOnAfterACommaAtALineEnd) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"an embedded texture: an empty first value, then one string a line",
       "Video: 7, \"Video::wood\", \"Clip\" {\n\tContent: ,\n\t \"iVBORw0K\",\n\t \"N7eDUphJ\"\n\tUseMipMap: 0\n}\n",
       {"Video: 7 \"Video::wood\" \"Clip\" { Content: \"iVBORw0K\" \"N7eDUphJ\"; UseMipMap: 0 }"}},
      {"a blob begun on the record's own line", "BinaryData: \"cBoAAA\",\n \"AEQAAA\"\nNext: 1\n",
       {"BinaryData: \"cBoAAA\" \"AEQAAA\"", "Next: 1"}},
      {"the comma leading the next line", "P: 1,2\n,3,4\n", {"P: 1 2 3 4"}},
      {"blank lines and a comment after the comma", "P: 1,\n\n; a remark\n  2\n", {"P: 1 2"}},
      {"a comma ending the last line of a block", "A: {\n B: 1,\n}\nC: 2\n", {"A: { B: 1 }", "C: 2"}},
      {"a comma before the next record's name", "A: 1,\nB: 2\n", {"A: 1", "B: 2"}},
      {"a comma at the file's end", "A: 1,", {"A: 1"}},
      {"a line without a comma ends its list", "A: 1\nB: \"x\", Y\n", {"A: 1", "B: \"x\" \"Y\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(asciiRecords(c.text), c.records);
  }
}

// A 3ds Max thumbnail or texture is one line of hundreds of kilobytes (one
// of 699,056 characters was seen); it is read whole.
TEST(FbxWriterForms, EmbeddedMediaOnLinesOfHundredsOfKilobytes) {
  std::string line(699050, 'A');
  for (size_t i = 0; i < line.size(); i += 97) line[i] = static_cast<char>('a' + i % 26);
  const std::string text = "Video: 1, \"Video::t\", \"Clip\" {\n\tContent: ,\n \"" + line + "\",\n \"" + line +
                           "B\"\n}\nAfter: 2\n";
  fbxfile::Document doc;
  doc.bytes.assign(text.begin(), text.end());
  std::string error;
  ASSERT_TRUE(fbxfile::parseAscii(doc, error)) << error;
  ASSERT_EQ(doc.root.children.size(), 2u);
  const fbxfile::Record* content = doc.root.children[0].child("Content");
  ASSERT_NE(content, nullptr);
  ASSERT_EQ(content->values.size(), 2u);
  EXPECT_EQ(content->values[0].text, line);
  EXPECT_EQ(content->values[1].text, line + "B");
  EXPECT_EQ(doc.root.children[1].integer(0), 2);
}

// One record "R" holding one value, as a whole binary file.
std::vector<uint8_t> binaryWith(fbxwrite::Record record) { return fbxwrite::fileBytes({std::move(record)}); }

TEST(FbxWriterForms, OneByteValuesInBinaryFiles) {
  const std::vector<uint8_t> image = {0, 200, 255, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 1};
  struct Case {
    const char* what;
    fbxwrite::Record record;
    std::string read;  // the record as read, or the start of the error
  };
  const Case cases[] = {
      {"a signed byte", fbxwrite::Record("R").byte('Z', 0xFB), "R: -5"},
      {"the largest signed byte", fbxwrite::Record("R").byte('Z', 0x7F), "R: 127"},
      {"a bool marked B", fbxwrite::Record("R").byte('B', 1).byte('B', 0), "R: 1 0"},
      {"a bool marked C, as before", fbxwrite::Record("R").byte('C', 'Y'), "R: 1"},
      {"a raw byte array",
       fbxwrite::Record("ImageData").bytes('c', image, false), "ImageData: [0 200 255 7 7 7 7 7 7 7 7 7 7 1]"},
      {"a compressed byte array",
       fbxwrite::Record("ImageData").bytes('c', image, true), "ImageData: [0 200 255 7 7 7 7 7 7 7 7 7 7 1]"},
      {"an empty byte array", fbxwrite::Record("ImageData").bytes('c', {}, false), "ImageData: []"},
      {"a bool array beside it stays bools", fbxwrite::Record("B").bytes('b', {0, 2, 255}, false), "B: [0 1 1]"},
      // The letter follows the file's header (27 bytes), the record's (13) and its name (1).
      {"a letter no writer uses", fbxwrite::Record("R").byte('X', 1),
       "File is corrupted: unknown value type 'X' at byte 41"},
      {"a lower-case letter of a scalar", fbxwrite::Record("R").byte('z', 1),
       "File is corrupted: unknown value type 'z' at byte 41"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fbxfile::Document doc;
    doc.bytes = binaryWith(c.record);
    doc.binary = true;
    doc.version = 7400;
    std::string error;
    if (!fbxfile::parseBinary(doc, error)) {
      EXPECT_EQ(error, c.read);
      continue;
    }
    ASSERT_EQ(doc.root.children.size(), 1u);
    EXPECT_EQ(describe(doc, doc.root.children[0]), c.read);
  }
}

// A byte array's sizes are held to its data as every other array's are.
TEST(FbxWriterForms, ByteArraysWhoseSizesLieAreCorrupted) {
  std::vector<uint8_t> whole = binaryWith(fbxwrite::Record("ImageData").bytes('c', {1, 2, 3, 4}, false));
  // The array's header follows the record header (13 bytes), its name (9) and the type letter.
  const size_t count = 27 + 13 + 9 + 1;
  ASSERT_EQ(whole[count - 1], 'c');
  struct Case {
    uint32_t count;
    uint32_t encoding;
    const char* error;
  };
  const Case cases[] = {
      {5, 0, "a raw array's length does not match its count"},
      {3, 0, "a raw array's length does not match its count"},
      {4, 2, "an array has an unknown encoding"},
      {4, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    fbxfile::Document doc;
    doc.bytes = whole;
    std::memcpy(doc.bytes.data() + count, &c.count, 4);
    std::memcpy(doc.bytes.data() + count + 4, &c.encoding, 4);
    doc.binary = true;
    doc.version = 7400;
    std::string error;
    const bool parsed = fbxfile::parseBinary(doc, error);
    if (c.error == nullptr) {
      EXPECT_TRUE(parsed) << error;
    } else {
      EXPECT_FALSE(parsed);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

}  // namespace
