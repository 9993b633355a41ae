// The level walk has its meshes prepared ahead on worker threads and uses
// what was prepared: it asks once, before the walk, for every mesh node it
// will read (actors and zones, never markers), each for the shape it will
// cook and the transform it will convert in, so that each actor and each
// registered zone finds its drawing arrays and its cooked shape made. What
// was prepared for meshes the walk made nothing of (zones whose key is not
// registered) is gone when the walk ends.
//
// This program is linked so that every call to prepareMeshes,
// takePreparedArrays and takeCookedShape passes through the watchers below
// (see CMakeLists.txt): the calls are the behaviour under test, and the
// walk's results are the same with or without them.

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "import/level_import.h"
#include "import/prepared_meshes.h"
#include "import_world.h"
#include "physics/cooked_mesh.h"

namespace importtest {
namespace {

struct Asked {
  std::string node;
  const KFbxMesh* mesh;  // an address only once the walk's scene is gone
  KFbxXMatrix transform;
  char shape;
};

std::vector<std::vector<Asked>> askedCalls;
// By mesh: what the import was handed when it took prepared work.
std::map<const KFbxMesh*, bool> arraysTaken;
std::map<const KFbxMesh*, bool> shapeTaken;

}  // namespace
}  // namespace importtest

using importtest::Asked;

extern "C" {
// The functions themselves, as the linker keeps them under these names.
void __real__Z13prepareMeshesRKSt6vectorI14PrepareRequestSaIS0_EE(const std::vector<PrepareRequest>& requests);
std::unique_ptr<PreparedArrays> __real__Z18takePreparedArraysPK8KFbxMeshRK11KFbxXMatrix(const KFbxMesh* mesh,
                                                                                        const KFbxXMatrix& transform);
std::unique_ptr<CookedMesh> __real__Z15takeCookedShapePK8KFbxMeshRK11KFbxXMatrixc(const KFbxMesh* mesh,
                                                                                  const KFbxXMatrix& transform,
                                                                                  char shape);

void __wrap__Z13prepareMeshesRKSt6vectorI14PrepareRequestSaIS0_EE(const std::vector<PrepareRequest>& requests) {
  std::vector<Asked> call;
  for (const PrepareRequest& r : requests) call.push_back({r.node->GetName(), r.node->GetMesh(), r.transform, r.shape});
  importtest::askedCalls.push_back(call);
  __real__Z13prepareMeshesRKSt6vectorI14PrepareRequestSaIS0_EE(requests);
}

std::unique_ptr<PreparedArrays> __wrap__Z18takePreparedArraysPK8KFbxMeshRK11KFbxXMatrix(
    const KFbxMesh* mesh, const KFbxXMatrix& transform) {
  std::unique_ptr<PreparedArrays> arrays = __real__Z18takePreparedArraysPK8KFbxMeshRK11KFbxXMatrix(mesh, transform);
  importtest::arraysTaken[mesh] = arrays != nullptr;
  return arrays;
}

std::unique_ptr<CookedMesh> __wrap__Z15takeCookedShapePK8KFbxMeshRK11KFbxXMatrixc(const KFbxMesh* mesh,
                                                                                  const KFbxXMatrix& transform,
                                                                                  char shape) {
  std::unique_ptr<CookedMesh> cooked = __real__Z15takeCookedShapePK8KFbxMeshRK11KFbxXMatrixc(mesh, transform, shape);
  importtest::shapeTaken[mesh] = cooked != nullptr;
  return cooked;
}
}

namespace importtest {
namespace {

class WalkPreparation : public ImportWorld {
 protected:
  void SetUp() override {
    ImportWorld::SetUp();
    triggerCallbacks["itemTarget"] = recordTriggerCall;
    askedCalls.clear();
    arraysTaken.clear();
    shapeTaken.clear();
  }
};

TEST_F(WalkPreparation, TheWalkAsksAheadUsesWhatWasMadeAndFreesTheRest) {
  install("levels/prepared.fbx", "levels/level1.FBX");
  importLevelFile(LEVEL_PATH);
  ASSERT_EQ(levelActors().size(), 3u);
  ASSERT_EQ(triggerList.size(), 1u);

  ASSERT_EQ(askedCalls.size(), 1u) << "one request for the whole level";
  struct Expected {
    const char* node;
    char shape;
    bool used;  // the walk makes something of the node
  };
  const Expected expected[] = {
      {"XCconvex01", 'C', true},   {"XMmesh02", 'M', true},  {"XBbox03", 'B', true},
      {"TBnokey04", 'B', false},   {"TMnokey05", 'M', false}, {"TMitemTarget06", 'M', true},
  };
  const std::vector<Asked>& asked = askedCalls[0];
  ASSERT_EQ(asked.size(), std::size(expected)) << "every mesh node but the marker";
  for (size_t i = 0; i < asked.size(); ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.node);
    EXPECT_EQ(asked[i].node, e.node);
    EXPECT_EQ(asked[i].shape, e.shape);
    if (e.used) {
      // Asked for the transform the walk converts and cooks in: it found the work made.
      EXPECT_TRUE(arraysTaken[asked[i].mesh]) << "drawing arrays made ahead";
      if (e.shape != 'B') {
        EXPECT_TRUE(shapeTaken[asked[i].mesh]) << "shape cooked ahead";
      }
    } else {
      EXPECT_EQ(arraysTaken.count(asked[i].mesh), 0u) << "nothing made of it";
    }
  }

  // Nothing prepared outlives the walk, the unused zones' work included.
  for (const Asked& a : asked) {
    SCOPED_TRACE(a.node);
    EXPECT_EQ(takePreparedArrays(a.mesh, a.transform), nullptr);
    EXPECT_EQ(takeCookedShape(a.mesh, a.transform, a.shape), nullptr);
  }
}

}  // namespace
}  // namespace importtest
