// The vehicle's start marker through the game's own start-up, with the
// shipped tire: an 'MS' node of any kind puts the vehicle's actor at the
// node's global translation (the vehicle exists before the level import;
// imported first, the level would leave it at the origin) and leaves its
// orientation alone, the later of two markers wins, and a marker that is a
// light or a mesh makes no light and no actor.

#include <gtest/gtest.h>

#include <string>

#include "engine/light.h"
#include "game/character.h"
#include "import/level_import.h"
#include "physics/physx_wrapper.h"
#include "started_game.h"

namespace {

struct Case {
  const char* name;
  const char* fixture;
  NxVec3 start;        // where the vehicle stands after the import
  size_t actors;       // level actors made
  size_t lights;       // lights made
  const char* nodes;   // the markers' node lines, in order
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.fixture; }

class StartMarker : public StartedGame, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    StartedGame::SetUp();
    if (HasFatalFailure()) return;
    installTire();
    install(std::string(KUVO_TEST_DATA) + "/levels/" + GetParam().fixture, LEVEL_PATH);
  }
};

TEST_P(StartMarker, PutsTheVehicleAtTheLastMarkersGlobalTranslation) {
  const Case& c = GetParam();
  startGame();
  if (HasFatalFailure()) return;

  // Read from the last completed state, while the first step simulates.
  const NxVec3 at = vehicle->actor->getGlobalPosition();
  EXPECT_NEAR(at.x, c.start.x, 1e-5f);
  EXPECT_NEAR(at.y, c.start.y, 1e-5f);
  EXPECT_NEAR(at.z, c.start.z, 1e-5f);
  // The vehicle is built upright, and every marker is turned: a marker's
  // rotation would show.
  const NxMat33 orientation = vehicle->actor->getGlobalOrientation();
  const NxMat33 upright;
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(orientation.M[r][k], upright.M[r][k]) << "row " << r << " column " << k;
  EXPECT_EQ(levelActors().size(), c.actors);
  EXPECT_EQ(lightList.size(), c.lights);
  // Each light holds a sphere actor; besides them and the level's actors the
  // scene holds the vehicle and the camera's frustum, and nothing else.
  EXPECT_EQ(physXWrapper.scene->getNbActors(), 2 + c.actors + c.lights);
  EXPECT_NE(printed.find(c.nodes), std::string::npos) << printed;
  EXPECT_EQ(printed.find("skipped"), std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(
  Markers, StartMarker,
  ::testing::Values(
    // A turned and scaled empty about a pivot: its global translation.
    Case{"Empty", "start_null.fbx", NxVec3(8, 9, 9), 0, 0, "\tImporting FBX Node: MSstart\n\tType: eNULL\n"},
    // A light marker, a lamp, a box, then a turned mesh marker, which wins.
    Case{"LightThenMesh", "start_light_then_mesh.fbx", NxVec3(-1, -4, 2), 1, 1,
         "\tImporting FBX Node: MSlamp\n\tType: eLIGHT\n\tImporting FBX Node: Lamp\n\tType: eLIGHT\n"
         "\tImporting FBX Node: XBbox01\n\tType: eMESH\n\tImporting FBX Node: MSpad\n\tType: eMESH\n"},
    // A mesh marker, then a turned light marker, which wins.
    Case{"MeshThenLight", "start_mesh_then_light.fbx", NxVec3(3, -2, 1), 0, 0,
         "\tImporting FBX Node: MSpad\n\tType: eMESH\n\tImporting FBX Node: MSlamp\n\tType: eLIGHT\n"}),
  [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
