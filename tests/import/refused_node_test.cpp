// Level nodes the physics cannot take end the game with "Invalid ActorDesc!"
// and exit code 1, after a line that names the node and what is wrong with
// it (or the child mesh whose values the node's actor would use): a table of
// such nodes walked with the exit replaced (so the walk goes on to the next),
// and the real exit of the first of them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "import/actor_creation.h"
#include "import/level_import.h"
#include "import_world.h"
#include "physics/physx_wrapper.h"

namespace importtest {
namespace {

std::vector<int> exitCodes;
void recordExit(int code) { exitCodes.push_back(code); }

class RefusedNodes : public ImportWorld {
 protected:
  void SetUp() override {
    ImportWorld::SetUp();
    if (HasFatalFailure()) return;
    triggerCallbacks["itemTarget"] = recordTriggerCall;
    install("levels/refused.fbx", "levels/level1.FBX");
    exitCodes.clear();
  }
  void TearDown() override {
    invalidActorDescExit = std::exit;
    ImportWorld::TearDown();
  }
};

TEST_F(RefusedNodes, EachRefusedNodeIsNamedWithItsFault) {
  struct Case {
    const char* node;
    const char* fault;
    const char* child = nullptr;  // the child mesh named instead of the node
  };
  const Case cases[] = {
      {"IBpos01", "its translation (nan, 0, 0) is not finite"},
      {"IBturn02", "its rotation (inf, 0, 0) is not finite"},
      {"IBsize03", "its scaling (1, -inf, 1) is not finite"},
      {"XBgeom04", "its geometric translation (inf, 0, 0) is not finite"},
      {"XBnone05", "its mesh has no triangles"},
      {"XBnan06", "its mesh's vertex 2 (0, nan, 0) is not finite"},
      {"IBflat07", "its scaling (0, 0, 0) is zero along X, Y and Z"},
      {"IMmesh08", "the physics refuses its actor: a triangle mesh shape needs a static actor"},
      {"TSitemTarget09", "its mesh has no size: every corner lies at its origin"},
      {"TBitemTarget10", "its translation (0, nan, 0) is not finite"},
      {"XBhuge12", "its translation (1e+39, 0, 0) is beyond float range"},
      // A compound's parts and a node's sub-meshes, each after siblings the
      // import does not use or that it takes without triangles.
      {"XHpos13", "its translation (nan, 0, 0) is not finite", "XBshift"},
      {"XHsize14", "its scaling (1, 1, 1e+39) is beyond float range", "XBgrow"},
      {"XBspin15", "its rotation (nan, 0, 0) is not finite", "MRZspin"},
      {"XHvert16", "its mesh's vertex 2 (0, nan, 0) is not finite", "XBcorner"},
      {"XHdeep17", "its transform in the scene is beyond float range", "XBdeep"},
      {"XBgeom18", "its geometric scaling (1, inf, 1) is not finite", "MBgeom"},
  };
  invalidActorDescExit = recordExit;
  const NxU32 actorsBefore = physXWrapper.scene->getNbActors();
  GeBranch& level = importLevelFile(LEVEL_PATH);
  size_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    const std::string lines = std::string("\tImporting FBX Node: ") + c.node + "\n\tType: eMESH\n" +
                              "Invalid ActorDesc!\n\tNode " + (c.child != nullptr ? c.child : c.node) + ": " +
                              c.fault + "\n";
    const size_t found = printed.find(lines, at);
    EXPECT_NE(found, std::string::npos) << printed;
    if (found != std::string::npos) at = found + lines.size();
  }
  EXPECT_EQ(exitCodes, std::vector<int>(std::size(cases), 1));
  // Only the sound node became anything.
  ASSERT_EQ(level.size(), 1u);
  EXPECT_EQ(levelActors()[0]->tag, "11");
  EXPECT_TRUE(triggerList.empty());
  EXPECT_EQ(physXWrapper.scene->getNbActors(), actorsBefore + 1) << "no physics actor but the good cube's";
}

using RefusedNodesDeathTest = RefusedNodes;

// The real exit: code 1, after both lines. Standard output goes to standard
// error in the dying process, where the check reads it.
TEST_F(RefusedNodesDeathTest, TheFirstRefusedNodeEndsTheGameWithCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        importLevel(LEVEL_PATH);
      },
      testing::ExitedWithCode(1), "Invalid ActorDesc!\n\tNode IBpos01: its translation \\(nan, 0, 0\\) is not finite\n");
}

}  // namespace
}  // namespace importtest
