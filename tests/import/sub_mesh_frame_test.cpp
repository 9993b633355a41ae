// Sub-meshes of level actors that stand away from the origin, drawn from
// above in a real OpenGL context: each where the level puts it, a spinning
// one about the axis of its parent's frame; and the parts of an actor whose
// geometric offset does not commute with their global transform, placed by
// the global transform first, then the offset.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "import_world.h"
#include "physics/physx_wrapper.h"
#include "pose_expectations.h"

namespace importtest {
namespace {

constexpr double kHalfWidth = 6.0;

class SubMeshFrames : public ImportWorld {
 protected:
  void SetUp() override {
    ImportWorld::SetUp();
    if (HasFatalFailure()) return;
    install("levels/submeshes.fbx", "levels/level1.FBX");
    importLevelFile("levels/level1.FBX");
    actors = levelActors();
    ASSERT_EQ(actors.size(), 2u);
  }
  void TearDown() override {
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    ImportWorld::TearDown();
  }

  // Draws the actor seen from straight above, centred on (cx, cy), lit by
  // white ambient light alone: every material shows its ambient colour.
  void drawFromAbove(GeActor& actor, double cx, double cy) {
    view = testgl::ViewFromAbove{kHalfWidth * HEIGHT / WIDTH, cx, cy, 100};
    lookFromAboveInWhiteAmbient(view);
    actor.render();
    frame = readColor();
  }

  // Where the pixels of one pure colour lie: their count and their centre in
  // the level's units.
  struct Patch {
    size_t pixels = 0;
    double x = 0, y = 0;
  };
  Patch patchOf(uint8_t r, uint8_t g, uint8_t b) const {
    Patch patch;
    for (int py = 0; py < HEIGHT; ++py)
      for (int px = 0; px < WIDTH; ++px) {
        const uint8_t* p = &frame[4 * (static_cast<size_t>(py) * WIDTH + px)];
        if (p[0] != r || p[1] != g || p[2] != b) continue;
        ++patch.pixels;
        patch.x += view.worldX(px);
        patch.y += view.worldY(py);
      }
    if (patch.pixels > 0) {
      patch.x /= patch.pixels;
      patch.y /= patch.pixels;
    }
    return patch;
  }
  size_t pixelsOfArea(double area) const {
    return static_cast<size_t>(area * view.pixelsPerUnit() * view.pixelsPerUnit());
  }
  // Whether the patch is centred within 0.02 units of (x, y) and, for an
  // area above 0, covers that many square units to within the share given.
  ::testing::AssertionResult patchAt(const Patch& patch, double x, double y, double area = 0,
                                     double share = 0) const {
    const double expectedPixels = static_cast<double>(pixelsOfArea(area));
    const bool centred = std::fabs(patch.x - x) <= 0.02 && std::fabs(patch.y - y) <= 0.02;
    const bool covers =
        area <= 0 || std::fabs(static_cast<double>(patch.pixels) - expectedPixels) <= share * expectedPixels;
    if (centred && covers) return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << patch.pixels << " pixels centred on (" << patch.x << ", " << patch.y << "), expected centred on ("
            << x << ", " << y << ")";
    if (area > 0) failure << " and " << expectedPixels << " pixels within " << share * expectedPixels;
    return failure;
  }

  std::vector<GeActor*> actors;
  std::vector<uint8_t> frame;
  testgl::ViewFromAbove view{kHalfWidth * HEIGHT / WIDTH};  // of the last drawFromAbove
};

// XBbase stands at (10, 0, 0), turned a quarter about Z: its red square
// child at (10, 2) in the level, its green bar along the parent's X axis,
// that is from (10, 0) to (10, 1.5) in the level.
TEST_F(SubMeshFrames, SubMeshesOfAMovedAndTurnedActorStandWhereTheLevelPutsThem) {
  GeActor& base = *actors[0];
  ASSERT_EQ(base.subMeshes().size(), 2u);
  expectVec(base.actor->getGlobalPosition(), 10, 0, 0);
  drawFromAbove(base, 10, 1);
  EXPECT_TRUE(patchAt(patchOf(255, 0, 0), 10, 2, 1.0, 0.05)) << "the red square";
  EXPECT_TRUE(patchAt(patchOf(0, 255, 0), 10, 0.75, 0.3, 0.1)) << "the green bar";
  EXPECT_GT(patchOf(255, 255, 255).pixels, pixelsOfArea(0.5)) << "the parent's own square";
}

// Nine steps of 10 degrees turn the bar a quarter about the parent's Z axis,
// which stands at (10, 0): from along the parent's X (the level's Y) to
// along the parent's Y (the level's -X).
TEST_F(SubMeshFrames, SpinningSubMeshTurnsAboutItsParentsAxis) {
  GeActor& base = *actors[0];
  for (int step = 0; step < 9; ++step) base.update();
  drawFromAbove(base, 10, 0);
  EXPECT_TRUE(patchAt(patchOf(0, 255, 0), 9.25, 0, 0.3, 0.1)) << "the green bar";
  EXPECT_TRUE(patchAt(patchOf(255, 0, 0), 10, 2)) << "the plate does not spin";
}

// XHjoint's children are turned a quarter about Z and moved to (0, -6, 0),
// with the geometric offset (3, 0, 0): the offset applied after the global
// transform puts them at (3, -6, 0); applied first it would turn with them
// to (0, -3, 0).
TEST_F(SubMeshFrames, GeometricOffsetAppliesAfterTheGlobalTransform) {
  GeActor& joint = *actors[0 + 1];
  ASSERT_EQ(joint.subMeshes().size(), 1u);
  drawFromAbove(joint, 0, -4);
  EXPECT_TRUE(patchAt(patchOf(255, 0, 0), 3, -6, 1.0, 0.05)) << "the red square";

  // The culling sphere, then one box per child: the sub-mesh's (flat) and XBgeo's.
  ASSERT_EQ(joint.actor->getNbShapes(), 3u);
  for (NxU32 i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    const NxBoxShape* box = joint.actor->getShapes()[i]->isBox();
    ASSERT_NE(box, nullptr);
    expectVec(box->getGlobalPosition(), 3, -6, 0);
    expectRotation(box->getGlobalOrientation(), kQuarterTurnZ);
  }
  expectVec(joint.actor->getShapes()[2]->isBox()->getDimensions(), 0.5f, 0.5f, 0.5f);
}

// The parts of a compound actor away from the origin and turned collide where
// the level puts them: a ray straight down onto each part's centre meets
// that part's top face, and the box stands turned with its child about the
// centre of its points.
class CompoundFrames : public ImportWorld {
 protected:
  void SetUp() override {
    ImportWorld::SetUp();
    if (HasFatalFailure()) return;
    install("levels/compound_frames.fbx", "levels/level1.FBX");
    importLevelFile("levels/level1.FBX");
    const std::vector<GeActor*> actors = levelActors();
    ASSERT_EQ(actors.size(), 1u);
    moved = actors[0];
  }

  // The shape a ray straight down from z = 10 at (x, y) meets first, and how far down.
  static NxShape* shapeBelow(float x, float y, float& distance) {
    NxRaycastHit hit;
    NxShape* shape = physXWrapper.scene->raycastClosestShape(NxRay(NxVec3(x, y, 10), NxVec3(0, 0, -1)),
                                                             NX_STATIC_SHAPES, hit, 1, 100, 0xffffffff, nullptr,
                                                             nullptr);
    distance = hit.distance;
    return shape;
  }

  GeActor* moved = nullptr;
};

TEST_F(CompoundFrames, PartsOfAMovedAndTurnedActorCollideWhereTheLevelPutsThem) {
  expectVec(moved->actor->getGlobalPosition(), -10, 4, 1);
  // The culling sphere, then XBoff's box and XCpart's convex mesh.
  ASSERT_EQ(moved->actor->getNbShapes(), 3u);
  NxShape* box = moved->actor->getShapes()[1];
  NxShape* hull = moved->actor->getShapes()[2];
  ASSERT_NE(box->isBox(), nullptr);
  ASSERT_NE(hull->isConvexMesh(), nullptr);

  expectVec(box->getGlobalPosition(), -11, 6, 1);
  const float halfTurnZ[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
  expectRotation(box->getGlobalOrientation(), halfTurnZ);
  expectVec(box->isBox()->getDimensions(), 0.5f, 0.5f, 0.5f);

  struct Probe {
    const char* part;
    float x, y;
    NxShape* expected;
  };
  const Probe probes[] = {{"XBoff", -11, 6, box}, {"XCpart", -13, 4, hull}};
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.part);
    float distance = 0;
    EXPECT_EQ(shapeBelow(probe.x, probe.y, distance), probe.expected);
    // Convex hulls keep a thin collision margin.
    EXPECT_NEAR(distance, 8.5f, 0.02f) << "the part's top face lies at z = 1.5";
  }
}

}  // namespace
}  // namespace importtest
