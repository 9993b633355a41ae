// What the importer opens: a regular file or a link to one, and nothing else.
// A FIFO, a directory or a device in a file's place fails at once, with the
// file named and the reason given, and leaves an empty scene.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "fbx_test_util.h"
#include "fifo_watchdog.h"

namespace {

namespace fs = std::filesystem;
using fbxtest::LoadedFile;

class FbxFileKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kuvo-fbx-kinds-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::copy_file(fbxtest::fixture("blender_cube.fbx"), dir_ / "cube.FBX");
    fs::create_symlink(dir_ / "cube.FBX", dir_ / "link.FBX");
    ASSERT_EQ(mkfifo(path("fifo.FBX").c_str(), 0600), 0);
    fs::create_symlink(dir_ / "fifo.FBX", dir_ / "fifolink.FBX");
    fs::create_directory(dir_ / "folder.FBX");
    fs::create_symlink("/dev/zero", dir_ / "zero.FBX");
    fs::create_symlink(dir_ / "loop.FBX", dir_ / "loop.FBX");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(FbxFileKinds, OnlyARegularFileIsRead) {
  const struct {
    const char* name;
    const char* reason;  // after the quoted path; "" for the missing file's plain line
  } refused[] = {
      {"fifo.FBX", ": not a regular file"},
      {"fifolink.FBX", ": not a regular file"},
      {"folder.FBX", ": not a regular file"},
      {"zero.FBX", ": not a regular file"},
      {"missing.FBX", ""},
      {"loop.FBX", ": Too many levels of symbolic links"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    FifoWatchdog watchdog({path("fifo.FBX")});
    LoadedFile file(path(c.name));
    EXPECT_FALSE(watchdog.fed()) << "the importer waited for a writer";
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(file.errorId(), KFbxImporter::eFILE_NOT_OPENED);
    EXPECT_EQ(file.errorText(), "Unable to open file \"" + path(c.name) + "\"" + c.reason);
    EXPECT_EQ(file.root()->GetChildCount(), 0);
  }

  LoadedFile linked(path("link.FBX"));
  ASSERT_TRUE(linked.ok()) << linked.errorText();
  LoadedFile real(path("cube.FBX"));
  ASSERT_TRUE(real.ok()) << real.errorText();
  EXPECT_GT(linked.root()->GetChildCount(), 0);
  EXPECT_EQ(linked.root()->GetChildCount(), real.root()->GetChildCount());
}

}  // namespace
