// The shipped level's meshes and the model files become physics actors the
// way the import makes them (createActorFromMesh, in a real OpenGL context
// and physics world, with the textures loaded from data/textures/): every
// one valid, every solid with thickness, every named texture loaded, the
// shapes each model is meant to have, and a tire light enough to jump.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/ge_actor.h"
#include "engine/texture.h"
#include "gl_test.h"
#include "import/actor_creation.h"
#include "import/fbx_sdk_objects.h"
#include "physics/physx_wrapper.h"
#include "shipped_data.h"

using leveltest::ShippedFile;

namespace {

int exitSeen = -1;
void recordExit(int code) { exitSeen = code; }

// What createActorFromMesh made, released at the end of the test.
struct Made {
  NxActorDesc* desc = nullptr;
  GeActor* object = nullptr;
  std::string printed;
  Made() = default;
  Made(const Made&) = delete;
  Made& operator=(const Made&) = delete;
  ~Made() {
    delete object;
    deleteActorDesc(desc);
  }
};

class ShippedActors : public GlTest {
 protected:
  // Textures are found under textures/ from the game's working directory, data/.
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(getcwd(startDir_, sizeof startDir_), nullptr);
    ASSERT_EQ(chdir(leveltest::dataPath("").c_str()), 0);
    converterOwner_ = KFbxSdkManager::CreateKFbxSdkManager();
    fbxGeometryConverter = converterOwner_->CreateKFbxGeometryConverter("");
    ASSERT_TRUE(physXWrapper.init());
    exitSeen = -1;
    invalidActorDescExit = recordExit;
  }
  void TearDown() override {
    made_.clear();  // the actors go before the world
    physXWrapper.release();
    physXWrapper.gravityDirection = NxVec3();
    invalidActorDescExit = std::exit;
    releaseTextures();
    fbxGeometryConverter = nullptr;
    if (converterOwner_ != nullptr) converterOwner_->Destroy();
    converterOwner_ = nullptr;
    if (startDir_[0] != '\0') {
      EXPECT_EQ(chdir(startDir_), 0);
    }
    GlTest::TearDown();
  }

  // createActorFromMesh on a node triangulated first, as the import does,
  // with what it printed.
  Made& make(KFbxNode* node, bool isStatic, const KFbxXMatrix& transform) {
    EXPECT_TRUE(fbxGeometryConverter->TriangulateInPlace(node));
    made_.emplace_back(std::make_unique<Made>());
    Made& m = *made_.back();
    testing::internal::CaptureStdout();
    auto [desc, object] = createActorFromMesh(node, isStatic, transform);
    std::fflush(stdout);
    m.printed = testing::internal::GetCapturedStdout();
    m.desc = desc;
    m.object = object;
    return m;
  }

  // The level walk converts a mesh with its node's global scaling alone and
  // then poses the actor.
  static KFbxXMatrix scalingOf(KFbxNode* node) {
    KFbxXMatrix s = node->GetGlobalFromDefaultTake();
    s.SetT(KFbxVector4(0, 0, 0));
    s.SetQ(KFbxQuaternion());
    return s;
  }

  // A compound (a target's pen): one box with thickness per child mesh. The
  // parts are read in level coordinates, so they lie inside the drawn mesh
  // only when it stands at the origin, as a compound in a level must.
  static void expectBoxPartsInsideTheDrawing(KFbxNode* node, NxActor& actor) {
    ASSERT_EQ(actor.getNbShapes(), 1u + node->GetChildCount());
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const KFbxVector4& p : leveltest::worldPoints(node))
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    for (NxU32 i = 1; i < actor.getNbShapes(); ++i) {
      NxShape& part = *actor.getShapes()[i];
      ASSERT_NE(part.isBox(), nullptr) << "part " << i;
      EXPECT_GE(thinnest(part), 0.05f) << "part " << i;
      const NxVec3 centre = actor.getGlobalPose() * part.getLocalPosition();
      for (int k = 0; k < 3; ++k) {
        EXPECT_GT(centre[k], lo[k]) << "part " << i << " axis " << k;
        EXPECT_LT(centre[k], hi[k]) << "part " << i << " axis " << k;
      }
    }
  }

  // A box shape's smallest half extent.
  static float thinnest(NxShape& shape) {
    const NxVec3 d = shape.isBox()->getDimensions();
    return std::min(d.x, std::min(d.y, d.z));
  }

  char startDir_[PATH_MAX] = "";
  KFbxSdkManager* converterOwner_ = nullptr;
  std::vector<std::unique_ptr<Made>> made_;
};

TEST_F(ShippedActors, EveryLevelMeshBecomesAValidActorWithThickness) {
  ShippedFile level(leveltest::levelPath());
  ASSERT_TRUE(level.ok()) << level.error();
  int actors = 0;
  for (KFbxNode* node : level.topLevel()) {
    const std::string name = node->GetName();
    const leveltest::Role role = leveltest::roleOf(node);
    if (role == leveltest::Role::Trigger) {
      // A zone becomes a box over its mesh, which needs an extent on every axis.
      KFbxMesh* mesh = node->GetMesh();
      double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
      for (int i = 0; i < mesh->GetControlPointsCount(); ++i)
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], mesh->GetControlPointAt(i)[k]);
          hi[k] = std::max(hi[k], mesh->GetControlPointAt(i)[k]);
        }
      for (int k = 0; k < 3; ++k) EXPECT_GT(hi[k] - lo[k], 0.5) << name;
      continue;
    }
    if (role != leveltest::Role::MeshActor) continue;
    SCOPED_TRACE(name);
    const bool item = name[0] == 'I';
    Made& m = make(node, !item, scalingOf(node));
    ASSERT_NE(m.object, nullptr);
    ++actors;
    EXPECT_EQ(m.printed, "") << "nothing to report: no texture failed, no description refused";
    EXPECT_EQ(exitSeen, -1);
    NxActor& actor = *m.object->actor;
    EXPECT_EQ(actor.isDynamic(), item);
    EXPECT_GT(actor.getShapes()[0]->isSphere()->getRadius(), 0.0f);
    if (name[1] == 'H') {
      expectBoxPartsInsideTheDrawing(node, actor);
    } else {
      ASSERT_EQ(actor.getNbShapes(), 2u);
      NxShape& solid = *actor.getShapes()[1];
      if (name[1] == 'B') {
        ASSERT_NE(solid.isBox(), nullptr);
        EXPECT_GE(thinnest(solid), 0.05f);
      } else if (name[1] == 'S') {
        EXPECT_NE(solid.isSphere(), nullptr);
      } else {
        EXPECT_EQ(name[1], 'C') << "a box, a sphere, a convex hull or a compound";
        EXPECT_NE(solid.isConvexMesh(), nullptr);
      }
    }
    if (item) {
      EXPECT_GT(actor.getMass(), 0.0f);
    }
    EXPECT_EQ(m.object->castsShadowWhenStatic, name[0] == 'S' ? 1 : 0);
    EXPECT_EQ(m.object->texture != nullptr, !leveltest::diffuseTextureFileName(*node->GetMesh()).empty());
  }
  EXPECT_EQ(actors, 34);
}

// Each model as the model cache imports it: the first top-level mesh with its
// global transform, static or dynamic as the level places it.
TEST_F(ShippedActors, EveryModelBecomesTheActorItIsMeantToBe) {
  enum Kind { SPHERE, BOX, CONVEX };
  struct Case {
    const char* model;
    bool isStatic;
    std::vector<Kind> shapes;  // in order, the culling sphere first
    const char* printed;       // the sub-meshes found
    int32_t spinAxis;          // of the first sub-mesh's animator, 0 for none
  };
  const Case cases[] = {
      {"tire", false, {SPHERE, CONVEX}, "", 0},
      {"crate", false, {SPHERE, BOX}, "", 0},
      {"pillar", true, {SPHERE, BOX}, "", 0},
      {"fan", true, {SPHERE, BOX}, "SubMesh found: MNRZrotor\n", GeAnimator::AXIS_Z},
      {"dumbbell", false, {SPHERE, SPHERE, SPHERE, BOX}, "SubMesh found: MSbell_l\nSubMesh found: MSbell_r\n", 0},
      {"beacon", false, {SPHERE, BOX}, "", 0},
  };
  ASSERT_EQ(std::size(cases), leveltest::shippedModels().size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ShippedFile file(leveltest::modelPath(c.model));
    ASSERT_TRUE(file.ok()) << file.error();
    KFbxNode* node = file.firstMesh();
    ASSERT_NE(node, nullptr);
    Made& m = make(node, c.isStatic, node->GetGlobalFromDefaultTake());
    ASSERT_NE(m.object, nullptr);
    EXPECT_EQ(m.printed, c.printed);
    NxActor& actor = *m.object->actor;
    ASSERT_EQ(actor.getNbShapes(), c.shapes.size());
    for (size_t i = 0; i < c.shapes.size(); ++i) {
      NxShape& shape = *actor.getShapes()[i];
      if (c.shapes[i] == BOX) {
        ASSERT_NE(shape.isBox(), nullptr) << "shape " << i;
        EXPECT_GE(thinnest(shape), 0.05f);
      } else {
        EXPECT_NE(c.shapes[i] == SPHERE ? static_cast<NxShape*>(shape.isSphere()) : shape.isConvexMesh(), nullptr)
            << "shape " << i;
      }
    }
    EXPECT_NE(m.object->texture, nullptr) << "every model is textured";
    if (c.spinAxis != 0) {
      ASSERT_FALSE(m.object->subMeshes().empty());
      ASSERT_NE(m.object->subMeshes().front()->animator, nullptr);
      EXPECT_EQ(m.object->subMeshes().front()->animator->axisFlags, c.spinAxis);
    }
  }
}

// The vehicle's mass is what its shapes weigh at density 1, the culling
// sphere included (the physics layer counts every shape that collides). The
// jump's impulse of 4 lifts the tire 0.5 to 2.5 units for masses of about
// 0.3 to 0.7 (1.4 units at 0.4, 0.7 at 0.6, measured on the floor of this
// level with the game's wheel); the tire sits well inside that.
TEST_F(ShippedActors, TheTireIsLightEnoughToJump) {
  ShippedFile file(leveltest::modelPath("tire"));
  ASSERT_TRUE(file.ok()) << file.error();
  KFbxNode* node = file.firstMesh();
  ASSERT_NE(node, nullptr);
  Made& m = make(node, false, node->GetGlobalFromDefaultTake());
  ASSERT_NE(m.object, nullptr);
  NxActor& actor = *m.object->actor;
  EXPECT_GT(actor.getMass(), 0.35f);
  EXPECT_LT(actor.getMass(), 0.65f);
  // The wheel's radius is the culling sphere's: the tread's farthest point.
  const float radius = actor.getShapes()[0]->isSphere()->getRadius();
  EXPECT_NEAR(radius, 0.4276f, 0.001f);
  EXPECT_NEAR(actor.getShapes()[0]->getLocalPosition().magnitude(), 0.0f, 1e-4f) << "centred on the axle";
}

}  // namespace
