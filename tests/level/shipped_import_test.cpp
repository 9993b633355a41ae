// The shipped level through the game's own start-up, with the shipped tire
// as the vehicle: no failure line at all, the level branch's mesh actors in
// node order followed by the placed models in placement order, the six
// zones, the four lights, the sub-meshes of the placed models, and the tire
// at the start marker.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/ge_actor.h"
#include "engine/light.h"
#include "game/item_targets.h"
#include "import/trigger_zones.h"
#include "shipped_game.h"

namespace {

using leveltest::Role;

class ShippedImport : public leveltest::ShippedGame {};

TEST_F(ShippedImport, ImportsWithoutAFailureLine) {
  for (const char* failure : {"Call to KFbxImporter::Initialize() failed.", "Unable to load Texture",
                "PhysX OutputStream", "skipped", "Invalid ActorDesc!", "not loaded"}) {
    EXPECT_EQ(printed.find(failure), std::string::npos) << failure << " in\n" << printed;
  }
  std::vector<std::string> subMeshes;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("SubMesh found: ", 0) == 0) subMeshes.push_back(line.substr(15));
  }
  // The fan's rotor and the dumbbell's two bells; the level's own meshes have none.
  EXPECT_EQ(subMeshes, (std::vector<std::string>{"MNRZrotor", "MSbell_l", "MSbell_r"}));
  EXPECT_EQ(printed.substr(printed.size() - 23), "======================\n");
}

TEST_F(ShippedImport, MeshActorsThenPlacementsZonesAndLights) {
  leveltest::ShippedFile file(leveltest::levelPath());
  ASSERT_TRUE(file.ok()) << file.error();
  std::vector<std::string> meshActors, placements, zones;
  for (KFbxNode* node : file.topLevel()) {
    const Role role = leveltest::roleOf(node);
    if (role == Role::MeshActor) meshActors.push_back(node->GetName());
    if (role == Role::Placement) placements.push_back(node->GetName());
    if (role == Role::Trigger) zones.push_back(node->GetName());
  }
  ASSERT_EQ(meshActors.size(), 34u);
  ASSERT_EQ(placements.size(), 8u);

  const std::vector<GeActor*> actors = levelActors();
  ASSERT_EQ(actors.size(), 42u);
  for (size_t i = 0; i < meshActors.size(); ++i) {
    SCOPED_TRACE(meshActors[i]);
    EXPECT_EQ(actors[i]->tag, leveltest::tagOf(meshActors[i]));
    EXPECT_EQ(actors[i]->actor->isDynamic(), meshActors[i][0] == 'I');
  }
  for (size_t i = 0; i < placements.size(); ++i) {
    SCOPED_TRACE(placements[i]);
    const GeActor& placed = *actors[meshActors.size() + i];
    EXPECT_EQ(placed.tag, leveltest::tagOf(placements[i]));
    EXPECT_EQ(dynamic_cast<const GeBlendableMesh*>(&placed) != nullptr, placements[i][2] == 'B');
    EXPECT_EQ(placed.actor->isDynamic(), placements[i][3] == 'D');
  }

  ASSERT_EQ(triggerList.size(), 6u);
  auto zone = triggerList.begin();
  for (const std::string& name : zones) EXPECT_EQ((*zone++)->tag, leveltest::tagOf(name));
  for (const TriggerRecord* record : triggerList) EXPECT_EQ(record->callback, onItemTarget);
  EXPECT_EQ(lightList.size(), 4u);

  const NxVec3 start = vehicle->actor->getGlobalPosition();
  EXPECT_NEAR(start.x, leveltest::layout::kStart.x, 1e-5);
  EXPECT_NEAR(start.y, leveltest::layout::kStart.y, 1e-5);
  EXPECT_NEAR(start.z, leveltest::layout::kStart.z, 1e-5);
}

}  // namespace
