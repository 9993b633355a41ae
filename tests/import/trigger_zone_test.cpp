// Trigger zones in a real OpenGL context and physics world: the shape each
// name makes, the fall-back to a box, the keys that make nothing, the zones
// the level walk poses and lists, and an item pushed through a zone reaching
// the zone's callback.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "import/actor_creation.h"
#include "import/level_import.h"
#include "physics/physx_wrapper.h"
#include "import_file.h"
#include "import_world.h"
#include "pose_expectations.h"

namespace importtest {
namespace {


// The node's global scaling alone, as the level walk hands it over.
KFbxXMatrix globalScaling(KFbxNode* node) {
  KFbxXMatrix scaling = node->GetGlobalFromDefaultTake();
  scaling.SetR(KFbxVector4(0, 0, 0));
  scaling.SetT(KFbxVector4(0, 0, 0));
  return scaling;
}

class TriggerZones : public ImportWorld {
 protected:
  void SetUp() override {
    ImportWorld::SetUp();
    triggerCallbacks["itemTarget"] = recordTriggerCall;
  }
};

TEST_F(TriggerZones, ShapeLetterChoosesTheZonesShape) {
  ImportFile file(std::string(KUVO_TEST_DATA) + "/levels/triggers.fbx");
  ASSERT_TRUE(file.ok()) << file.error();
  enum Kind { BOX, SPHERE, MESH, CONVEX };
  struct Case {
    const char* name;
    Kind kind;
    float size[3];    // box half sizes; a sphere's radius in size[0]
    float centre[3];  // box or sphere centre in the zone's frame
  };
  const float r = static_cast<float>(std::sqrt(194.0));
  const Case cases[] = {
      {"TBitemTarget03", BOX, {5.5f, 5, 7.5f}, {-1.5f, 3, 1.5f}},
      {"TSitemTarget04", SPHERE, {r}, {-1.5f, 3, 1.5f}},
      {"TMitemTarget05", MESH, {}, {}},
      {"TCitemTarget06", CONVEX, {}, {}},
      {"TXitemTarget07", BOX, {5.5f, 5, 7.5f}, {-1.5f, 3, 1.5f}},
      // Cooking fails: the box over the same bounds.
      {"TMitemTarget08", BOX, {5.5f, 5, 7.5f}, {-1.5f, 3, 1.5f}},
      {"TCitemTarget09", BOX, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
      // The node's global scaling of 2 is in the zone's size, not its pose.
      {"TSitemTarget11", SPHERE, {2 * r}, {-3, 6, 3}},
      // A flat square is a flat box.
      {"TBitemTarget12", BOX, {10, 10, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KFbxNode* node = file.node(c.name);
    ASSERT_NE(file.triangulated(c.name), nullptr);
    testing::internal::CaptureStdout();
    TriggerRecord* record = createTrigger(node, globalScaling(node));
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(record, nullptr);
    triggerList.push_back(record);  // released with the case
    EXPECT_EQ(printed.find("Invalid ActorDesc!"), std::string::npos) << printed;

    EXPECT_EQ(record->tag, std::string(c.name).substr(12));
    EXPECT_EQ(record->callback, recordTriggerCall);
    NxActor& actor = *record->actor;
    EXPECT_EQ(actor.userData, record);
    EXPECT_EQ(actor.getGroup(), 6);
    EXPECT_FALSE(actor.isDynamic());
    expectVec(actor.getGlobalPosition(), 0, 0, 0);
    ASSERT_EQ(actor.getNbShapes(), 1u);
    NxShape& shape = *actor.getShapes()[0];
    EXPECT_EQ(shape.getGroup(), 5);
    EXPECT_TRUE(shape.getFlag(NX_TRIGGER_ON_ENTER));
    EXPECT_TRUE(shape.getFlag(NX_TRIGGER_ON_LEAVE));
    EXPECT_FALSE(shape.getFlag(NX_TRIGGER_ON_STAY));

    switch (c.kind) {
      case BOX:
        ASSERT_NE(shape.isBox(), nullptr);
        expectVec(shape.isBox()->getDimensions(), c.size[0], c.size[1], c.size[2]);
        expectVec(shape.getLocalPosition(), c.centre[0], c.centre[1], c.centre[2]);
        expectRotation(shape.getLocalOrientation(), kHalfTurnX);
        break;
      case SPHERE:
        ASSERT_NE(shape.isSphere(), nullptr);
        EXPECT_FLOAT_EQ(shape.isSphere()->getRadius(), c.size[0]);
        expectVec(shape.getLocalPosition(), c.centre[0], c.centre[1], c.centre[2]);
        expectRotation(shape.getLocalOrientation(), kIdentity);
        break;
      case MESH:
      case CONVEX: {
        const NxMeshGeometry* geometry = nullptr;
        if (c.kind == MESH && shape.isTriangleMesh() != nullptr)
          geometry = &shape.isTriangleMesh()->getTriangleMesh().geometry();
        if (c.kind == CONVEX && shape.isConvexMesh() != nullptr)
          geometry = &shape.isConvexMesh()->getConvexMesh().geometry();
        ASSERT_NE(geometry, nullptr);
        // The points are already in the zone's frame.
        expectVec(shape.getLocalPosition(), 0, 0, 0);
        NxVec3 lo = geometry->points.at(0), hi = lo;
        for (const NxVec3& p : geometry->points) {
          lo = NxVec3(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
          hi = NxVec3(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
        }
        expectVec(lo, -7, -2, -6);
        expectVec(hi, 4, 8, 9);
        break;
      }
    }
  }
}

// A key nobody registered, or no key at all, makes nothing. The key that
// names no callback is said, so that a target zone does not vanish in
// silence; a name too short for a key is the level walk's to report.
TEST_F(TriggerZones, UnregisteredKeysAndShortNamesMakeNoZone) {
  ImportFile file(std::string(KUVO_TEST_DATA) + "/levels/triggers.fbx");
  ASSERT_TRUE(file.ok()) << file.error();
  triggerCallbacks["unknownKe"] = recordTriggerCall;  // a key one character short
  struct Case {
    const char* name;
    const char* printed;
  };
  const Case cases[] = {
      {"TBunknownKey10", "\tTrigger zone TBunknownKey10 skipped: no callback named \"unknownKey\"\n"},
      {"TBx", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KFbxNode* node = file.node(c.name);
    ASSERT_NE(file.triangulated(c.name), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(createTrigger(node, globalScaling(node)), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  }
  EXPECT_EQ(physXWrapper.scene->getNbActors(), 0u) << "no zone actor was made";
}

// A target zone copied in Blender ("TBitemTarget05.001") or misspelt
// ("TBitemTraget06") names a callback nobody registered: the walk says so
// under the zone's own lines and goes on; the sound zone after them is made.
TEST_F(TriggerZones, LevelWalkNamesTheZonesWhoseCallbackIsNotRegistered) {
  install("levels/zone_names.fbx", "levels/level1.FBX");
  GeBranch& level = importLevelFile(LEVEL_PATH);
  EXPECT_EQ(printed,
            "======================\n"
            "Importing FBX Level...\n"
            "\tImporting FBX Node: TBitemTarget05.001\n\tType: eMESH\n"
            "\tTrigger zone TBitemTarget05.001 skipped: no callback named \"itemTarget05.0\"\n"
            "\tImporting FBX Node: TBitemTraget06\n\tType: eMESH\n"
            "\tTrigger zone TBitemTraget06 skipped: no callback named \"itemTraget\"\n"
            "\tImporting FBX Node: TBitemTarget07\n\tType: eMESH\n"
            "======================\n");
  ASSERT_EQ(triggerList.size(), 1u);
  EXPECT_EQ(triggerList.front()->tag, "07");
  expectVec(triggerList.front()->actor->getGlobalPosition(), 20, 0, 0);
  EXPECT_EQ(physXWrapper.scene->getNbActors(), 1u) << "no actor for the skipped zones";
  EXPECT_TRUE(level.empty());
}

// A zone the physics refuses (a sphere of radius 0) prints the line and one
// naming the node and its fault, and asks to end the game with code 1, as a
// refused mesh actor does; nothing is made.
TEST_F(TriggerZones, RefusedZoneAsksForExitCodeOne) {
  ImportFile file(std::string(KUVO_TEST_DATA) + "/levels/badzone.fbx");
  ASSERT_TRUE(file.ok()) << file.error();
  KFbxNode* node = file.node("TSitemTarget13");
  ASSERT_NE(file.triangulated("TSitemTarget13"), nullptr);
  static int exitCode;
  exitCode = -1;
  invalidActorDescExit = [](int code) { exitCode = code; };
  testing::internal::CaptureStdout();
  TriggerRecord* record = createTrigger(node, globalScaling(node));
  const std::string printed = testing::internal::GetCapturedStdout();
  invalidActorDescExit = std::exit;
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(printed, "Invalid ActorDesc!\n\tNode TSitemTarget13: its mesh has no size: every corner lies at its origin\n");
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(physXWrapper.scene->getNbActors(), 0u);
}

using TriggerZonesDeathTest = TriggerZones;

TEST_F(TriggerZonesDeathTest, RefusedZoneEndsTheProcessWithCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ImportFile file(std::string(KUVO_TEST_DATA) + "/levels/badzone.fbx");
  KFbxNode* node = file.node("TSitemTarget13");
  ASSERT_NE(file.triangulated("TSitemTarget13"), nullptr);
  EXPECT_EXIT(createTrigger(node, globalScaling(node)), testing::ExitedWithCode(1), "");
}

// The walk poses each zone at its node's global rotation and translation,
// lists the zones in node order and keeps them out of the level branch.
TEST_F(TriggerZones, LevelWalkPosesAndListsTheZones) {
  install("levels/triggers.fbx", "levels/level1.FBX");
  GeBranch& level = importLevelFile(LEVEL_PATH);
  std::vector<std::string> tags;
  for (TriggerRecord* record : triggerList) tags.push_back(record->tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"03", "04", "05", "06", "07", "08", "09", "11", "12"}));
  ASSERT_FALSE(triggerList.empty());
  const NxMat34 pose = triggerList.front()->actor->getGlobalPose();
  expectVec(pose.t, 10, 20, 30);
  expectRotation(pose.M, kQuarterTurnZ, 1e-6f);
  expectVec(triggerList.back()->actor->getGlobalPosition(), 900, 0, 0);
  // Scaling is in the zone's size, not in its pose.
  TriggerRecord* scaled = *std::next(triggerList.begin(), 7);
  expectRotation(scaled->actor->getGlobalOrientation(), kIdentity);

  ASSERT_EQ(level.size(), 1u) << "only the item";
  EXPECT_EQ(levelActors()[0]->tag, "01");
  EXPECT_NE(printed.find("\tImporting FBX Node: TBx\n\tType: eMESH\n\tNode TBx skipped: its name is too short\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("\tImporting FBX Node: TBunknownKey10\n\tType: eMESH\n"
                         "\tTrigger zone TBunknownKey10 skipped: no callback named \"unknownKey\"\n"
                         "\tImporting FBX Node: TSitemTarget11"),
            std::string::npos)
      << printed;
  // Zones are cooked ahead, side by side; what a cooking reports still comes
  // with its node.
  EXPECT_NE(printed.find("\tImporting FBX Node: TMitemTarget08\n\tType: eMESH\n"
                         "PhysX OutputStream: cooking: point 8 is not finite\n"
                         "\tImporting FBX Node: TCitemTarget09\n\tType: eMESH\n"
                         "PhysX OutputStream: cooking: invalid convex mesh description\n"
                         "\tImporting FBX Node: TBunknownKey10\n"),
            std::string::npos)
      << printed;
}

// An item pushed through the first zone: the zone's callback hears it come
// in and go out, with the item's actor and the zone's record.
TEST_F(TriggerZones, ItemPushedThroughAZoneReachesTheCallbackWithEnterThenLeave) {
  install("levels/triggers.fbx", "levels/level1.FBX");
  importLevelFile(LEVEL_PATH);
  ASSERT_EQ(levelActors().size(), 1u);
  NxActor& item = *levelActors()[0]->actor;
  item.wakeUp();
  item.raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
  step(1);
  EXPECT_TRUE(triggerCalls.empty()) << "the item starts outside every zone";
  for (int i = 0; i < 100; ++i) {
    item.setLinearVelocity(NxVec3(20, 0, 0));
    step(1);
  }
  EXPECT_GT(item.getGlobalPosition().x, 12.0f) << "the item went all the way through";
  ASSERT_EQ(triggerCalls.size(), 2u);
  EXPECT_EQ(triggerCalls[0].status, NX_TRIGGER_ON_ENTER);
  EXPECT_EQ(triggerCalls[1].status, NX_TRIGGER_ON_LEAVE);
  for (const TriggerCall& call : triggerCalls) {
    EXPECT_EQ(call.other, &item);
    EXPECT_EQ(call.record, triggerList.front());
  }
}

}  // namespace
}  // namespace importtest
