// Files the reader must refuse cleanly: wrong versions, missing or foreign
// files, truncated and corrupted binary files, malformed ASCII, inconsistent
// meshes and connections.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include <unistd.h>

#include "fbx_binary_walk.h"
#include "fbx_test_util.h"
#include "platform/fbx/fbx_load.h"

namespace {

using fbxtest::LoadedFile;
using fbxtest::fixture;

// Feeds the reader damaged, foreign or unsupported input and checks that each is refused with the
// expected error number and text. Every in-memory load goes through load, which also demands that
// a failure leave the scene's root without children and give a non-empty reason. Binary inputs
// come from binaryHeader, a minimal complete file, or from fixture files cut with firstBytes,
// overwritten field by field or changed at random. ASCII inputs are kAsciiHead plus a body. The
// binary tests walk the top-level records by their end offsets to find the null record that closes
// the list and the footer after it, then damage exact positions.
std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Loads bytes; a failure must leave an empty scene and say why.
fbxfile::LoadResult load(std::vector<uint8_t> bytes) {
  // The scene is local and dropped on return, so only the result and the root's child count can be
  // checked here; a successful load is returned without further checks.
  KFbxScene scene("");
  fbxfile::LoadResult result = fbxfile::loadFromBytes(std::move(bytes), scene);
  if (result.errorId != 0) {
    EXPECT_FALSE(result.errorText.empty());
    EXPECT_EQ(scene.GetRootNode()->GetChildCount(), 0);
  }
  return result;
}

// A whole binary file of that version without records: header, the null
// record closing the top level, footer.
std::vector<uint8_t> binaryHeader(uint32_t version) {
  // Twenty-seven bytes: the 20-byte magic text at 0, the byte 0x1A at 21 and the version as a
  // 32-bit value at 23, with every other byte left zero.
  std::vector<uint8_t> b(27, 0);
  std::memcpy(b.data(), "Kaydara FBX Binary  ", 20);
  b[21] = 0x1A;
  fbxtest::writeU32(b, 23, version);
  // The null record is 13 bytes before version 7500 and 25 from it on, so the top-level list
  // closes at once, with no records in it.
  b.insert(b.end(), version < 7500 ? 13 : 25, 0);  // an empty top-level list
  appendFbxFooter(b, version);
  return b;
}

// Keeps the first count bytes; the tests only pass counts below the size, which cut the file
// short.
std::vector<uint8_t> firstBytes(std::vector<uint8_t> bytes, size_t count) {
  bytes.resize(count);
  return bytes;
}

// The ASCII header of a 7400 file, which every ASCII case puts before its body.
const char* kAsciiHead = "; FBX 7.4.0 project file\nFBXHeaderExtension: {\n FBXVersion: 7400\n}\n";

TEST(FbxVersions, UnsupportedVersionsGiveTheirErrorNumberAndVersion) {
  struct Case {
    std::vector<uint8_t> bytes;
    int errorId;
    int version;
  };
  // Version 0 counts as too old rather than unknown, and 7100 and 7700 both load.
  const Case cases[] = {
      {binaryHeader(7000), KFbxImporter::eFILE_VERSION_NOT_SUPPORTED_ANYMORE, 7000},
      {binaryHeader(6100), KFbxImporter::eFILE_VERSION_NOT_SUPPORTED_ANYMORE, 6100},
      {binaryHeader(8000), KFbxImporter::eFILE_VERSION_NOT_SUPPORTED_YET, 8000},
      {binaryHeader(7100), KFbxImporter::eNO_ERROR, 7100},
      {binaryHeader(7700), KFbxImporter::eNO_ERROR, 7700},
      {binaryHeader(0), KFbxImporter::eFILE_VERSION_NOT_SUPPORTED_ANYMORE, 0},
      // Cut off before the version's last byte: damaged, not old.
      {firstBytes(binaryHeader(7400), 26), KFbxImporter::eFILE_CORRUPTED, 0},
      {bytesOf("; FBX 6.1.0 project file\nFBXHeaderExtension: {\n FBXVersion: 6100\n}\n"),
       KFbxImporter::eFILE_VERSION_NOT_SUPPORTED_ANYMORE, 6100},
      {bytesOf("; FBX 6.1.0 project file\n{{{ not parsed"), KFbxImporter::eFILE_VERSION_NOT_SUPPORTED_ANYMORE, 6100},
      {bytesOf("FBXHeaderExtension: {\n FBXVersion: 7800\n}\n"), KFbxImporter::eFILE_VERSION_NOT_SUPPORTED_YET, 7800},
      {bytesOf(kAsciiHead), KFbxImporter::eNO_ERROR, 7400},
  };
  // load takes its bytes by value, so each case's const bytes are copied.
  for (const Case& c : cases) {
    const fbxfile::LoadResult r = load(c.bytes);
    EXPECT_EQ(r.errorId, c.errorId) << r.errorText;
    EXPECT_EQ(r.version, c.version);
  }
}

TEST(FbxVersions, ImporterReportsTheFilesVersionAndLeavesTheSceneEmpty) {
  // mkstemp replaces the six Xs in place, so path then names the created file for LoadedFile, the
  // expected text and the removal.
  char path[] = "/tmp/kuvo-fbx-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::vector<uint8_t> bytes = binaryHeader(8100);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  {
    LoadedFile file(path);
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(file.errorId(), KFbxImporter::eFILE_VERSION_NOT_SUPPORTED_YET);
    // The version 8100 comes back split into 8, 1 and 0, and the error text shows it dotted as
    // 8.1.0 after the path.
    EXPECT_EQ(file.version()[0], 8);
    EXPECT_EQ(file.version()[1], 1);
    EXPECT_EQ(file.version()[2], 0);
    EXPECT_EQ(file.root()->GetChildCount(), 0);
    EXPECT_EQ(file.errorText(), std::string(path) + ": File version 8.1.0 is not supported yet");
  }
  std::remove(path);
}

// Every failure the importer reports names the file, so that the console line
// says which of the game's files is damaged.
TEST(FbxVersions, ImporterNamesTheFileItCannotRead) {
  char path[] = "/tmp/kuvo-fbx-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> bytes = fbxtest::readBytes(fixture("blender_cube.fbx"));
  // Half the fixture keeps a valid header, so it reads as a damaged FBX file rather than a foreign
  // one; rfind at position 0 checks only the text's start, whatever detail follows.
  bytes.resize(bytes.size() / 2);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  {
    LoadedFile file(path);
    EXPECT_EQ(file.errorId(), KFbxImporter::eFILE_CORRUPTED);
    EXPECT_EQ(file.errorText().rfind(std::string(path) + ": File is corrupted: ", 0), 0u) << file.errorText();
  }
  // An empty file has no header at all, so the reason changes from corrupted to not an FBX file.
  ASSERT_EQ(truncate(path, 0), 0);
  {
    LoadedFile file(path);
    EXPECT_EQ(file.errorText(), std::string(path) + ": The file is not an FBX file");
  }
  std::remove(path);
}

TEST(FbxVersions, MissingAndForeignFiles) {
  LoadedFile missing("/nonexistent/level1.FBX");
  EXPECT_EQ(missing.errorId(), KFbxImporter::eFILE_NOT_OPENED);
  EXPECT_NE(missing.errorText().find("/nonexistent/level1.FBX"), std::string::npos);
  EXPECT_EQ(missing.root()->GetChildCount(), 0);
  // Only failure is required for a directory, not a particular error number.
  LoadedFile directory("/tmp");
  EXPECT_FALSE(directory.ok());
  EXPECT_EQ(load(bytesOf("just some text\n")).errorId, KFbxImporter::eUNKNOWN_FILE_FORMAT);
  EXPECT_EQ(load({}).errorId, KFbxImporter::eUNKNOWN_FILE_FORMAT);
  // A C++ source file reached through the fixture path must fail with some nonzero error.
  EXPECT_NE(load(fbxtest::readBytes(fixture("../fbx_mesh_test.cpp"))).errorId, 0) << "C++ is not FBX";
}

// No part of a binary file reads as a whole file: every prefix fails, cut
// inside a record, between two records or inside the footer.
TEST(FbxCorruption, EveryPrefixLoadsOrFailsCleanly) {
  const std::vector<uint8_t> whole = fbxtest::readBytes(fixture("blender_cube.fbx"));
  ASSERT_GT(whole.size(), 1000u);
  // Offending prefix lengths are collected rather than asserted one by one, so a failure prints
  // them all in one message; every length from 0 to one byte short of the whole is tried.
  std::vector<size_t> loaded;
  for (size_t n = 0; n < whole.size(); ++n)
    if (load(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n))).errorId == 0)
      loaded.push_back(n);
  EXPECT_EQ(loaded, std::vector<size_t>()) << "prefixes that loaded as whole files";
  // The whole file must load, so the failures above are caused by the cuts alone.
  EXPECT_EQ(load(whole).errorId, 0);
}

// The shipped level cut where one top-level record ends and the next begins
// (after the header, between the objects and the connections, before the
// null record closing the top level, before the footer), or one byte later:
// each is corrupted, never a level with fewer records.
TEST(FbxCorruption, ShippedLevelCutAtATopLevelBoundaryIsCorrupted) {
  const std::vector<uint8_t> whole = fbxtest::readBytes(std::string(KUVO_SOURCE_DIR) + "/data/levels/level1.FBX");
  ASSERT_GT(whole.size(), 100000u);
  // The 32-bit value at byte 23 is the header's version, where binaryHeader writes it too.
  ASSERT_EQ(fbxtest::readU32(whole, 23), 7400u);
  {
    KFbxScene scene("");
    const fbxfile::LoadResult r = fbxfile::loadFromBytes(whole, scene);
    ASSERT_EQ(r.errorId, 0) << r.errorText;
    EXPECT_GT(scene.GetRootNode()->GetChildCount(), 40);
  }
  struct Cut {
    size_t at;
    std::string what;
  };
  std::vector<Cut> cuts{{27, "after the header"}};
  size_t pos = 27;
  // Each top-level record starts with its end offset, so jumping to it walks the list; a zero end
  // offset marks the null record, and pos is left at its start.
  for (uint32_t end; (end = fbxtest::readU32(whole, pos)) != 0; pos = end) {
    ASSERT_GT(end, pos);
    // The name's length is the byte at 12 of the record header, after the end offset, value count
    // and value byte length, and the name follows at 13.
    const std::string name(reinterpret_cast<const char*>(whole.data()) + pos + 13, whole[pos + 12]);
    cuts.push_back({end, "after " + name});
  }
  // In a 7400 file the null record is 13 bytes, so the footer starts right after it.
  const size_t footer = pos + 13;
  cuts.push_back({footer, "after the null record, without the footer"});
  std::vector<std::string> names;
  for (const Cut& cut : cuts) names.push_back(cut.what);
  // If the walk missed these records, the cuts below would not hit the boundaries the test
  // describes.
  for (const char* record : {"after Objects", "after Connections", "after Takes"})
    ASSERT_NE(std::find(names.begin(), names.end(), record), names.end()) << record;

  for (const Cut& cut : cuts) {
    for (size_t extra : {0, 1}) {
      SCOPED_TRACE(cut.what + (extra ? ", and one byte" : ""));
      const size_t size = cut.at + extra;
      const fbxfile::LoadResult r = load(firstBytes(whole, size));
      EXPECT_EQ(r.errorId, KFbxImporter::eFILE_CORRUPTED) << r.errorText;
      // Before the footer the reported byte is the boundary itself, even for the cut one byte
      // later; from the footer on it is the footer's start. Cutting exactly at footer gives size
      // equal to footer, so that cut takes the second reason.
      const std::string why = size < footer ? "the file ends without the null record that closes its top level"
                                            : "the footer after the closing null record is missing or cut short";
      EXPECT_EQ(r.errorText, "File is corrupted: " + why + " at byte " + std::to_string(size < footer ? cut.at : footer));
    }
  }
}

// Damage in the null record that closes the top level or in the footer. The
// zeros between the footer's id and its version differ between writers (the
// SDK pads to a 16-byte boundary and adds 4, Blender pads to the next
// boundary): both layouts load.
TEST(FbxCorruption, DamagedOrMissingFooterIsCorrupted) {
  const std::vector<uint8_t> whole = fbxtest::readBytes(fixture("blender_cube.fbx"));
  const size_t size = whole.size();
  size_t closing = 27;
  while (fbxtest::readU32(whole, closing) != 0) closing = fbxtest::readU32(whole, closing);
  // Counting back from the end: the final 16 bytes, 120 zeros, then the 4-byte version, so the
  // version starts 140 bytes before the end.
  const size_t footer = closing + 13, version = size - 16 - 120 - 4;
  ASSERT_EQ(fbxtest::readU32(whole, version), 7400u);
  ASSERT_EQ(version % 16, 0u) << "Blender's layout: the version on a 16-byte boundary";
  auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = whole;
    bytes[at] = value;
    return bytes;
  };
  // Cutting at the footer and appending the helper's footer gives the other writer's padding; the
  // differing size shows the two layouts differ.
  std::vector<uint8_t> sdkLayout = firstBytes(whole, footer);
  appendFbxFooter(sdkLayout, 7400);
  ASSERT_NE(sdkLayout.size(), size);
  std::vector<uint8_t> longer = whole;
  longer.push_back(0);
  // As long as the whole file, but every byte after the null record is zero.
  std::vector<uint8_t> noFooterButZeros = firstBytes(whole, footer);
  noFooterButZeros.resize(size, 0);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* why;  // null: loads
  };
  // Changing the byte at footer+3 still loads, so that byte of the footer's id is not checked. For
  // another version: 7400 is 0x1CE8, stored low byte first, so setting that byte from 0xE8 to 0xE9
  // reads 7401.
  const Case cases[] = {
      {"Blender's layout", whole, nullptr},
      {"the SDK's layout", sdkLayout, nullptr},
      {"another footer id", changed(footer + 3, 0x55), nullptr},
      {"no footer", firstBytes(whole, footer), "the footer after the closing null record is missing or cut short"},
      {"zeros in place of the footer", noFooterButZeros, "the footer does not end with its magic"},
      {"the last byte missing", firstBytes(whole, size - 1), "the footer does not end with its magic"},
      {"a byte after the magic", longer, "the footer does not end with its magic"},
      {"a changed magic", changed(size - 5, 0x00), "the footer does not end with its magic"},
      {"another version", changed(version, 0xE9), "the footer's version 7401 is not the header's"},
      {"a byte in the zeros before the version", changed(footer + 16, 1),
       "the footer holds a byte other than zero where zeros belong"},
      {"a byte in the zeros after the version", changed(size - 17, 1),
       "the footer holds a byte other than zero where zeros belong"},
      {"a byte in the closing null record", changed(closing + 12, 1),
       "the closing null record holds a byte other than zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fbxfile::LoadResult r = load(c.bytes);
    if (c.why == nullptr) {
      EXPECT_EQ(r.errorId, 0) << r.errorText;
    } else {
      EXPECT_EQ(r.errorId, KFbxImporter::eFILE_CORRUPTED);
      // The prefix check covers the reason and " at byte " and leaves the offset open.
      EXPECT_EQ(r.errorText.rfind(std::string("File is corrupted: ") + c.why + " at byte ", 0), 0u) << r.errorText;
    }
  }
}

TEST(FbxCorruption, CorruptedHeaderFieldsLoadOrFailCleanly) {
  const std::vector<uint8_t> whole = fbxtest::readBytes(fixture("blender_cube.fbx"));
  // layoutOf gives the offsets of the record headers and array headers, and the asserts make sure
  // the loop below has that many fields to damage.
  const fbxtest::BinaryLayout layout = fbxtest::layoutOf(whole);
  ASSERT_GT(layout.recordHeaders.size(), 50u);
  ASSERT_GE(layout.arrayHeaders.size(), 6u);
  const uint32_t values[] = {0, 1, 12, 0x7FFFFFFF, 0xFFFFFFFF, 0x10000000};
  std::vector<size_t> fields;
  for (size_t at : layout.recordHeaders)
    for (size_t k = 0; k < 3; ++k) fields.push_back(at + 4 * k);  // end offset, value count, value bytes
  for (size_t at : layout.arrayHeaders)
    for (size_t k = 0; k < 3; ++k) fields.push_back(at + 4 * k);  // count, encoding, stored length
  for (size_t field : fields) {
    const uint32_t original = fbxtest::readU32(whole, field);
    // Besides the fixed values, one above and one below the field's own; unsigned wrap turns a
    // zero field minus one into 0xFFFFFFFF.
    for (uint32_t v : {values[0], values[1], values[2], values[3], values[4], values[5], original + 1, original - 1}) {
      std::vector<uint8_t> bytes = whole;
      fbxtest::writeU32(bytes, field, v);
      // The outcome is not asserted: loading and failing both pass, as long as a failure meets
      // load's conditions.
      load(std::move(bytes));
    }
  }
  // Random byte changes anywhere, reproducibly.
  std::mt19937 random(5);
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> bytes = whole;
    // One to four bytes per copy, cycling with i; the fixed seed makes every run change the same
    // positions to the same values.
    for (int k = 0; k < 1 + i % 4; ++k) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
    load(std::move(bytes));
  }
}

TEST(FbxCorruption, ArraySizesAreCheckedAgainstTheirData) {
  const std::vector<uint8_t> whole = fbxtest::readBytes(fixture("blender_cube.fbx"));
  const fbxtest::BinaryLayout layout = fbxtest::layoutOf(whole);
  // The first array is the compressed vertex array (24 doubles in 41 bytes).
  const size_t vertices = layout.arrayHeaders[0];
  // Confirms that the first array is the 24-count one with encoding 1 before its count is
  // rewritten.
  ASSERT_EQ(fbxtest::readU32(whole, vertices), 24u);
  ASSERT_EQ(fbxtest::readU32(whole, vertices + 4), 1u);
  struct Case {
    uint32_t count;
    const char* why;
  };
  // 1 << 27 doubles would need 1 GiB, far beyond what the stored bytes inflate to; 25 and 23
  // disagree with the 24 the stream holds.
  const Case cases[] = {{1u << 27, "more than the stored bytes can inflate to"},
                        {25, "more than the stream holds"},
                        {23, "less than the stream holds"},
                        {21, "not whole control points"}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = whole;
    fbxtest::writeU32(bytes, vertices, c.count);
    // Only the error number is checked; the reason only labels a failing case.
    EXPECT_EQ(load(std::move(bytes)).errorId, KFbxImporter::eFILE_CORRUPTED) << c.why;
  }
}

TEST(FbxCorruption, DeepNestingIsRefused) {
  // Binary: 100 records each holding the next.
  std::vector<uint8_t> b = binaryHeader(7400);
  // Keeps only the 27-byte header, dropping the empty list and footer, so nested records can
  // follow it.
  b.resize(27);
  const int depth = 100;
  const size_t start = b.size();
  for (int i = 0; i < depth; ++i) {
    b.insert(b.end(), 13, 0);
    b[b.size() - 1] = 0;  // empty name
  }
  for (int i = 0; i < depth; ++i) b.insert(b.end(), 13, 0);  // closing zero records
  // Record i must end just after its own closing null record. With 100 levels the headers fill
  // bytes 27 to 1327 and the closing records 1327 to 2627, so record 0 ends at 2627 and the
  // innermost, record 99, at 1340, past the null record at 1327 that closes its empty list.
  for (int i = 0; i < depth; ++i) {
    const size_t at = start + 13 * i;
    const uint32_t end = static_cast<uint32_t>(b.size() - 13 * i);
    fbxtest::writeU32(b, at, end);
  }
  // The null record that closes the top level, followed by the footer.
  b.insert(b.end(), 13, 0);
  appendFbxFooter(b, 7400);
  const fbxfile::LoadResult binary = load(b);
  EXPECT_EQ(binary.errorId, KFbxImporter::eFILE_CORRUPTED);
  // Only a mention of depth in the reason is checked, not the limit itself; 100 levels lie beyond
  // it in both formats.
  EXPECT_NE(binary.errorText.find("deep"), std::string::npos) << binary.errorText;

  std::string ascii = kAsciiHead;
  for (int i = 0; i < depth; ++i) ascii += "A: {\n";
  for (int i = 0; i < depth; ++i) ascii += "}\n";
  const fbxfile::LoadResult text = load(bytesOf(ascii));
  EXPECT_EQ(text.errorId, KFbxImporter::eFILE_CORRUPTED);
  EXPECT_NE(text.errorText.find("deep"), std::string::npos) << text.errorText;
}

TEST(FbxCorruption, MalformedAsciiAndInconsistentMeshes) {
  // A shared opening of a geometry record; the mesh cases add vertices and indices and close both
  // blocks.
  const std::string geometry = "Objects: {\n Geometry: 2, \"Geometry::G\", \"Mesh\" {\n";
  struct Case {
    std::string body;
    const char* message;
  };
  // Messages are matched as substrings of the error text. In PolygonVertexIndex a negative value
  // ends a polygon and stands for the complement of its index, so -2 names point 1, which three
  // coordinates (one point) lack; 0,1,2 never ends its polygon; four coordinates are not whole
  // triples.
  const Case cases[] = {
      {"Objects: {\n", "not closed"},
      {"Objects: {\n Model: 1, \"Model::A\n}\n", "string"},
      {"Objects: }\n", "'}'"},
      {"A: 1.2.3\n", "number"},
      {"A: *3 {\n a: 1,2,x\n}\n", "number"},
      // Words that only begin like a number that is not finite.
      {"A: infty\n", "a malformed number"},
      {"A: 1,-infty\n", "a malformed number"},
      {"A: *2 {\n a: 1,Nancy\n}\n", "a malformed number"},
      {"A: nan(\n", "a malformed number"},
      {"A: nan(ind\n", "a malformed number"},
      {"A: -nan(in d)\n", "a malformed number"},
      {"A: nanq(ind)\n", "a malformed number"},
      {"A: 1.#INFx\n", "a malformed number"},
      {"A: 1.#INF0x\n", "a malformed number"},
      {"A: 1.#\n", "a malformed number"},
      {"A: 1.#IN\n", "a malformed number"},
      {"A: 2.#INF\n", "a malformed number"},
      {"A: 1.#INF#\n", "a malformed number"},
      {"A: *", "array count"},  // the file ends where the count should be
      {geometry + "Vertices: *3 { a: 0,0,0 }\nPolygonVertexIndex: *3 { a: 0,0,-2 }\n}\n}\n", "control point"},
      {geometry + "Vertices: *9 { a: 0,0,0,1,0,0,0,1,0 }\nPolygonVertexIndex: *3 { a: 0,1,2 }\n}\n}\n", "not closed"},
      {geometry + "Vertices: *4 { a: 0,0,0,1 }\nPolygonVertexIndex: *3 { a: 0,0,-1 }\n}\n}\n", "triples"},
  };
  for (const Case& c : cases) {
    const fbxfile::LoadResult r = load(bytesOf(kAsciiHead + c.body));
    EXPECT_EQ(r.errorId, KFbxImporter::eFILE_CORRUPTED) << c.body;
    EXPECT_NE(r.errorText.find(c.message), std::string::npos) << r.errorText;
  }
}

TEST(FbxCorruption, ConnectionCyclesAndUnknownIdsAreIgnored) {
  const std::string text = std::string(kAsciiHead) +
                           "Objects: {\n"
                           " Model: 1, \"Model::A\", \"Null\" {\n }\n"
                           " Model: 2, \"Model::B\", \"Null\" {\n }\n"
                           " Model: 3, \"Model::C\", \"Null\" {\n }\n"
                           "}\n"
                           "Connections: {\n"
                           " C: \"OO\",1,2\n C: \"OO\",2,1\n C: \"OO\",1,0\n C: \"OO\",3,3\n C: \"OO\",3,99\n"
                           " C: \"OO\",77,0\n C: \"OO\",3,0\n C: \"OO\",3,0\n"
                           "}\n";
  KFbxScene scene("");
  ASSERT_EQ(fbxfile::loadFromBytes(bytesOf(text), scene).errorId, 0);
  KFbxNode* root = scene.GetRootNode();
  // Links apply in order and the first parent stays: A goes under B, B under A would close a loop
  // and is dropped, A under the root comes too late; C under itself and under the unknown 99 are
  // dropped, 77 names no object, and C's second root link repeats the first.
  ASSERT_EQ(root->GetChildCount(), 1) << "A and B only hold each other; C joins the root once";
  EXPECT_STREQ(root->GetChild(0)->GetName(), "C");
  EXPECT_EQ(root->GetChild(0)->GetChildCount(), 0);
}

// A node attribute record of another class that calls itself "Mesh" or
// "Light", and a geometry that calls itself "Light": none of them holds a
// mesh's or a light's data, so none may claim that type, which callers take
// as a promise that GetMesh or GetLight gives the data.
TEST(FbxCorruption, OnlyMeshesAndLightsCarryTheirTypes) {
  const std::string text = std::string(kAsciiHead) +
                           "Objects: {\n"
                           " NodeAttribute: 11, \"NodeAttribute::N\", \"Mesh\" {\n }\n"
                           " Geometry: 12, \"Geometry::G\", \"Light\" {\n }\n"
                           " NodeAttribute: 13, \"NodeAttribute::L\", \"Null\" {\n }\n"
                           " Model: 1, \"Model::A\", \"Mesh\" {\n }\n"
                           " Model: 2, \"Model::B\", \"Light\" {\n }\n"
                           " Model: 3, \"Model::C\", \"Null\" {\n }\n"
                           "}\n"
                           "Connections: {\n"
                           " C: \"OO\",1,0\n C: \"OO\",2,0\n C: \"OO\",3,0\n"
                           " C: \"OO\",11,1\n C: \"OO\",12,2\n C: \"OO\",13,3\n"
                           "}\n";
  KFbxScene scene("");
  ASSERT_EQ(fbxfile::loadFromBytes(bytesOf(text), scene).errorId, 0);
  KFbxNode* root = scene.GetRootNode();
  ASSERT_EQ(root->GetChildCount(), 3);
  // Children keep the order of their root links, so A and B come first; each has an attribute, yet
  // neither yields a mesh or a light.
  for (int i = 0; i < 2; ++i) {
    const KFbxNode* node = root->GetChild(i);
    ASSERT_NE(node->GetNodeAttribute(), nullptr) << node->GetName();
    EXPECT_EQ(node->GetMesh(), nullptr);
    EXPECT_EQ(node->GetLight(), nullptr);
    // An attribute whose record does not hold the data of the type it claims reads as
    // eUNIDENTIFIED.
    EXPECT_EQ(node->GetNodeAttribute()->GetAttributeType(), KFbxNodeAttribute::eUNIDENTIFIED) << node->GetName();
  }
  EXPECT_EQ(root->GetChild(2)->GetNodeAttribute()->GetAttributeType(), KFbxNodeAttribute::eNULL)
      << "a plain attribute keeps its type";
}

}  // namespace
