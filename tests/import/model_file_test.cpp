// What a model file gives: its first top-level mesh, whatever follows it, and
// that mesh in the file's own frame, so that a mesh away from the file's
// origin keeps its offset in the prototype and in every copy, drawn and
// collided alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "import_world.h"
#include "pose_expectations.h"
#include "physics/physx_wrapper.h"

namespace importtest {
namespace {

std::string banners(const std::string& inside) {
  return "=====================\nImporting FBX Mesh...\n" + inside + "=====================\n";
}

// The corners of the object's drawn geometry, in its own frame.
struct Bounds {
  NxVec3 low{1e30f, 1e30f, 1e30f};
  NxVec3 high{-1e30f, -1e30f, -1e30f};
  NxVec3 centre() const { return (low + high) * 0.5f; }
};

Bounds boundsOf(const GeActor& object) {
  Bounds b;
  const MeshData& data = *object.geometry->data;
  for (uint32_t i = 0; i < data.vertexCount; ++i) {
    const NxVec3 p(static_cast<float>(data.positions[3 * i]), static_cast<float>(data.positions[3 * i + 1]),
                   static_cast<float>(data.positions[3 * i + 2]));
    b.low = NxVec3(std::min(b.low.x, p.x), std::min(b.low.y, p.y), std::min(b.low.z, p.z));
    b.high = NxVec3(std::max(b.high.x, p.x), std::max(b.high.y, p.y), std::max(b.high.z, p.z));
  }
  return b;
}

using ModelFile = ImportWorld;

TEST_F(ModelFile, TheFirstTopLevelMeshIsTheModel) {
  install("models/two_meshes.fbx", "models/pair.FBX");
  const NxU32 actorsBefore = physXWrapper.scene->getNbActors();
  GeActor* model = getActor("pair", true);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(printed, banners("Mesh found: XBfirst\n"));
  EXPECT_EQ(physXWrapper.scene->getNbActors(), actorsBefore + 1) << "the second mesh makes no actor";
  const Bounds drawn = boundsOf(*model);
  expectVec(drawn.low, -1, -1, -1);
  expectVec(drawn.high, 1, 1, 1);
  ASSERT_EQ(model->actor->getNbShapes(), 2u);
  ASSERT_NE(model->actor->getShapes()[1]->isBox(), nullptr);
  expectVec(model->actor->getShapes()[1]->isBox()->getDimensions(), 1, 1, 1);
}

// The crate model's node stands 1 up in its file and its vertices span (1, 1,
// 1) to (3, 5, 7): in the model's frame the box spans (1, 1, 2) to (3, 5, 8).
// The prototype, a copy with an actor of its own and a transparent copy, each
// posed alike, draw and collide in the same place.
TEST_F(ModelFile, AMeshAwayFromTheFileOriginKeepsItsOffsetInEveryCopy) {
  install("models/box.fbx", "models/crate.FBX");
  GeActor* prototype = getActor("crate", false);
  GeActor* copy = getActor("crate", false);
  GeActor* clear = getBlendableMesh("crate", false);
  ASSERT_TRUE(prototype && copy && clear);
  ASSERT_NE(copy, prototype);

  NxMat34 pose;
  pose.M.rotZ(0.5f);
  pose.t = NxVec3(10, -4, 3);
  const NxVec3 centre = pose * NxVec3(2, 3, 5);
  for (GeActor* object : {prototype, copy, clear}) {
    SCOPED_TRACE(object == prototype ? "the prototype" : object == copy ? "a copy" : "a transparent copy");
    object->actor->setGlobalPose(pose);
    const Bounds drawn = boundsOf(*object);
    expectVec(drawn.low, 1, 1, 2);
    expectVec(drawn.high, 3, 5, 8);
    const NxVec3 drawnCentre = object->actor->getGlobalPose() * drawn.centre();
    expectVec(drawnCentre, centre.x, centre.y, centre.z, 1e-4f);

    ASSERT_EQ(object->actor->getNbShapes(), 2u);
    for (NxU32 s = 0; s < 2; ++s) {
      SCOPED_TRACE(s == 0 ? "the culling sphere" : "the collision box");
      const NxVec3 at = object->actor->getShapes()[s]->getGlobalPosition();
      expectVec(at, centre.x, centre.y, centre.z, 1e-4f);
    }
    ASSERT_NE(object->actor->getShapes()[1]->isBox(), nullptr);
    expectVec(object->actor->getShapes()[1]->isBox()->getDimensions(), 1, 2, 3);
  }
}

}  // namespace
}  // namespace importtest
