// Level and model files that exist but cannot be read: each gives the
// importer's failure lines with the reader's error, and the two version lines
// only when the reader's error is about the file's version. Then the level
// is empty and the model lookup gives nothing.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/app_objects.h"
#include "import/level_import.h"
#include "import/model_cache.h"
#include "import_world.h"

namespace importtest {
namespace {

const std::string kLevelRule = "======================\n";
const std::string kEmptyLevel = kLevelRule + "Importing FBX Level...\n" + kLevelRule;
const std::string kModelBanners = "=====================\nImporting FBX Mesh...\n=====================\n";
const std::string kFailed = "Call to KFbxImporter::Initialize() failed.\nError returned: ";

const std::string kAsciiHeader = "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n";

// A binary file's 27-byte header for version, then body.
std::string binary(uint32_t version, const std::string& body) {
  std::string bytes("Kaydara FBX Binary  \0\x1a\0", 23);
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(version >> (8 * i) & 0xFF);
  return bytes + body;
}

void write(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

struct Case {
  const char* what;
  std::string contents;
  const char* version;  // the file's version as the version line gives it; null: no version lines
};

class UnreadableFiles : public ImportWorld {
 protected:
  // What openFbxScene prints for path: the failure lines with the reader's
  // own text (one line, whatever it says), then the version lines when asked.
  static void expectFailureLines(const std::string& printed, const std::string& path, const Case& c,
                                 const std::string& after) {
    const std::string head = kFailed + path + ": ";
    ASSERT_EQ(printed.compare(0, head.size(), head), 0) << printed;
    const size_t reasonEnd = printed.find('\n', head.size());
    ASSERT_NE(reasonEnd, std::string::npos) << printed;
    std::string expected = printed.substr(0, reasonEnd) + "\n\n";
    if (c.version != nullptr) {
      expected += "FBX version number for this FBX SDK is 7.7.0\n";
      expected += "FBX version number for file " + path + " is " + c.version + "\n\n";
    }
    EXPECT_EQ(printed, expected + after);
  }
};

TEST_F(UnreadableFiles, VersionLinesOnlyForTheReadersVersionErrors) {
  const Case cases[] = {
      {"an empty file", "", nullptr},
      {"text that is not FBX", "Nothing but words.\n", nullptr},
      {"ASCII cut off inside a record", kAsciiHeader + "Objects:  {\n\tModel: 1, \"Model::XBbox\", \"Mesh\" {\n",
       nullptr},
      {"ASCII with a stray closing brace", kAsciiHeader + "}\n", nullptr},
      // Its first record says it ends at byte 1000 of a file of 47.
      {"binary cut off inside a record", binary(7400, std::string("\xe8\x03\0\0\0\0\0\0\0\0\0\0\x07Objects", 20)),
       nullptr},
      {"binary with only part of its header", binary(7400, "").substr(0, 25), nullptr},
      // Cut where a record ends: no null record closing the top level, no footer.
      {"binary cut after its header", binary(7400, ""), nullptr},
      {"binary cut after a whole record", binary(7400, std::string("\x2f\0\0\0\0\0\0\0\0\0\0\0\x07Objects", 20)),
       nullptr},
      {"binary newer than the reader", binary(8000, ""), "8.0.0"},
      {"binary older than the reader", binary(6100, ""), "6.1.0"},
      {"ASCII newer than the reader", "; FBX 9.1.0 project file\n", "9.1.0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write(LEVEL_PATH, c.contents);
    GeBranch& level = importLevelFile(LEVEL_PATH);
    expectFailureLines(printed, LEVEL_PATH, c, kEmptyLevel);
    EXPECT_TRUE(level.empty());

    // A name of its own each time: the cache does not look again for a
    // model that failed.
    const std::string name = "broken" + std::to_string(++n);
    write("models/" + name + ".FBX", c.contents);
    EXPECT_EQ(getActor(name, true), nullptr);
    expectFailureLines(printed, "models/" + name + ".FBX", c, kModelBanners);
    EXPECT_EQ(modelCache->models.count(name), 0u);
  }
}

}  // namespace
}  // namespace importtest
