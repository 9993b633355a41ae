// Something else than a file in the level's or a model's place: a FIFO, a
// directory, or a link to a device. The importer says at once that the file
// is not a regular file, naming it, and then goes on exactly as for a
// missing file: an empty level, no model, every placement of it skipped.

#include <gtest/gtest.h>

#include <sys/stat.h>   // mkfifo

#include <filesystem>
#include <ostream>
#include <string>

#include "fifo_watchdog.h"
#include "import/level_import.h"
#include "import/model_cache.h"
#include "import_world.h"

namespace importtest {
namespace {

const std::string kLevelRule = "======================\n";
const std::string kEmptyLevel = kLevelRule + "Importing FBX Level...\n" + kLevelRule;
const std::string kModelBanners = "=====================\nImporting FBX Mesh...\n=====================\n";

enum class StandIn { Fifo, Directory, Device };

const char* nameOf(StandIn standIn) {
  switch (standIn) {
    case StandIn::Fifo: return "Fifo";
    case StandIn::Directory: return "Directory";
    case StandIn::Device: return "Device";
  }
  return "Unknown";
}
void PrintTo(StandIn standIn, std::ostream* out) { *out << nameOf(standIn); }

void putInPlace(const std::string& path, StandIn standIn) {
  switch (standIn) {
    case StandIn::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
    case StandIn::Directory: std::filesystem::create_directory(path); break;
    case StandIn::Device: std::filesystem::create_symlink("/dev/zero", path); break;
  }
}

// The failure lines of a file that is not a regular file.
std::string refused(const std::string& path) {
  return "Call to KFbxImporter::Initialize() failed.\nError returned: Unable to open file \"" + path +
         "\": not a regular file\n\n";
}

class OddFiles : public ImportWorld, public ::testing::WithParamInterface<StandIn> {};

TEST_P(OddFiles, InTheLevelsPlaceGiveAnEmptyLevel) {
  putInPlace(LEVEL_PATH, GetParam());
  FifoWatchdog watchdog({LEVEL_PATH});
  GeBranch& level = importLevelFile(LEVEL_PATH);
  EXPECT_FALSE(watchdog.fed()) << "the import waited for a writer";
  EXPECT_EQ(printed, refused(LEVEL_PATH) + kEmptyLevel);
  EXPECT_TRUE(level.empty());
}

TEST_P(OddFiles, InAModelsPlaceGiveNoModelAndTheLevelSkipsItsPlacements) {
  // The level places "nothere" and a crate; the crate still comes.
  putInPlace("models/nothere.FBX", GetParam());
  install("models/box.fbx", "models/crate.FBX");
  install("levels/missing_models.fbx", LEVEL_PATH);
  {
    FifoWatchdog watchdog({"models/nothere.FBX"});
    importLevelFile(LEVEL_PATH);
    EXPECT_FALSE(watchdog.fed()) << "the import waited for a writer";
  }
  ASSERT_EQ(levelActors().size(), 1u);
  EXPECT_EQ(levelActors()[0]->tag, "03");
  const size_t lines = printed.find(refused("models/nothere.FBX") + kModelBanners);
  const size_t skipped = printed.find("\tPlacement MLxSBnothere01 skipped: no model in models/nothere.FBX\n");
  EXPECT_NE(lines, std::string::npos) << printed;
  EXPECT_NE(skipped, std::string::npos) << printed;
  EXPECT_LT(lines, skipped);
  EXPECT_EQ(modelCache->models.count("nothere"), 0u);

  // The tire, as the start-up asks for it: nothing to build the vehicle from.
  putInPlace("models/tire.FBX", GetParam());
  FifoWatchdog watchdog({"models/tire.FBX"});
  EXPECT_EQ(getActor("tire", false), nullptr);
  EXPECT_FALSE(watchdog.fed()) << "the import waited for a writer";
  EXPECT_EQ(printed, refused("models/tire.FBX") + kModelBanners);
  EXPECT_EQ(modelCache->models.count("tire"), 0u);
}

INSTANTIATE_TEST_SUITE_P(StandIns, OddFiles,
                         ::testing::Values(StandIn::Fifo, StandIn::Directory, StandIn::Device),
                         [](const ::testing::TestParamInfo<StandIn>& info) { return std::string(nameOf(info.param)); });

}  // namespace
}  // namespace importtest
