// Meshes and actors: drawing at the physics pose with frustum culling, the
// pose-to-matrix convention, copies, animators and the shadow-cache rules of
// the update walk, with real actors in the real physics world.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/light.h"
#include "engine/settings.h"
#include "engine/texture.h"
#include "engine_world.h"

namespace {

// rotZ takes radians, so the angle is converted from degrees here.
NxMat33 rotationAboutZ(float degrees) {
    NxMat33 m;
    m.rotZ(degrees * 3.14159265f / 180.0f);
    return m;
}

void expectRotationNear(const NxMat33& actual, const NxMat33& expected, float tolerance) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(actual.M[r][c], expected.M[r][c], tolerance) << "row " << r << " column " << c;
        }
    }
}

// The row-major NxMat33 is written out column by column, as OpenGL expects: row (1, 2, 3) lands in
// cells 0, 4 and 8, and the translation fills cells 12 to 14.
TEST(PoseToMatrix, ColumnMajorWithTheSameTransform) {
    NxMat34 pose;
    pose.M = NxMat33(NxVec3(1, 2, 3), NxVec3(4, 5, 6), NxVec3(7, 8, 9));
    pose.t = NxVec3(10, 11, 12);
    float m[16];
    poseToMatrix(pose, m);
    const float expected[16] = {1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 10, 11, 12, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expected[i]) << i;
}

// Every Actors test starts from the EngineWorld setup with the view from above, which the drawnAt
// checks on world x and y rely on.
class Actors : public EngineWorld {
protected:
    void SetUp() override {
        EngineWorld::SetUp();
        viewFromAbove();
    }
};

// A cube actor posed by its physics actor, turned 90 degrees about z, with a
// sub-mesh lying one unit along the actor's own x axis: drawn in world space
// at the actor's position plus one unit along y.
TEST_F(Actors, DrawsAtThePhysicsPoseTimesTheLocalPoses) {
    // A quarter turn about z takes the actor's own x axis onto world y, so the sub-mesh, centred
    // one unit along local x, lands at world (2, 1).
    NxActor* physics = boxActor(NxVec3(2, 0, 0), false);
    physics->setGlobalOrientation(rotationAboutZ(90));
    GeActor actor(cubeData(0.3), physics);
    auto* subMesh = new GeMesh(boxData(0.7, -0.3, -0.3, 1.3, 0.3, 0.3));
    actor.push_back(subMesh);
    // A new actor starts with culled set to 1 (the contact test checks this), so culling is
    // switched off for this draw to happen at all.
    settings.flags &= ~FLAG_FRUSTUM_CULLING;

    actor.render();
    const std::vector<uint8_t> image = readColor();
    EXPECT_TRUE(drawnAt(image, 2, 0)) << "the actor itself";
    EXPECT_TRUE(drawnAt(image, 2, 1)) << "its sub-mesh, turned with it";
    EXPECT_FALSE(drawnAt(image, 2, -1)) << "a transposed rotation would put it here";
    EXPECT_FALSE(drawnAt(image, 3, 0)) << "an unrotated sub-mesh would be here";
    GLint depth = -1;
    // A depth of 1 means render popped every matrix it pushed for the actor and its sub-mesh.
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1) << "every push is popped";
}

// Nothing is drawn only when culling is on and the actor is culled; drawn holds the expected
// outcome for the actor and its sub-mesh alike.
struct CullingCase {
    const char* name;
    bool frustumCulling;
    bool culled;
    bool drawn;
};

void PrintTo(const CullingCase& c, std::ostream* out) { *out << c.name; }

const CullingCase CULLING_CASES[] = {
    {"CullingOnCulled", true, true, false},
    {"CullingOnNotCulled", true, false, true},
    {"CullingOffCulled", false, true, true},
    {"CullingOffNotCulled", false, false, true},
};

class ActorCulling : public Actors, public ::testing::WithParamInterface<CullingCase> {};

TEST_P(ActorCulling, CulledActorsDrawNothingWithTheirSubMeshes) {
    const CullingCase& c = GetParam();
    GeActor actor(cubeData(0.3), boxActor(NxVec3(0, 0, 0), true));
    auto* subMesh = new GeMesh(boxData(1.7, -0.3, -0.3, 2.3, 0.3, 0.3));
    actor.push_back(subMesh);
    settings.flags = c.frustumCulling ? (settings.flags | FLAG_FRUSTUM_CULLING)
                                      : (settings.flags & ~FLAG_FRUSTUM_CULLING);
    // setCulled stores the bool as the int culled, 1 or 0.
    actor.setCulled(c.culled);
    EXPECT_EQ(actor.culled, c.culled ? 1 : 0);

    actor.render();
    const std::vector<uint8_t> image = readColor();
    EXPECT_EQ(drawnAt(image, 0, 0), c.drawn);
    EXPECT_EQ(drawnAt(image, 2, 0), c.drawn);

    // Update and shadow volume run whatever the culling.
    actor.geometry->validMask = 0xFF;
    // The caches are filled just before, so the 0 shows that the update of an awake dynamic actor
    // clears them even when it is culled.
    actor.update();
    EXPECT_EQ(actor.geometry->validMask, 0) << "an awake actor";
    Light light;
    light.setPosition(0, 0, 10);
    // The only light here sets bit 1 in the cache mask; in ShadowCasting the second of two lights
    // sets bit 2 instead.
    actor.renderShadowVolume(&light);
    EXPECT_EQ(actor.geometry->validMask, 1) << "a dynamic actor casts its volume";
}

INSTANTIATE_TEST_SUITE_P(Cases, ActorCulling, ::testing::ValuesIn(CULLING_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Actors, InvisibleSubMeshIsNotDrawnButUpdatedAndShadowed) {
    GeActor actor(cubeData(0.3), boxActor(NxVec3(0, 0, 0), false));
    auto* subMesh = new GeMesh(boxData(1.7, -0.3, -0.3, 2.3, 0.3, 0.3));
    subMesh->attachAnimator(GeAnimator::AXIS_Z);
    subMesh->visible = 0;
    actor.push_back(subMesh);
    settings.flags &= ~FLAG_FRUSTUM_CULLING;
    actor.render();
    const std::vector<uint8_t> image = readColor();
    EXPECT_TRUE(drawnAt(image, 0, 0));
    EXPECT_FALSE(drawnAt(image, 2, 0));
    actor.update();
    // The hidden sub-mesh's Z animator turned it by 10 degrees, so its first row is no longer the
    // x axis.
    EXPECT_NE(subMesh->localPose.M.getRow(0), NxVec3(1, 0, 0)) << "the hidden sub-mesh turned";
    Light light;
    light.setPosition(0, 0, 10);
    actor.renderShadowVolume(&light);
    EXPECT_EQ(subMesh->geometry->validMask, 1) << "and cast its volume";
}

TEST_F(Actors, CopyStartsFreshAndSharesTheData) {
    // The missing texture file makes the loader print to stdout; the capture keeps that message
    // out of the test output.
    testing::internal::CaptureStdout();
    Texture texture("no such texture.tga");
    testing::internal::GetCapturedStdout();
    NxActor* physics = boxActor(NxVec3(0, 0, 0), true, 0.5f, 3);
    GeActor source(cubeData(), physics);
    physics->userData = &source;
    source.tag = "I1";
    // Every flag set here differs from a fresh actor's value, so the copy's values below show
    // which fields are reset and which are carried over.
    source.setCulled(false);
    source.castsShadowWhenStatic = 1;
    source.visible = 0;
    source.texture = &texture;
    source.material.diffuse[3] = 0.5f;
    auto* subMesh = new GeMesh(cubeData(0.2));
    subMesh->attachAnimator(GeAnimator::AXIS_Z);
    subMesh->texture = &texture;
    subMesh->material.shininess = 20;
    auto* deeper = new GeMesh(cubeData(0.1));
    subMesh->push_back(deeper);
    source.push_back(subMesh);
    // Two updates turn the source's sub-mesh by 20 degrees, so the identity rotation on the copied
    // sub-mesh shows that the pose is not copied.
    source.update();
    source.update();
    // Filled caches on the source show that the copy starts empty while the source keeps its own.
    source.geometry->validMask = 0x3;

    {
        // The copy resets tag, culled, castsShadowWhenStatic and visible, but shares the physics
        // actor, texture and material; the actor's userData now points at the copy, and its group
        // becomes 1 in place of the 3 it was created with.
        GeActor copy(source, 1);
        EXPECT_TRUE(copy.tag.empty());
        EXPECT_EQ(copy.culled, 1);
        EXPECT_EQ(copy.castsShadowWhenStatic, 0);
        EXPECT_EQ(copy.visible, 1);
        EXPECT_EQ(copy.actor, physics);
        EXPECT_EQ(physics->userData, &copy);
        EXPECT_EQ(physics->getGroup(), 1);
        EXPECT_EQ(copy.texture, &texture);
        EXPECT_EQ(copy.material.diffuse[3], 0.5f);
        EXPECT_NE(copy.geometry, source.geometry);
        EXPECT_EQ(copy.geometry->data, source.geometry->data);
        EXPECT_EQ(copy.geometry->validMask, 0);
        EXPECT_EQ(source.geometry->validMask, 0x3) << "the source keeps its caches";
        // The source's and the copy's geometry are distinct objects holding one shared data block,
        // so its reference count is 2.
        EXPECT_EQ(source.geometry->data->refCount, 2u);

        ASSERT_EQ(copy.subMeshes().size(), 1u);
        GeMesh* copiedSub = copy.subMeshes().front();
        EXPECT_NE(copiedSub, subMesh);
        EXPECT_EQ(copiedSub->geometry->data, subMesh->geometry->data);
        EXPECT_EQ(copiedSub->texture, &texture);
        EXPECT_EQ(copiedSub->material.shininess, 20.0f);
        ASSERT_NE(copiedSub->animator, nullptr);
        EXPECT_EQ(copiedSub->animator->axisFlags, GeAnimator::AXIS_Z);
        // The copied animator drives the copy's own rotation cells, not the source's.
        EXPECT_EQ(copiedSub->animator->target, &copiedSub->localPose.M.M[0][0]);
        expectRotationNear(copiedSub->localPose.M, NxMat33(), 0.0f);
        EXPECT_NE(subMesh->localPose.M.getRow(0), NxVec3(1, 0, 0)) << "the source's sub-mesh had turned";
        ASSERT_EQ(copiedSub->subMeshes().size(), 1u);
        EXPECT_NE(copiedSub->subMeshes().front(), deeper);
        EXPECT_EQ(copiedSub->subMeshes().front()->geometry->data, deeper->geometry->data);

        // The copy keeps the shared actor; the source gives its reference up.
        source.actor = nullptr;
    }
    // Once the copy is destroyed, only the source's handle on the data remains.
    EXPECT_EQ(source.geometry->data->refCount, 1u) << "the copy's handles are gone";
    // The source's pointer was cleared before the copy went out of scope, and the scene is empty
    // as soon as the copy is destroyed.
    EXPECT_EQ(physXWrapper.scene->getNbActors(), 0u) << "the copy released the actor it owned";
}

TEST_F(Actors, CopyWithGroupZeroLeavesTheGroup) {
    NxActor* physics = boxActor(NxVec3(0, 0, 0), false, 0.5f, 2);
    GeActor source(cubeData(), physics);
    // A group argument of 0 leaves the physics actor's group at 2, while userData still moves over
    // to the copy.
    GeActor copy(source, 0);
    EXPECT_EQ(physics->getGroup(), 2);
    EXPECT_EQ(physics->userData, &copy);
    copy.actor = boxActor(NxVec3(0, 0, 0), false);   // the copy gets an actor of its own
    EXPECT_EQ(physXWrapper.scene->getNbActors(), 2u);
}

TEST_F(Actors, DestroyingAnActorReleasesItsPhysicsActor) {
    // Each destructor takes its own physics actor out of the scene: the count goes from 2 to 1 to
    // 0.
    auto actor = std::make_unique<GeActor>(cubeData(), boxActor(NxVec3(0, 0, 0), true));
    auto blendable = std::make_unique<GeBlendableMesh>(cubeData(), boxActor(NxVec3(1, 0, 0), false));
    EXPECT_EQ(physXWrapper.scene->getNbActors(), 2u);
    actor.reset();
    EXPECT_EQ(physXWrapper.scene->getNbActors(), 1u);
    blendable.reset();
    EXPECT_EQ(physXWrapper.scene->getNbActors(), 0u);
    GeActor withoutActor(cubeData(), nullptr);   // tolerated by the destructor alone
}

// The animator: 10 degrees per update about each chosen axis of the mesh's
// own frame.
struct AnimatorCase {
    const char* name;
    int32_t flags;
    // The increment is the matrix the animator multiplies into its target on each step.
    NxMat33 expected;   // the increment
};

void PrintTo(const AnimatorCase& c, std::ostream* out) { *out << c.name; }

// The rows are built by hand, not by rotZ, so the x, y and z increments can be checked against an
// independent formula.
NxMat33 rotation(char axis, double degrees) {
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    if (axis == 'x') return NxMat33(NxVec3(1, 0, 0), NxVec3(0, c, -s), NxVec3(0, s, c));
    if (axis == 'y') return NxMat33(NxVec3(c, 0, s), NxVec3(0, 1, 0), NxVec3(-s, 0, c));
    return NxMat33(NxVec3(c, -s, 0), NxVec3(s, c, 0), NxVec3(0, 0, 1));
}

// The flags are bits: 1 for x, 2 for y and 4 for z; with several bits set, the increment
// multiplies x, then y, then z, so XZ is Rx(10) * Rz(10).
const AnimatorCase ANIMATOR_CASES[] = {
    {"X", 1, rotation('x', 10)},
    {"Y", 2, rotation('y', 10)},
    {"Z", 4, rotation('z', 10)},
    {"XZ", 5, rotation('x', 10) * rotation('z', 10)},
    {"XYZ", 7, rotation('x', 10) * rotation('y', 10) * rotation('z', 10)},
};

class AnimatorIncrement : public ::testing::TestWithParam<AnimatorCase> {};

TEST_P(AnimatorIncrement, TurnsTenDegreesAboutEachAxisInOrder) {
    float target[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The constructor only stores the target pointer and computes the increment; the identity
    // target is left untouched.
    GeAnimator animator(target, GetParam().flags);
    EXPECT_EQ(animator.target, target);
    expectRotationNear(animator.increment, GetParam().expected, 2e-7f);
    EXPECT_EQ(target[1], 0.0f) << "the animator never steps by itself";
}

INSTANTIATE_TEST_SUITE_P(Axes, AnimatorIncrement, ::testing::ValuesIn(ANIMATOR_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Actors, AnimatedSubMeshReachesNinetyDegreesAfterNineSteps) {
    GeMesh mesh(cubeData());
    mesh.attachAnimator(GeAnimator::AXIS_Z);
    // Nine steps of 10 degrees make 90, and the translation stays zero throughout.
    for (int i = 0; i < 9; ++i) mesh.update();
    expectRotationNear(mesh.localPose.M, rotationAboutZ(90), 1e-6f);
    EXPECT_TRUE(mesh.localPose.t.isZero());

    // Turning about the mesh's own axes: the increment multiplies from the right.
    GeMesh tilted(cubeData());
    tilted.localPose.M = rotation('x', 90);
    tilted.attachAnimator(GeAnimator::AXIS_Z);
    tilted.update();
    // The result is Rx(90) * Rz(10), not Rz(10) * Rx(90), so the mesh turns about its own z axis,
    // which the tilt has laid along world -y.
    expectRotationNear(tilted.localPose.M, rotation('x', 90) * rotation('z', 10), 1e-6f);
}

TEST_F(Actors, AttachAnimatorReplacesOrRemovesAndKeepsTheRotation) {
    GeMesh mesh(cubeData());
    mesh.attachAnimator(GeAnimator::AXIS_Z);
    mesh.update();
    // Replacing the animator keeps the 10 degrees already reached, and the next step applies the
    // new x increment on the right of it.
    mesh.attachAnimator(GeAnimator::AXIS_X);
    expectRotationNear(mesh.localPose.M, rotation('z', 10), 1e-6f);
    mesh.update();
    expectRotationNear(mesh.localPose.M, rotation('z', 10) * rotation('x', 10), 1e-6f);
    // A flag value of 0 removes the animator, after which updates neither turn the mesh nor clear
    // its caches.
    mesh.attachAnimator(0);
    EXPECT_EQ(mesh.animator, nullptr);
    const NxMat33 reached = mesh.localPose.M;
    mesh.geometry->validMask = 0xFF;
    mesh.update();
    expectRotationNear(mesh.localPose.M, reached, 0.0f);
    EXPECT_EQ(mesh.geometry->validMask, 0xFF) << "a mesh without animator keeps its caches";
}

// CountingActor and CountingMesh each replace updateSelf with a counter, showing whose hook the
// update walk calls.
class CountingActor : public GeActor {
public:
    using GeActor::GeActor;
    void updateSelf() override { ++updateSelfCalls; }
    int updateSelfCalls = 0;
};

class CountingMesh : public GeMesh {
public:
    using GeMesh::GeMesh;
    void updateSelf() override { ++updateSelfCalls; }
    int updateSelfCalls = 0;
};

TEST_F(Actors, SleepingActorKeepsItsCachesAndAnAwakeOneClearsThemEveryStep) {
    NxActor* physics = boxActor(NxVec3(0, 0, 0), true);
    CountingActor actor(cubeData(), physics);
    actor.attachAnimator(GeAnimator::AXIS_Z);   // never stepped on the actor itself
    auto* still = new CountingMesh(cubeData(0.2));
    auto* animated = new GeMesh(cubeData(0.2));
    animated->attachAnimator(GeAnimator::AXIS_Y);
    actor.push_back(still);
    actor.push_back(animated);

    auto fillCaches = [&] {
        actor.geometry->validMask = 0xFF;
        still->geometry->validMask = 0xFF;
        animated->geometry->validMask = 0xFF;
    };
    // The velocity keeps the body awake for the three steps, so every update runs the awake
    // branch.
    physics->setLinearVelocity(NxVec3(1, 0, 0));
    for (int i = 0; i < 3; ++i) {
        step();
        ASSERT_FALSE(physics->isSleeping());
        fillCaches();
        actor.update();
        EXPECT_EQ(actor.geometry->validMask, 0);
        EXPECT_EQ(still->geometry->validMask, 0) << "invalidation reaches the sub-meshes";
        EXPECT_EQ(animated->geometry->validMask, 0);
    }
    EXPECT_EQ(still->updateSelfCalls, 3) << "the sub-meshes are updated";
    EXPECT_EQ(actor.updateSelfCalls, 0) << "the actor's own hook is not called";
    // The animator attached to the actor itself has not turned it: its rotation is still the
    // identity.
    expectRotationNear(actor.localPose.M, NxMat33(), 0.0f);

    // A sleeping actor leaves its own caches and those of plain sub-meshes alone; only the
    // animated sub-mesh, which turns on each update, clears its own.
    physics->putToSleep();
    for (int i = 0; i < 3; ++i) {
        step();
        ASSERT_TRUE(physics->isSleeping());
        fillCaches();
        actor.update();
        EXPECT_EQ(actor.geometry->validMask, 0xFF);
        EXPECT_EQ(still->geometry->validMask, 0xFF);
        EXPECT_EQ(animated->geometry->validMask, 0) << "an animated sub-mesh invalidates its own";
    }
}

// Which volumes a shadow pass casts: the cache bit of the light appears on a
// geometry exactly when its volume was drawn.
struct CastCase {
    const char* name;
    bool dynamic;
    bool castsWhenStatic;
    bool blendable;
    // ownVolume and subMeshVolume say whether the light's cache bit, 2 here, appears on the
    // actor's geometry and on its sub-mesh's.
    bool ownVolume;
    bool subMeshVolume;
};

void PrintTo(const CastCase& c, std::ostream* out) { *out << c.name; }

// A static actor casts only through its sub-meshes unless castsShadowWhenStatic is set, and a
// GeBlendableMesh casts nothing, not even through its sub-mesh.
const CastCase CAST_CASES[] = {
    {"StaticCastsOnlyThroughSubMeshes", false, false, false, false, true},
    {"StaticMarkedToCast", false, true, false, true, true},
    {"Dynamic", true, false, false, true, true},
    {"TransparentCastsNothing", true, true, true, false, false},
};

class ShadowCasting : public Actors, public ::testing::WithParamInterface<CastCase> {};

TEST_P(ShadowCasting, WhoCastsAVolume) {
    const CastCase& c = GetParam();
    NxActor* physics = boxActor(NxVec3(0, 0, 0), c.dynamic);
    std::unique_ptr<GeActor> actor;
    if (c.blendable) {
        actor = std::make_unique<GeBlendableMesh>(cubeData(), physics);
    } else {
        actor = std::make_unique<GeActor>(cubeData(), physics);
    }
    actor->castsShadowWhenStatic = c.castsWhenStatic ? 1 : 0;
    auto* subMesh = new GeMesh(cubeData(0.2));
    actor->push_back(subMesh);
    // first is never cast with; it is there so that second gets cache bit 2 and the expected masks
    // read 2.
    Light first, second;
    second.setPosition(0, 0, 10);
    actor->renderShadowVolume(&second);
    EXPECT_EQ(actor->geometry->validMask, c.ownVolume ? 2 : 0);
    EXPECT_EQ(subMesh->geometry->validMask, c.subMeshVolume ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShadowCasting, ::testing::ValuesIn(CAST_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

class RecordingContacts : public GeActor {
public:
    using GeActor::GeActor;
    void onContact(GeActor* other, uint32_t events, NxContactPair&) override {
        contacts.emplace_back(other, events);
    }
    std::vector<std::pair<GeActor*, uint32_t>> contacts;
};

// The base onContact leaves the plain actor as it was: culled is still the 1 it was constructed
// with.
TEST_F(Actors, ContactHookDoesNothingUnlessOverridden) {
    GeActor plain(cubeData(), boxActor(NxVec3(0, 0, 0), false));
    RecordingContacts recording(cubeData(), boxActor(NxVec3(3, 0, 0), false));
    NxContactPair pair;
    plain.onContact(&recording, 6, pair);
    EXPECT_EQ(plain.culled, 1);
    // The call goes through a GeActor reference, so the recording shows that onContact is
    // dispatched virtually.
    static_cast<GeActor&>(recording).onContact(&plain, 2, pair);
    ASSERT_EQ(recording.contacts.size(), 1u);
    EXPECT_EQ(recording.contacts[0], std::make_pair(static_cast<GeActor*>(&plain), 2u));
}

// A fresh mesh's material is ambient and diffuse (1, 1, 1, 1) and specular (0, 0, 0, 1), so it
// carries no highlight.
TEST_F(Actors, DefaultMaterialIsLitWhiteWithoutHighlight) {
    GeMesh mesh(cubeData());
    glEnable(GL_LIGHTING);
    mesh.render();
    GLfloat ambient[4], diffuse[4], specular[4];
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ambient[i], 1.0f);
        EXPECT_EQ(diffuse[i], 1.0f);
        EXPECT_EQ(specular[i], i == 3 ? 1.0f : 0.0f);
    }
    // Lighting is switched back off so the tests that follow draw unlit, as they expect.
    glDisable(GL_LIGHTING);
}

}  // namespace
