// Nodes flattened by a zero scaling factor or mirrored by a negative one:
// where the level walk poses them, where their collision boxes stand, how
// the models their markers place stand, and, drawn from above in a real
// OpenGL context, which side of a mirrored mesh is its front for face
// culling and for its shadow volume.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/light.h"
#include "import_world.h"
#include "pose_expectations.h"
#include "shadow_stencil.h"

namespace importtest {
namespace {

const float kQuarterTurnX[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};

NxVec3 apply(const NxMat34& pose, const NxVec3& p) { return pose.M * p + pose.t; }

// How far the box reaches from its centre along each axis of the level.
NxVec3 worldHalfExtents(const NxBoxShape& box) {
  const NxMat33 m = box.getGlobalOrientation();
  const NxVec3 d = box.getDimensions();
  NxVec3 reach;
  for (int axis = 0; axis < 3; ++axis)
    reach[axis] = std::fabs(m.M[axis][0]) * d.x + std::fabs(m.M[axis][1]) * d.y + std::fabs(m.M[axis][2]) * d.z;
  return reach;
}

const NxBoxShape& collisionBox(const GeActor& object) {
  const NxBoxShape* box = object.actor->getNbShapes() > 1 ? object.actor->getShapes()[1]->isBox() : nullptr;
  if (box == nullptr) throw std::runtime_error("no collision box");
  return *box;
}

// The corners of the drawn mesh in the level: its positions in the actor's pose.
void drawnExtent(const GeActor& object, NxVec3& lo, NxVec3& hi) {
  const MeshData& data = *object.geometry->data;
  const NxMat34 pose = object.actor->getGlobalPose();
  for (uint32_t c = 0; c < data.drawCount; ++c) {
    const NxVec3 p = apply(pose, NxVec3(static_cast<float>(data.positions[3 * c]),
                                        static_cast<float>(data.positions[3 * c + 1]),
                                        static_cast<float>(data.positions[3 * c + 2])));
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = c == 0 ? p[axis] : std::min(lo[axis], p[axis]);
      hi[axis] = c == 0 ? p[axis] : std::max(hi[axis], p[axis]);
    }
  }
}

// One level fixture imported as the game's first level.
class ImportedLevel : public ImportWorld {
 protected:
  std::vector<GeActor*> importFixture(const std::string& fixture) {
    install(fixture, "levels/level1.FBX");
    importLevelFile("levels/level1.FBX");
    return levelActors();
  }
};

// The level of flattened and mirrored nodes, and of the markers that place
// the crate model: the wall, the mirrored box, then the three markers.
class FlatAndMirrored : public ImportedLevel {
 protected:
  void SetUp() override {
    ImportedLevel::SetUp();
    if (HasFatalFailure()) return;
    install("models/box.fbx", "models/crate.FBX");
    actors = importFixture("levels/poses.fbx");
    ASSERT_EQ(actors.size(), 5u);
  }

  std::vector<GeActor*> actors;
};

// Turned a quarter about X and flattened along its own Z, the cube is a
// wall in the plane y = 5: posed by the turn, its box flat along the wall.
TEST_F(FlatAndMirrored, FlattenedNodeKeepsItsRotation) {
  const GeActor& wall = *actors[0];
  EXPECT_EQ(wall.tag, "ll");
  expectRotation(wall.actor->getGlobalOrientation(), kQuarterTurnX);
  expectVec(wall.actor->getGlobalPosition(), 0, 5, 1);
  const NxBoxShape& box = collisionBox(wall);
  expectVec(box.getDimensions(), 1, 1, 0);
  expectVec(box.getGlobalPosition(), 0, 5, 1);
  expectVec(worldHalfExtents(box), 1, 0, 1);
  NxVec3 lo, hi;
  drawnExtent(wall, lo, hi);
  expectVec(lo, -1, 5, 0);
  expectVec(hi, 1, 5, 2);
}

// A mirrored mesh is drawn and collides where the mirror puts it: the box
// from x = 0 to 2, mirrored along X and moved to (0, -5, 1), reaches from
// x = -2 to 0.
TEST_F(FlatAndMirrored, MirroredMeshStandsWhereTheMirrorPutsIt) {
  const GeActor& mirrored = *actors[1];
  EXPECT_EQ(mirrored.tag, "or");
  const NxBoxShape& box = collisionBox(mirrored);
  expectVec(box.getGlobalPosition(), -1, -5, 1);
  expectVec(worldHalfExtents(box), 1, 1, 1);
  NxVec3 lo, hi;
  drawnExtent(mirrored, lo, hi);
  expectVec(lo, -2, -6, 0);
  expectVec(hi, 0, -4, 2);
}

// The crate model (its box from (1, 1, 2) to (3, 5, 8) in its own frame,
// centre (2, 3, 5)) placed by mirrored and flattened markers: upright, turned
// as the marker is turned.
TEST_F(FlatAndMirrored, MirroredAndFlattenedMarkersPlaceTheirModelUpright) {
  struct Case {
    const char* tag;
    const float (*rotation)[3];
    NxVec3 position, boxCentre;
  };
  const Case cases[] = {
      {"01", kIdentity, NxVec3(3, 0, 0), NxVec3(5, 3, 5)},       // mirrored along X
      {"02", kQuarterTurnZ, NxVec3(6, 0, 0), NxVec3(3, 2, 5)},   // mirrored, turned about Z
      {"03", kQuarterTurnX, NxVec3(9, 0, 0), NxVec3(11, -5, 3)}, // flattened, turned about X
  };
  for (size_t i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.tag);
    const GeActor& placed = *actors[2 + i];
    EXPECT_EQ(placed.tag, c.tag);
    expectRotation(placed.actor->getGlobalOrientation(), c.rotation);
    expectVec(placed.actor->getGlobalPosition(), c.position.x, c.position.y, c.position.z);
    const NxVec3 centre = collisionBox(placed).getGlobalPosition();
    expectVec(centre, c.boxCentre.x, c.boxCentre.y, c.boxCentre.z, 1e-4f);
  }
}

// The facing level drawn from straight above: an orthographic view of
// x from -8 to 8 and y from -6 to 6, lit by white ambient light alone, so a
// drawn mesh of the default material is white and the rest black.
class MirroredFacing : public ImportedLevel {
 protected:
  static constexpr testgl::ViewFromAbove kView{6};

  void SetUp() override {
    ImportedLevel::SetUp();
    if (HasFatalFailure()) return;
    actors = importFixture("levels/facing.fbx");
    ASSERT_EQ(actors.size(), 4u);
    lookFromAboveInWhiteAmbient(kView);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  }
  void TearDown() override {
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    testgl::leaveShadowPass();
    ImportedLevel::TearDown();
  }
  static size_t pixelIndex(double x, double y) { return kView.pixelIndex(x, y); }
  static bool whiteAt(const std::vector<uint8_t>& rgba, double x, double y) {
    const size_t i = 4 * pixelIndex(x, y);
    return rgba[i] == 255 && rgba[i + 1] == 255 && rgba[i + 2] == 255;
  }
  static bool blackAt(const std::vector<uint8_t>& rgba, double x, double y) {
    const size_t i = 4 * pixelIndex(x, y);
    return rgba[i] == 0 && rgba[i + 1] == 0 && rgba[i + 2] == 0;
  }

  // The stencil the game's shadow pass leaves for one actor's volume, over a
  // floor at z = 0, with the light at (0.5, 0.7, 10) above the cubes.
  std::vector<uint8_t> shadowStencil(GeActor& caster) {
    if (light == nullptr) {
      light = new Light();  // the world deletes it with the case
      lightList.push_back(light);
      light->setPosition(0.5f, 0.7f, 10);
    }
    return testgl::stencilOverFloor(8, 6, [&] { caster.renderShadowVolume(light); });
  }

  std::vector<GeActor*> actors;
  Light* light = nullptr;
};

// Face culling keeps the side the author wound counter-clockwise, mirrored
// or not: both squares are seen from above.
TEST_F(MirroredFacing, MirroredMeshShowsTheSameFaceToFaceCulling) {
  actors[0]->render();
  actors[1]->render();
  const std::vector<uint8_t> rgba = readColor();
  EXPECT_TRUE(whiteAt(rgba, -3.2, 0.3)) << "the square as it was made";
  EXPECT_TRUE(whiteAt(rgba, 2.8, 0.3)) << "the mirrored square";
  EXPECT_TRUE(blackAt(rgba, 0, 0)) << "between them";
  // Turned over, the front faces away and culling drops it.
  glCullFace(GL_FRONT);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  actors[1]->render();
  EXPECT_TRUE(blackAt(readColor(), 2.8, 0.3));
}

// The mirrored cube's shadow volume marks the floor as the plain cube's
// does: the same stencil under it, nothing outside, and the light-facing
// triangles (its top) found facing the light.
TEST_F(MirroredFacing, MirroredMeshCastsTheSameShadowVolume) {
  GeActor& plain = *actors[2];
  GeActor& mirrored = *actors[3];
  ASSERT_EQ(plain.castsShadowWhenStatic, 1);
  ASSERT_EQ(mirrored.castsShadowWhenStatic, 1);
  const std::vector<uint8_t> expected = shadowStencil(plain);
  const std::vector<uint8_t> seen = shadowStencil(mirrored);

  const uint8_t under = expected[pixelIndex(0.2, -0.3)];
  EXPECT_NE(under, 0) << "the plain cube shadows the floor under it";
  EXPECT_EQ(seen[pixelIndex(0.2, -0.3)], under);
  EXPECT_EQ(seen[pixelIndex(0.9, 0.9)], expected[pixelIndex(0.9, 0.9)]);
  EXPECT_EQ(seen[pixelIndex(4, 4)], 0);
  size_t shadowed = 0, differing = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    shadowed += expected[i] != 0;
    differing += expected[i] != seen[i];
  }
  EXPECT_GT(shadowed, 5000u);
  EXPECT_LT(differing, shadowed / 100) << "only pixels along the shadow's edge may differ";

  // Either cube finds its two top triangles (z = 3 in the level) facing the
  // light, and no others.
  for (GeActor* cube : {&plain, &mirrored}) {
    const MeshData& data = *cube->geometry->data;
    const uint8_t* facing = cube->geometry->facing[light->glLight - GL_LIGHT0];
    ASSERT_NE(facing, nullptr);
    const NxMat34 pose = cube->actor->getGlobalPose();
    int facingLight = 0, topFacingLight = 0;
    for (uint32_t t = 0; t < data.drawCount / 3; ++t) {
      bool top = true;
      for (int k = 0; k < 3; ++k) {
        const double* p = data.positions + 9 * t + 3 * k;
        const NxVec3 corner = apply(pose, NxVec3(float(p[0]), float(p[1]), float(p[2])));
        top = top && corner.z > 2.5f;
      }
      facingLight += facing[t] == 0;
      topFacingLight += top && facing[t] == 0;
    }
    EXPECT_EQ(topFacingLight, 2);
    EXPECT_EQ(facingLight, 2);
  }
}

}  // namespace
}  // namespace importtest
