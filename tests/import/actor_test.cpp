// Actors made from FBX mesh nodes, in a real OpenGL context (the test
// program's one window; Xvfb and Mesa under ./test) and a real physics
// world: actor groups and the shadow flag by the first letter of the name,
// the culling sphere and the collision shape by the second, static and
// dynamic actors, opaque and transparent objects, sub-meshes, compound
// shapes, cooked shapes, and a rejected description.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/ge_actor.h"
#include "gl_test.h"
#include "import/actor_creation.h"
#include "import/cooked_shapes.h"
#include "import_file.h"
#include "pose_expectations.h"
#include "physics/physx_wrapper.h"

using importtest::fixture;
using importtest::ImportFile;
using importtest::expectVec;
using importtest::expectRotation;
using importtest::kIdentity;
using importtest::kHalfTurnX;
using importtest::kQuarterTurnZ;

namespace {

constexpr float kTol = 1e-5f;

// The actor and its description, released when the test ends: the object
// releases its physics actor, the description its shapes and body.
struct Made {
    NxActorDesc* desc = nullptr;
    GeActor* object = nullptr;
    std::string printed;
    Made() = default;
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;
    Made(Made&& o) noexcept : desc(o.desc), object(o.object), printed(std::move(o.printed)) {
        o.desc = nullptr;
        o.object = nullptr;
    }
    ~Made() {
        delete object;
        deleteActorDesc(desc);
    }
    NxActor& actor() const { return *object->actor; }
    NxShape& shape(NxU32 i) const { return *actor().getShapes()[i]; }
};

KFbxXMatrix scaling(double s) { return KFbxXMatrix(KFbxVector4(0, 0, 0), KFbxVector4(0, 0, 0), KFbxVector4(s, s, s)); }

// The componentwise minimum and maximum of a point set.
void extent(const std::vector<NxVec3>& points, NxVec3& lo, NxVec3& hi) {
    lo = hi = points.at(0);
    for (const NxVec3& p : points) {
        lo = NxVec3(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi = NxVec3(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
}


int exitCodeSeen = -1;
void recordExit(int code) { exitCodeSeen = code; }

class ActorTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(physXWrapper.init());
    file_ = std::make_unique<ImportFile>(fixture("actors.fbx"));
    ASSERT_TRUE(file_->ok()) << file_->error();
  }
  void TearDown() override {
    made_.clear();  // the actors go before the world
    file_.reset();
    physXWrapper.release();
    physXWrapper.gravityDirection = NxVec3();
    GlTest::TearDown();
  }

  // createActorFromMesh on a top-level node, triangulated first as the
  // callers do, with what it printed.
  Made& make(const std::string& name, bool isStatic = true, KFbxXMatrix transform = KFbxXMatrix()) {
    KFbxNode* node = file_->node(name);
    EXPECT_NE(file_->triangulated(name), nullptr);
    testing::internal::CaptureStdout();
    auto [desc, object] = createActorFromMesh(node, isStatic, transform);
    std::fflush(stdout);
    Made m;
    m.printed = testing::internal::GetCapturedStdout();
    m.desc = desc;
    m.object = object;
    made_.push_back(std::move(m));
    return made_.back();
  }

  static void step(int count) {
    for (int i = 0; i < count; ++i) {
      physXWrapper.scene->simulate(0.02f);
      physXWrapper.scene->flushStream();
      physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    }
  }

  std::unique_ptr<ImportFile> file_;
  std::list<Made> made_;  // stable references
};


TEST_F(ActorTest, FirstLetterChoosesActorGroupAndStaticShadow) {
  struct Case {
    const char* name;
    bool isStatic;
    NxActorGroup group;
    uint8_t castsShadow;
  };
  const Case cases[] = {
      {"WBox01", true, 2, 0}, {"SBshadow", true, 2, 1}, {"IBitem", false, 3, 0},
      {"XBplain", true, 0, 0}, {"W", true, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Made& m = make(c.name, c.isStatic);
    ASSERT_NE(m.object, nullptr);
    EXPECT_EQ(m.desc->group, c.group);
    EXPECT_EQ(m.actor().getGroup(), c.group);
    EXPECT_EQ(m.object->castsShadowWhenStatic, c.castsShadow);
    EXPECT_EQ(m.actor().userData, m.object);
    EXPECT_EQ(m.desc->density, 1.0f);
    EXPECT_EQ(m.printed, "");
  }
}

// The box of a level surface: the culling sphere over the farthest corner
// from the mesh origin, then a box over the bounds turned half about X.
TEST_F(ActorTest, BoundingSphereFirstThenBoxOverTheBounds) {
  Made& m = make("WBox01");
  ASSERT_EQ(m.desc->shapes.size(), 2u);
  EXPECT_EQ(m.desc->body, nullptr);
  EXPECT_FALSE(m.actor().isDynamic());
  ASSERT_EQ(m.actor().getNbShapes(), 2u);

  NxShape& sphere = m.shape(0);
  ASSERT_NE(sphere.isSphere(), nullptr);
  EXPECT_EQ(sphere.isSphere()->getRadius(), static_cast<float>(std::sqrt(83.0)));
  EXPECT_EQ(sphere.getGroup(), 1);
  EXPECT_TRUE(sphere.getFlag(NX_SF_DISABLE_RESPONSE));
  EXPECT_FALSE(sphere.getFlag(NX_SF_VISUALIZATION));
  expectVec(sphere.getLocalPosition(), 2, 3, 4);
  expectRotation(sphere.getLocalOrientation(), kIdentity);
  EXPECT_EQ(m.desc->shapes[0]->mass, 0.0f);

  NxShape& box = m.shape(1);
  ASSERT_NE(box.isBox(), nullptr);
  expectVec(box.isBox()->getDimensions(), 1, 2, 3);
  expectVec(box.getLocalPosition(), 2, 3, 4);
  expectRotation(box.getLocalOrientation(), kHalfTurnX);
  EXPECT_EQ(box.getGroup(), 0);
  EXPECT_FALSE(box.getFlag(NX_SF_DISABLE_RESPONSE));
  EXPECT_TRUE(box.getFlag(NX_SF_VISUALIZATION));
}

TEST_F(ActorTest, SecondLetterSGivesACollidingCopyOfTheBoundingSphere) {
  Made& m = make("XSball");
  ASSERT_EQ(m.actor().getNbShapes(), 2u);
  NxSphereShape* first = m.shape(0).isSphere();
  NxSphereShape* second = m.shape(1).isSphere();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->getRadius(), first->getRadius());
  expectVec(second->getLocalPosition(), 2, 3, 4);
  EXPECT_EQ(first->getGroup(), 1);
  EXPECT_EQ(second->getGroup(), 0);
  EXPECT_TRUE(first->getFlag(NX_SF_DISABLE_RESPONSE));
  EXPECT_FALSE(second->getFlag(NX_SF_DISABLE_RESPONSE));
  EXPECT_TRUE(second->getFlag(NX_SF_VISUALIZATION));
}

TEST_F(ActorTest, SecondLetterNLeavesOnlyTheBoundingSphereWithoutResponse) {
  Made& m = make("XNghost");
  ASSERT_EQ(m.actor().getNbShapes(), 1u);
  EXPECT_NE(m.shape(0).isSphere(), nullptr);
  EXPECT_TRUE(m.actor().readActorFlag(NX_AF_DISABLE_RESPONSE));
  EXPECT_NE(m.desc->flags & NX_AF_DISABLE_RESPONSE, 0u);
}

// Cooked shapes are built from the control points in the same transform as
// the drawn mesh.
TEST_F(ActorTest, SecondLettersMAndCCookTheMeshInTheDrawnTransform) {
  for (const char* name : {"XMmesh", "XCconvex"}) {
    SCOPED_TRACE(name);
    Made& m = make(name, true, scaling(2));
    ASSERT_EQ(m.actor().getNbShapes(), 2u);
    NxShape& shape = m.shape(1);
    EXPECT_EQ(shape.getGroup(), 0);
    expectVec(shape.getLocalPosition(), 0, 0, 0);
    const NxMeshGeometry& geometry = name[1] == 'M'
        ? (shape.isTriangleMesh() != nullptr ? shape.isTriangleMesh()->getTriangleMesh().geometry() : NxMeshGeometry())
        : (shape.isConvexMesh() != nullptr ? shape.isConvexMesh()->getConvexMesh().geometry() : NxMeshGeometry());
    ASSERT_FALSE(geometry.points.empty());
    NxVec3 lo, hi;
    extent(geometry.points, lo, hi);
    expectVec(lo, 2, 2, 2);
    expectVec(hi, 6, 10, 14);
    if (name[1] == 'M') {
      EXPECT_EQ(geometry.points.size(), 8u);
      EXPECT_EQ(geometry.triangleCount(), 12u);
    }
    // The bounds follow the same transform.
    EXPECT_FLOAT_EQ(m.shape(0).isSphere()->getRadius(), static_cast<float>(2 * std::sqrt(83.0)));
  }
}

// One tilted triangle has no convex hull: the actor falls back to the box,
// and this code prints nothing of its own.
TEST_F(ActorTest, FailedConvexCookingFallsBackToTheBox) {
  Made& m = make("XCflat");
  ASSERT_EQ(m.actor().getNbShapes(), 2u);
  ASSERT_NE(m.shape(1).isBox(), nullptr);
  expectVec(m.shape(1).isBox()->getDimensions(), 0.5f, 0.5f, 0.5f);
  expectVec(m.shape(1).getLocalPosition(), 0.5f, 0.5f, 0.5f);
  EXPECT_EQ(m.shape(1).getGroup(), 0);
  EXPECT_EQ(m.printed.find("Invalid ActorDesc!"), std::string::npos);
  EXPECT_EQ(m.printed.find("SubMesh"), std::string::npos);
}

// A triangle mesh whose cooking fails (a control point no polygon uses is
// not a number) falls back to the box over the drawn mesh's bounds.
TEST_F(ActorTest, FailedTriangleMeshCookingFallsBackToTheBox) {
  Made& m = make("XMstray");
  ASSERT_NE(m.object, nullptr);
  ASSERT_EQ(m.actor().getNbShapes(), 2u);
  ASSERT_NE(m.shape(1).isBox(), nullptr);
  expectVec(m.shape(1).isBox()->getDimensions(), 1, 2, 3);
  expectVec(m.shape(1).getLocalPosition(), 2, 3, 4);
  expectRotation(m.shape(1).getLocalOrientation(), kHalfTurnX);
  EXPECT_EQ(m.printed.find("Invalid ActorDesc!"), std::string::npos);
}

// The geometric offset applies first, the caller's transform after it.
TEST_F(ActorTest, CallerTransformAppliesAfterTheGeometricOffset) {
  Made& m = make("XBoffset", true, scaling(2));
  ASSERT_NE(m.shape(1).isBox(), nullptr);
  expectVec(m.shape(1).isBox()->getDimensions(), 2, 4, 6);
  expectVec(m.shape(1).getLocalPosition(), 6, 6, 8);
  EXPECT_FLOAT_EQ(m.shape(0).isSphere()->getRadius(), static_cast<float>(std::sqrt(8.0 * 8 + 10 * 10 + 14 * 14)));
}

TEST_F(ActorTest, DiffuseAlphaChoosesOpaqueOrTransparentObject) {
  Made& glass = make("XBglass");
  ASSERT_NE(glass.object, nullptr);
  EXPECT_NE(dynamic_cast<GeBlendableMesh*>(glass.object), nullptr);
  EXPECT_EQ(glass.object->culled, 0);
  EXPECT_FLOAT_EQ(glass.object->material.diffuse[3], 0.999f);
  EXPECT_FLOAT_EQ(glass.object->material.diffuse[2], 0.6f);

  for (const char* name : {"XBopaque", "XBplain"}) {
    SCOPED_TRACE(name);
    Made& m = make(name);
    ASSERT_NE(m.object, nullptr);
    EXPECT_EQ(dynamic_cast<GeBlendableMesh*>(m.object), nullptr);
    EXPECT_EQ(m.object->material.diffuse[3], 1.0f);
    EXPECT_EQ(m.object->culled, 1);
  }
}

TEST_F(ActorTest, DynamicActorHasADampedBodyAndStartsAsleepAndDrawn) {
  Made& m = make("IBitem", false);
  ASSERT_NE(m.desc->body, nullptr);
  EXPECT_EQ(m.desc->body->linearDamping, 2.0f);
  EXPECT_EQ(m.desc->body->angularDamping, NxBodyDesc().angularDamping);
  EXPECT_TRUE(m.actor().isDynamic());
  EXPECT_EQ(m.actor().getLinearDamping(), 2.0f);
  EXPECT_TRUE(m.actor().isSleeping());
  EXPECT_EQ(m.object->culled, 0);
  expectVec(m.actor().getGlobalPosition(), 0, 0, 0);
}

// In the real world: a woken item dropped onto a static surface comes to rest
// on the two boxes, not on the culling spheres (radius about 9), which only
// meet the view frustum.
TEST_F(ActorTest, DroppedItemRestsOnTheCollisionShapesNotTheCullingSpheres) {
  Made& floor = make("XBplain");
  Made& item = make("IBitem", false);
  ASSERT_NE(floor.object, nullptr);
  ASSERT_NE(item.object, nullptr);
  item.actor().setGlobalPosition(NxVec3(0, 0, 10));
  item.actor().wakeUp();
  step(150);
  // The item's box spans z 1..7 in its frame; resting on the floor's top at
  // z = 7 puts the actor at z = 6.
  EXPECT_NEAR(item.actor().getGlobalPosition().z, 6.0f, 0.1f);
}

TEST_F(ActorTest, ChildMeshesWithFirstLetterMBecomeSubMeshes) {
  Made& m = make("XBparent");
  ASSERT_NE(m.object, nullptr);
  EXPECT_EQ(m.printed, "SubMesh found: MARX\nSubMesh found: MARQ\nSubMesh found: MARY\nSubMesh found: Ma\n");
  std::vector<GeMesh*> subs(m.object->subMeshes().begin(), m.object->subMeshes().end());
  ASSERT_EQ(subs.size(), 4u);

  struct Expect {
    int axis;      // 0: no animator
    double firstX; // x of the first corner, in the scene's frame
  };
  const Expect expected[] = {{1, 0}, {0, 0}, {2, 10}, {0, 0}};
  for (size_t i = 0; i < subs.size(); ++i) {
    SCOPED_TRACE(i);
    if (expected[i].axis == 0) {
      EXPECT_EQ(subs[i]->animator, nullptr);
    } else {
      ASSERT_NE(subs[i]->animator, nullptr);
      EXPECT_EQ(subs[i]->animator->axisFlags, expected[i].axis);
    }
    EXPECT_TRUE(subs[i]->subMeshes().empty());  // grandchildren are not visited
    expectRotation(subs[i]->localPose.M, kIdentity);
  }
  EXPECT_FLOAT_EQ(subs[1]->material.diffuse[0], 1.0f);
  EXPECT_FLOAT_EQ(subs[1]->material.diffuse[1], 0.0f);
  // MARY's positions carry its global translation.
  EXPECT_EQ(subs[2]->geometry->data->positions[0], 10.0);
  EXPECT_EQ(subs[0]->geometry->data->positions[0], 0.0);
  // The parent's own collision is untouched by its children.
  EXPECT_EQ(m.actor().getNbShapes(), 2u);
}

TEST_F(ActorTest, FourthLetterZSpinsTheSubMeshAboutZ) {
  Made& m = make("XBzspin");
  ASSERT_NE(m.object, nullptr);
  ASSERT_EQ(m.object->subMeshes().size(), 1u);
  GeMesh* spinner = m.object->subMeshes().front();
  ASSERT_NE(spinner->animator, nullptr);
  EXPECT_EQ(spinner->animator->axisFlags, GeAnimator::AXIS_Z);
  // One step turns the local pose 10 degrees about Z: X goes towards Y, Z stays.
  spinner->update();
  const float c = std::cos(10.0f * 3.14159265f / 180.0f), s = std::sin(10.0f * 3.14159265f / 180.0f);
  const float turned[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
  expectRotation(spinner->localPose.M, turned, 1e-5f);
}

// Boxes and spheres of a compound stand where the child's points are drawn:
// at the child's translation plus its point centre, scaled and turned with
// the child.
TEST_F(ActorTest, TurnedCompoundBoxAndSphereStandAboutTheirTurnedCentre) {
  Made& m = make("XHturned");
  ASSERT_NE(m.object, nullptr);
  ASSERT_EQ(m.actor().getNbShapes(), 3u);
  NxBoxShape* box = m.shape(1).isBox();
  NxSphereShape* sphere = m.shape(2).isSphere();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(sphere, nullptr);
  expectVec(box->getDimensions(), 1, 2, 1);
  // Points (-1, -1, -1) to (1, 3, 1): centre (0, 1, 0), turned to (-1, 0, 0).
  expectVec(box->getLocalPosition(), 4, 0, 0);
  expectRotation(box->getLocalOrientation(), kQuarterTurnZ);
  expectVec(sphere->getLocalPosition(), 4, 0, 0);
  expectRotation(sphere->getLocalOrientation(), kQuarterTurnZ);
  EXPECT_FLOAT_EQ(sphere->getRadius(), static_cast<float>(std::sqrt(11.0)));
}

TEST_F(ActorTest, SecondLetterHMakesOneShapePerChildMesh) {
  Made& m = make("XHcomp");
  ASSERT_NE(m.object, nullptr);
  // Children: ZNskip (none), MSball, QNull (no mesh), QBbox, QMtri, QCconv, Q.
  ASSERT_EQ(m.actor().getNbShapes(), 6u);
  ASSERT_EQ(m.desc->shapes.size(), 6u);
  EXPECT_NE(m.shape(0).isSphere(), nullptr);
  EXPECT_EQ(m.shape(0).getGroup(), 1);
  for (NxU32 i = 1; i < 6; ++i) {
    EXPECT_EQ(m.shape(i).getGroup(), 0) << i;
    EXPECT_FALSE(m.shape(i).getFlag(NX_SF_DISABLE_RESPONSE)) << i;
    EXPECT_TRUE(m.shape(i).getFlag(NX_SF_VISUALIZATION)) << i;
  }

  // MSball: the unscaled point radius at its translation; also a sub-mesh.
  NxSphereShape* ball = m.shape(1).isSphere();
  ASSERT_NE(ball, nullptr);
  EXPECT_FLOAT_EQ(ball->getRadius(), static_cast<float>(std::sqrt(3.0)));
  expectVec(ball->getLocalPosition(), 0, 0, 10);
  EXPECT_EQ(m.printed, "SubMesh found: MSball\n");
  EXPECT_EQ(m.object->subMeshes().size(), 1u);

  // QBbox: points (-1, -1, -1) to (1, 3, 1), scaled by 2 and moved by (5, 0, 0).
  NxBoxShape* box = m.shape(2).isBox();
  ASSERT_NE(box, nullptr);
  expectVec(box->getDimensions(), 2, 4, 2);
  expectVec(box->getLocalPosition(), 5, 2, 0);
  expectRotation(box->getLocalOrientation(), kIdentity);

  // QMtri: the scaling in the points, the translation in the pose.
  NxTriangleMeshShape* tri = m.shape(3).isTriangleMesh();
  ASSERT_NE(tri, nullptr);
  expectVec(tri->getLocalPosition(), 0, -4, 0);
  const NxMeshGeometry& triGeometry = tri->getTriangleMesh().geometry();
  ASSERT_EQ(triGeometry.points.size(), 8u);
  expectVec(tri->getLocalPose() * triGeometry.points[0], 0, -4, 0);
  expectVec(tri->getLocalPose() * triGeometry.points[6], 1, -2, 3);

  // QCconv: points (0, 0, 0) to (1, 2, 3) turned a quarter about Z, then
  // moved by (0, -4, 0): the turn and the move go to the pose, and the shape
  // covers (-2, -4, 0) to (0, -3, 3) in the actor's frame, as drawn.
  NxConvexShape* convex = m.shape(4).isConvexMesh();
  ASSERT_NE(convex, nullptr);
  expectVec(convex->getLocalPosition(), 0, -4, 0);
  expectRotation(convex->getLocalOrientation(), kQuarterTurnZ);
  std::vector<NxVec3> placed;
  for (const NxVec3& p : convex->getConvexMesh().geometry().points) placed.push_back(convex->getLocalPose() * p);
  NxVec3 lo, hi;
  extent(placed, lo, hi);
  expectVec(lo, -2, -4, 0);
  expectVec(hi, 0, -3, 3);

  // Q: a name without a second letter gives a box.
  ASSERT_NE(m.shape(5).isBox(), nullptr);
  expectVec(m.shape(5).isBox()->getDimensions(), 0.5f, 0.5f, 0.5f);
  expectVec(m.shape(5).getLocalPosition(), 0.5f, 0.5f, 0.5f);
}

TEST_F(ActorTest, CookedShapeDescriptionsFromAMesh) {
  KFbxMesh* mesh = file_->triangulated("XMmesh");
  ASSERT_NE(mesh, nullptr);
  const KFbxXMatrix moved(KFbxVector4(1, 2, 3), KFbxVector4(0, 0, 0), KFbxVector4(1, 1, 1));
  NxTriangleMeshShapeDesc* tri = createTriangleMeshShapeDesc(mesh, moved);
  ASSERT_NE(tri, nullptr);
  ASSERT_NE(tri->meshData, nullptr);
  expectVec(tri->meshData->geometry().points[0], 2, 3, 4);
  EXPECT_EQ(tri->meshData->geometry().indices.size(), 36u);
  NxConvexShapeDesc* convex = createConvexShapeDesc(moved, mesh);
  ASSERT_NE(convex, nullptr);
  ASSERT_NE(convex->meshData, nullptr);
  EXPECT_NEAR(convex->meshData->volume(), 2.0f * 4 * 6, 1e-3f);
  physXWrapper.sdk->releaseTriangleMesh(*tri->meshData);
  physXWrapper.sdk->releaseConvexMesh(*convex->meshData);
  delete tri;
  delete convex;

  KFbxMesh* flat = file_->triangulated("XCflat");
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(createConvexShapeDesc(KFbxXMatrix(), flat), nullptr);
}

// Nodes the physics cannot take print the line, then one naming the node
// and its fault, and ask for the exit with code 1: a triangle mesh on a
// dynamic actor, and a mesh without corners.
TEST_F(ActorTest, RejectedDescriptionPrintsAndExitsWithCodeOne) {
  struct Case {
    const char* name;
    bool isStatic;
    const char* printed;
  };
  const Case cases[] = {
      {"IMitem", false,
       "Invalid ActorDesc!\n\tNode IMitem: the physics refuses its actor: a triangle mesh shape needs a static actor\n"},
      {"XBempty", true, "Invalid ActorDesc!\n\tNode XBempty: its mesh has no triangles\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exitCodeSeen = -1;
    invalidActorDescExit = recordExit;
    Made& m = make(c.name, c.isStatic);
    invalidActorDescExit = std::exit;
    EXPECT_EQ(m.printed, c.printed);
    EXPECT_EQ(exitCodeSeen, 1);
    EXPECT_EQ(m.desc, nullptr);
    EXPECT_EQ(m.object, nullptr);
  }
}

using ActorDeathTest = ActorTest;

// The real exit: the process ends with code 1, not as a success.
TEST_F(ActorDeathTest, RejectedDescriptionEndsTheProcessWithCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  KFbxNode* node = file_->node("IMitem");
  ASSERT_NE(file_->triangulated("IMitem"), nullptr);
  EXPECT_EXIT(createActorFromMesh(node, false, KFbxXMatrix()), testing::ExitedWithCode(1), "");
}

}  // namespace
