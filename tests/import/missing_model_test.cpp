// Models that do not load are looked for once: the cache remembers the name,
// and the level says, at the first placement of such a model, which file it
// looked for (a marker name that carries Blender's copy suffix shows there
// as a model name cut in the wrong place).

#include <gtest/gtest.h>

#include <string>

#include "import/level_import.h"
#include "import/model_cache.h"
#include "import_world.h"
#include "pose_expectations.h"

namespace importtest {
namespace {

class MissingModels : public ImportWorld {};

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// A file put in place after the failed request is not read in this run:
// the second request reads and prints nothing.
TEST_F(MissingModels, AFailedNameIsNotLookedForAgain) {
  EXPECT_EQ(getActor("late", true), nullptr);
  EXPECT_NE(printed.find("Unable to open file \"models/late.FBX\""), std::string::npos) << printed;
  install("models/box.fbx", "models/late.FBX");
  EXPECT_EQ(getActor("late", true), nullptr);
  EXPECT_EQ(getBlendableMesh("late", true), nullptr);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(modelCache->models.count("late"), 0u);
  EXPECT_EQ(modelCache->failed.count("late"), 1u);
}

TEST_F(MissingModels, EachMissingModelIsLookedForOnceAndNamedOnce) {
  install("models/box.fbx", "models/crate.FBX");
  install("levels/missing_models.fbx", "levels/level1.FBX");
  importLevelFile(LEVEL_PATH);
  ASSERT_EQ(levelActors().size(), 1u);
  EXPECT_EQ(levelActors()[0]->tag, "03");
  expectVec(levelActors()[0]->actor->getGlobalPosition(), 0, 0, 4);

  EXPECT_EQ(occurrences(printed, "Call to KFbxImporter::Initialize() failed.\n"), 2u) << printed;
  EXPECT_EQ(occurrences(printed, "Unable to open file \"models/nothere.FBX\""), 1u);
  EXPECT_EQ(occurrences(printed, "Unable to open file \"models/crate07.0.FBX\""), 1u);
  EXPECT_EQ(occurrences(printed, "\tPlacement "), 2u);
  const std::string nothere = "\tPlacement MLxSBnothere01 skipped: no model in models/nothere.FBX\n";
  const std::string copy = "\tPlacement MLxSBcrate07.001 skipped: no model in models/crate07.0.FBX\n";
  const size_t first = printed.find(nothere), second = printed.find(copy), crate = printed.find("Mesh found: Crate\n");
  ASSERT_NE(first, std::string::npos) << printed;
  ASSERT_NE(second, std::string::npos) << printed;
  EXPECT_LT(first, second);
  EXPECT_LT(second, crate);
}

}  // namespace
}  // namespace importtest
