// The level walk in a real OpenGL context and physics world: every node-name
// rule of the level file (mesh actors, markers, model placements, the kinds
// that are only printed, names too short for their grammar), the console
// lines of a good file and of files that cannot be read, a flat floor that
// holds an item, and model names that would leave models/.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/light.h"
#include "import/level_import.h"
#include "import/model_cache.h"
#include "import/placements.h"
#include "import_world.h"
#include "pose_expectations.h"
#include "physics/physx_wrapper.h"

namespace importtest {
namespace {


const std::string kRule = "======================\n";
const std::string kEmptyLevel = kRule + "Importing FBX Level...\n" + kRule;

class LevelImport : public ImportWorld {
 protected:
  void SetUp() override {
    ImportWorld::SetUp();
    triggerCallbacks["itemTarget"] = recordTriggerCall;
    install("models/box.fbx", "models/tree.FBX");
    install("models/box.fbx", "models/crate.FBX");
  }
  GeBranch& importFixture(const std::string& fixture) {
    install(fixture, "levels/level1.FBX");
    return importLevelFile(LEVEL_PATH);
  }
  bool printedInOrder(const std::vector<std::string>& lines) const {
    size_t at = 0;
    for (const std::string& line : lines) {
      at = printed.find(line, at);
      if (at == std::string::npos) return false;
      at += line.size();
    }
    return true;
  }
};

// Mesh nodes by their first letter, in node order at the head of the level
// branch, posed at their node's global rotation and translation, converted
// in its global scaling, tagged with their last two characters.
TEST_F(LevelImport, MeshNodesBecomeActorsByTheirFirstLetter) {
  importFixture("levels/names.fbx");
  const std::vector<GeActor*> actors = levelActors();
  ASSERT_GE(actors.size(), 4u);
  struct Case {
    const char* tag;
    NxActorGroup group;
    bool dynamic;
    uint8_t castsShadow;
    float position[3];
    float box[3];  // half sizes of the collision box
  };
  const Case cases[] = {
      {"or", 2, false, 0, {0, 0, 0}, {10, 10, 0}},  // WBfloor: flat
      {"ll", 2, false, 1, {0, 20, 0}, {1, 2, 3}},   // SBwall
      {"07", 3, true, 0, {0, 0, 10}, {1, 2, 3}},    // Ibox07
      {"ed", 0, false, 0, {30, 0, 0}, {2, 4, 6}},   // XBturned, scaled by 2
  };
  for (size_t i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.tag);
    GeActor& object = *actors[i];
    EXPECT_EQ(object.tag, c.tag);
    EXPECT_EQ(object.actor->getGroup(), c.group);
    EXPECT_EQ(object.actor->isDynamic(), c.dynamic);
    EXPECT_EQ(object.castsShadowWhenStatic, c.castsShadow);
    expectVec(object.actor->getGlobalPosition(), c.position[0], c.position[1], c.position[2]);
    ASSERT_EQ(object.actor->getNbShapes(), 2u);
    ASSERT_NE(object.actor->getShapes()[1]->isBox(), nullptr);
    expectVec(object.actor->getShapes()[1]->isBox()->getDimensions(), c.box[0], c.box[1], c.box[2]);
  }
  expectRotation(actors[3]->actor->getGlobalOrientation(), kQuarterTurnZ);
  expectRotation(actors[0]->actor->getGlobalOrientation(), kIdentity);
  EXPECT_TRUE(printedInOrder({"\tImporting FBX Node: W\n\tType: eMESH\n\tNode W skipped: its name is too short\n"}))
      << printed;
}

TEST_F(LevelImport, PlacementsByTheirNameAfterTheMeshActors) {
  importFixture("levels/names.fbx");
  const std::vector<GeActor*> actors = levelActors();
  ASSERT_EQ(actors.size(), 4u + 7u);
  struct Case {
    const char* tag;
    bool blendable;
    bool dynamic;
    float mass;  // 0: not set (static, or no mass letter)
    bool noResponse;
    float alpha;
    float position[3];
  };
  const Case cases[] = {
      {"01", true, false, 0, false, 1.0f, {1, 2, 3}},                    // MLBSAtree01
      {"02", false, true, 0, true, 1.0f, {-5, 0, 0}},                   // MLxDkcrate02
      {"03", false, true, 0.038461536f, false, 1.0f, {-10, 0, 0}},      // MLxDAcrate03
      {"04", false, true, 46.192307f, false, 1.0f, {-15, 0, 0}},       // MLxDMcrate04
      {"05", false, true, 96.19231f, false, 1.0f, {-20, 0, 0}},        // MLxDZcrate05
      {"08", true, true, 0.038461536f, false, 0.25f, {-25, 0, 0}},      // MLBxAcrate08, its marker's alpha
      {"09", false, false, 0, false, 1.0f, {5, 5, 5}},                  // MLxSAtree09
  };
  for (size_t i = 0; i < 7; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.tag);
    GeActor& object = *actors[4 + i];
    EXPECT_EQ(object.tag, c.tag);
    EXPECT_EQ(dynamic_cast<GeBlendableMesh*>(&object) != nullptr, c.blendable);
    EXPECT_EQ(object.actor->isDynamic(), c.dynamic);
    EXPECT_EQ(object.actor->userData, &object);
    if (c.mass > 0) {
      EXPECT_EQ(object.actor->getMass(), c.mass);
    }
    EXPECT_EQ(object.actor->readActorFlag(NX_AF_DISABLE_RESPONSE), c.noResponse);
    EXPECT_EQ(object.actor->readBodyFlag(NX_BF_DISABLE_GRAVITY), c.noResponse);
    EXPECT_EQ(object.material.diffuse[3], c.alpha);
    expectVec(object.actor->getGlobalPosition(), c.position[0], c.position[1], c.position[2]);
  }
  expectRotation(actors[4]->actor->getGlobalOrientation(), kQuarterTurnZ);
  // The blendable tree took its prototype's actor over; the crate's
  // prototype is the second placement itself.
  EXPECT_EQ(modelCache->models.at("tree").second->actor, nullptr);
  EXPECT_EQ(modelCache->models.at("crate").second, actors[5]);
  EXPECT_EQ(modelCache->models.count("missing"), 0u);
  EXPECT_TRUE(printedInOrder({"\tImporting FBX Node: MLxSA07\n\tType: eNULL\n\tNode MLxSA07 skipped: its name is too short\n",
                              "\tImporting FBX Node: TB\n",
                              "Error returned: Unable to open file \"models/missing.FBX\"\n", kRule}))
      << printed;
}

// A dynamic placement whose mass letter is not a capital: no collision
// response and no gravity, so it hangs where it was put, above a floor.
TEST_F(LevelImport, DynamicPlacementWithoutResponseOrGravityStaysPut) {
  importFixture("levels/dynamic_tree.fbx");
  const std::vector<GeActor*> actors = levelActors();
  ASSERT_EQ(actors.size(), 2u);
  GeActor& tree = *actors[1];
  EXPECT_EQ(tree.tag, "01");
  EXPECT_EQ(dynamic_cast<GeBlendableMesh*>(&tree), nullptr);
  EXPECT_EQ(&tree, modelCache->models.at("tree").second) << "the first request returns the prototype";
  EXPECT_TRUE(tree.actor->isDynamic());
  EXPECT_TRUE(tree.actor->readActorFlag(NX_AF_DISABLE_RESPONSE));
  EXPECT_TRUE(tree.actor->readBodyFlag(NX_BF_DISABLE_GRAVITY));
  expectRotation(tree.actor->getGlobalOrientation(), kQuarterTurnZ);
  tree.actor->wakeUp();
  step(50);
  expectVec(tree.actor->getGlobalPosition(), 0, 0, 5);
}

// A static placement whose mass letter is not a capital lets an item fall
// through it, while one with a mass letter holds its item; it has no body to
// take a gravity flag, and none is asked of it, so no error line is printed.
TEST_F(LevelImport, StaticPlacementWithoutMassLetterHasNoResponseAndPrintsNoError) {
  importFixture("levels/static_placements.fbx");
  const std::vector<GeActor*> actors = levelActors();
  ASSERT_EQ(actors.size(), 4u);
  GeActor& throughItem = *actors[0];
  GeActor& heldItem = *actors[1];
  GeActor& ghost = *actors[2];
  GeActor& solid = *actors[3];
  ASSERT_EQ(ghost.tag, "01");
  ASSERT_EQ(solid.tag, "02");
  EXPECT_FALSE(ghost.actor->isDynamic());
  EXPECT_TRUE(ghost.actor->readActorFlag(NX_AF_DISABLE_RESPONSE));
  EXPECT_FALSE(solid.actor->readActorFlag(NX_AF_DISABLE_RESPONSE));
  EXPECT_EQ(printed.find("PhysX"), std::string::npos) << printed;
  EXPECT_TRUE(printedInOrder({"Mesh found: Crate\n", kRule})) << printed;

  throughItem.actor->wakeUp();
  heldItem.actor->wakeUp();
  step(100);
  // The crates' tops are at z = 8; the items' half height is 0.5.
  EXPECT_NEAR(heldItem.actor->getGlobalPosition().z, 8.5f, 0.05f) << "held by the crate with a mass letter";
  EXPECT_LT(throughItem.actor->getGlobalPosition().z, 0.0f) << "fell through the crate without one";
}

TEST_F(LevelImport, MassLetters) {
  EXPECT_EQ(placementMass('A'), 0.038461536f);
  EXPECT_EQ(placementMass('B'), 3.8846154f);
  EXPECT_EQ(placementMass('M'), 46.192307f);
  EXPECT_EQ(placementMass('Z'), 96.19231f);
}

// Markers that place nothing, kinds that are only printed and a node without
// attribute leave no trace but their lines; one light and one registered
// zone are all the rest of names.fbx makes.
TEST_F(LevelImport, MarkersAndOtherKindsMakeNothing) {
  importFixture("levels/names.fbx");
  EXPECT_EQ(levelActors().size(), 11u);
  EXPECT_EQ(lightList.size(), 1u) << "a start marker that is a light makes no light";
  ASSERT_EQ(triggerList.size(), 1u);
  EXPECT_EQ(triggerList.front()->tag, "10");
  EXPECT_TRUE(printedInOrder({"\tImporting FBX Node: MSstart\n\tType: eNULL\n\tImporting FBX Node: MXother\n\tType: eNULL\n"
                              "\tImporting FBX Node: Mk\n\tType: eMESH\n\tImporting FBX Node: Lamp\n\tType: eLIGHT\n"
                              "\tImporting FBX Node: MSlamp\n\tType: eLIGHT\n"
                              "\tImporting FBX Node: Cam\n\tType: unknown\n\tImporting FBX Node: Nul\n\tType: eNULL\n"
                              "\tImporting FBX Node: TBitemTarget10\n"}))
      << printed;
  EXPECT_EQ(printed.find("NoAttr"), std::string::npos);
  // Eleven objects with their actors, the light's sphere and the zone; the
  // prototype of the blendable tree has given its actor away.
  EXPECT_EQ(physXWrapper.scene->getNbActors(), 11u + 1u + 1u);
}

TEST_F(LevelImport, TypeLineOfEveryAttributeKind) {
  GeBranch& level = importFixture("levels/types.fbx");
  EXPECT_TRUE(level.empty());
  EXPECT_EQ(printed, kRule + "Importing FBX Level...\n"
                         "\tImporting FBX Node: Unknown\n\tType: eUNIDENTIFIED\n"
                         "\tImporting FBX Node: Empty\n\tType: eNULL\n"
                         "\tImporting FBX Node: Mark\n\tType: eMARKER\n"
                         "\tImporting FBX Node: Ref\n\tType: eOPTICAL_REFERENCE\n"
                         "\tImporting FBX Node: Optic\n\tType: eOPTICAL_MARKER\n"
                         "\tImporting FBX Node: Edge\n\tType: eBOUNDARY\n"
                         "\tImporting FBX Node: Bone\n\tType: unknown\n"
                         "\tImporting FBX Node: Cam\n\tType: unknown\n" +
                         kRule);
}

// The node lines during the walk, sub-mesh lines within them, the model
// file's lines during the placements, the closing rule last.
TEST_F(LevelImport, ConsoleLinesOfAGoodFileInOrder) {
  GeBranch& level = importFixture("levels/console.fbx");
  EXPECT_EQ(level.size(), 2u);
  EXPECT_EQ(printed, kRule + "Importing FBX Level...\n"
                         "\tImporting FBX Node: XBbox01\n\tType: eMESH\n"
                         "SubMesh found: MARXspin\n"
                         "\tImporting FBX Node: MLxSAcrate02\n\tType: eNULL\n"
                         "\tImporting FBX Node: Lamp\n\tType: eLIGHT\n"
                         "=====================\nImporting FBX Mesh...\nMesh found: Crate\n"
                         "SubMesh found: MARXhub\n=====================\n" +
                         kRule);
}

// A level that cannot be read gives the failure lines (with the version lines
// for a version the reader does not read) and an empty level; so does a file
// without nodes, silently.
TEST_F(LevelImport, ConsoleLinesOfFilesThatGiveAnEmptyLevel) {
  const std::string failed = "Call to KFbxImporter::Initialize() failed.\nError returned: ";
  struct Case {
    const char* fixture;  // null: no level file
    std::string printed;
  };
  const Case cases[] = {
      {nullptr, failed + "Unable to open file \"levels/level1.FBX\"\n\n" + kEmptyLevel},
      {"levels/version6.fbx", failed + "levels/level1.FBX: File version 6.1.0 is no longer supported\n\n"
                                       "FBX version number for this FBX SDK is 7.7.0\n"
                                       "FBX version number for file levels/level1.FBX is 6.1.0\n\n" +
                                  kEmptyLevel},
      {"levels/version8.fbx", failed + "levels/level1.FBX: File version 8.0.0 is not supported yet\n\n"
                                       "FBX version number for this FBX SDK is 7.7.0\n"
                                       "FBX version number for file levels/level1.FBX is 8.0.0\n\n" +
                                  kEmptyLevel},
      {"levels/empty.fbx", kEmptyLevel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture != nullptr ? c.fixture : "no file");
    std::filesystem::remove("levels/level1.FBX");
    GeBranch& level = c.fixture != nullptr ? importFixture(c.fixture) : importLevelFile(LEVEL_PATH);
    EXPECT_EQ(printed, c.printed);
    EXPECT_TRUE(level.empty());
  }
  EXPECT_TRUE(lightList.empty());
  EXPECT_TRUE(triggerList.empty());
  EXPECT_EQ(physXWrapper.scene->getNbActors(), 0u);
}

// A single-plane floor is a flat box, and it holds what falls on it.
TEST_F(LevelImport, FlatFloorHoldsADroppedItem) {
  importFixture("levels/names.fbx");
  GeActor& floor = *levelActors()[0];
  GeActor& item = *levelActors()[2];
  ASSERT_EQ(floor.tag, "or");
  ASSERT_EQ(item.tag, "07");
  item.actor->wakeUp();
  step(250);
  // The item's box spans z 1..7 in its own frame: resting on z = 0 puts it
  // at -1 (it rocks a little on the way, as on a thick floor), and there it
  // comes to rest.
  EXPECT_NEAR(item.actor->getGlobalPosition().z, -1.0f, 0.01f);
  EXPECT_TRUE(item.actor->isSleeping());
}

// A model name with a ".." part is refused, though a file is there to read;
// the next placement is still made.
TEST_F(LevelImport, ModelNamesThatLeaveModelsAreRefused) {
  install("models/box.fbx", "secret.FBX");
  importFixture("levels/escape.fbx");
  ASSERT_EQ(levelActors().size(), 1u);
  EXPECT_EQ(levelActors()[0]->tag, "02");
  EXPECT_TRUE(printedInOrder({"Model ../secret not loaded: the name leads outside models/\n",
                              "Mesh found: Crate\n", kRule}))
      << printed;
  EXPECT_EQ(printed.find("secret.FBX"), std::string::npos) << "the file was not opened";
  EXPECT_EQ(modelCache->models.count("../secret"), 0u);
}

// A level and a model exported by Blender (tests/import/make_blender_levels.py):
// its flat floor of one quad, an item with a spinning part, a zone, a
// placement, lights, and textures named by absolute paths.
TEST_F(LevelImport, BlenderLevelEndToEnd) {
  install("models/blender_crate.fbx", "models/crate.FBX");
  install("textures/wood.tga", "textures/wood.tga");
  importFixture("levels/blender_level.fbx");
  const std::vector<GeActor*> actors = levelActors();
  ASSERT_EQ(actors.size(), 3u);
  GeActor& floor = *actors[0];
  GeActor& item = *actors[1];
  GeActor& placed = *actors[2];
  EXPECT_EQ(floor.tag, "or");
  ASSERT_NE(floor.actor->getShapes()[1]->isBox(), nullptr);
  expectVec(floor.actor->getShapes()[1]->isBox()->getDimensions(), 10, 10, 0);
  EXPECT_NE(floor.texture, nullptr) << "its absolute texture name found textures/wood.tga";
  EXPECT_EQ(item.tag, "01");
  EXPECT_EQ(item.actor->getGroup(), 3);
  expectVec(item.actor->getGlobalPosition(), 0, 0, 3);
  ASSERT_EQ(item.subMeshes().size(), 1u);
  ASSERT_NE(item.subMeshes().front()->animator, nullptr);
  EXPECT_EQ(item.subMeshes().front()->animator->axisFlags, GeAnimator::AXIS_Z);
  EXPECT_EQ(placed.tag, "03");
  EXPECT_FALSE(placed.actor->isDynamic());
  expectVec(placed.actor->getGlobalPosition(), -5, 0, 1);
  EXPECT_NE(placed.texture, nullptr);

  ASSERT_EQ(triggerList.size(), 1u);
  EXPECT_EQ(triggerList.front()->tag, "02");
  expectVec(triggerList.front()->actor->getGlobalPosition(), 6, 0, 2);
  ASSERT_NE(triggerList.front()->actor->getShapes()[0]->isBox(), nullptr);
  expectVec(triggerList.front()->actor->getShapes()[0]->isBox()->getDimensions(), 2, 2, 2);
  ASSERT_EQ(lightList.size(), 1u) << "the sun makes nothing";
  EXPECT_FLOAT_EQ(lightList.front()->quadraticAttenuation, 0.01f) << "1 W is intensity 100";
  EXPECT_EQ(lightList.front()->position[2], 8.0f);

  // The item falls onto the single-quad floor and rests on it.
  item.actor->wakeUp();
  step(250);
  EXPECT_NEAR(item.actor->getGlobalPosition().z, 1.0f, 0.01f);
  EXPECT_TRUE(item.actor->isSleeping());
}

}  // namespace
}  // namespace importtest
