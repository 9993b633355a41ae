// The shadow pass of meshes and actors: the light brought into object space,
// the per-light caches built once and kept until invalidated, sub-mesh poses,
// and the stencil left by both passes of a real volume over a floor.

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/light.h"
#include "engine_world.h"
#include "shadow_stencil.h"

namespace {

constexpr uint8_t SENTINEL = 7;   // no facing flag ever holds it

class ShadowPass : public EngineWorld {
protected:
    void TearDown() override {
        testgl::leaveShadowPass();
        EngineWorld::TearDown();
    }
    static Light* lightAt(float x, float y, float z) {
        auto* light = new Light;
        light->setPosition(x, y, z);
        return light;
    }
    std::vector<std::unique_ptr<Light>> lights;
};

TEST_F(ShadowPass, BothPassesShareOneBuildAndEachLightHasItsOwn) {
    lights.emplace_back(lightAt(5, 0, 0));
    lights.emplace_back(lightAt(0, 0, 5));
    Light& side = *lights[0];
    Light& above = *lights[1];
    GeActor actor(cubeData(1), boxActor(NxVec3(0, 0, 0), true));
    testgl::enterShadowPass();

    actor.renderShadowVolume(&side);
    EXPECT_EQ(actor.geometry->validMask, 1);
    ASSERT_NE(actor.geometry->facing[0], nullptr);
    EXPECT_EQ(actor.geometry->silhouettes[0].size(), 4u);
    int lit = 0;
    for (int t = 0; t < 12; ++t) lit += actor.geometry->facing[0][t] == 0;
    EXPECT_EQ(lit, 2) << "the +x face";
    actor.geometry->facing[0][11] = SENTINEL;

    actor.renderShadowVolume(&side);
    EXPECT_EQ(actor.geometry->facing[0][11], SENTINEL) << "a valid cache is not rebuilt";

    actor.renderShadowVolume(&above);
    EXPECT_EQ(actor.geometry->validMask, 3);
    EXPECT_EQ(actor.geometry->facing[0][11], SENTINEL) << "another light leaves the first's cache";
    ASSERT_NE(actor.geometry->facing[1], nullptr);
    EXPECT_EQ(actor.geometry->facing[1][8] + actor.geometry->facing[1][9], 0) << "the top face";

    // Invalidation: every light rebuilds on its next pass.
    actor.invalidateShadows();
    EXPECT_EQ(actor.geometry->validMask, 0);
    actor.renderShadowVolume(&side);
    EXPECT_EQ(actor.geometry->facing[0][11], 1);
    EXPECT_EQ(actor.geometry->validMask, 1);
}

TEST_F(ShadowPass, InvalidationReachesEverySubMeshAtAnyDepth) {
    lights.emplace_back(lightAt(0, 0, 10));
    GeActor actor(cubeData(), boxActor(NxVec3(0, 0, 0), false));
    auto* sub = new GeMesh(cubeData(0.2));
    auto* deeper = new GeMesh(cubeData(0.1));
    deeper->visible = 0;
    sub->push_back(deeper);
    actor.push_back(sub);
    testgl::enterShadowPass();
    actor.castsShadowWhenStatic = 1;
    actor.renderShadowVolume(lights[0].get());
    for (GeMesh* mesh : {static_cast<GeMesh*>(&actor), sub, deeper}) EXPECT_EQ(mesh->geometry->validMask, 1);
    actor.invalidateShadows();
    for (GeMesh* mesh : {static_cast<GeMesh*>(&actor), sub, deeper}) EXPECT_EQ(mesh->geometry->validMask, 0);
}

// A sub-mesh two levels down casts with the actor pose × first local pose ×
// second local pose.
TEST_F(ShadowPass, SubMeshPosesMultiplyDownTheTree) {
    lights.emplace_back(lightAt(0, 0, 10));
    NxActor* physics = boxActor(NxVec3(1, 2, 3), false);
    NxMat33 turn;
    turn.rotZ(1.0f);
    physics->setGlobalOrientation(turn);
    GeActor actor(cubeData(), physics);
    auto* sub = new GeMesh(cubeData(0.2));
    sub->localPose.M.rotX(0.5f);
    sub->localPose.t = NxVec3(0, 1, 0);
    auto* deeper = new GeMesh(cubeData(0.1));
    deeper->localPose.M.rotY(0.25f);
    deeper->localPose.t = NxVec3(0, 0, 2);
    sub->push_back(deeper);
    actor.push_back(sub);
    testgl::enterShadowPass();
    actor.renderShadowVolume(lights[0].get());

    const NxMat34 pose = physics->getGlobalPose();
    float expected[16];
    poseToMatrix(pose * sub->localPose, expected);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(sub->worldMatrix[i], expected[i], 1e-6f) << i;
    poseToMatrix(pose * sub->localPose * deeper->localPose, expected);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(deeper->worldMatrix[i], expected[i], 1e-6f) << i;
    EXPECT_EQ(actor.geometry->validMask, 0) << "a static actor casts no volume of its own";
    EXPECT_EQ(deeper->geometry->validMask, 1);
}

// The light in object space is the world matrix's inverse applied to it; a
// singular matrix counts as a translation only.
struct ObjectSpaceCase {
    const char* name;
    NxMat33 rotation;        // the matrix's 3x3 part, row by row
    NxVec3 translation;
    NxVec3 expectedLight;    // in object space
};

void PrintTo(const ObjectSpaceCase& c, std::ostream* out) { *out << c.name; }

// The world light is at (0, 6, 1).
const ObjectSpaceCase OBJECT_SPACE_CASES[] = {
    {"Identity", NxMat33(), NxVec3(), NxVec3(0, 6, 1)},
    {"TurnedAndMoved", NxMat33(NxVec3(0, -1, 0), NxVec3(1, 0, 0), NxVec3(0, 0, 1)), NxVec3(1, 0, 0),
     NxVec3(6, 1, 1)},
    {"ScaledAndSheared", NxMat33(NxVec3(2, 1, 0), NxVec3(0, 4, 0), NxVec3(0, 0, 0.5f)), NxVec3(0, 2, 0),
     NxVec3(-0.5f, 1, 2)},
    {"SingularCountsAsIdentity", NxMat33(NxVec3(0, -1, 0), NxVec3(1, 0, 0), NxVec3(0, 0, 0)),
     NxVec3(1, 0, 0), NxVec3(-1, 6, 1)},
};

class ObjectSpaceLight : public ShadowPass, public ::testing::WithParamInterface<ObjectSpaceCase> {};

TEST_P(ObjectSpaceLight, SameCachesAsTheLightBuiltThere) {
    const ObjectSpaceCase& c = GetParam();
    lights.emplace_back(lightAt(0, 6, 1));
    float matrix[16];
    poseToMatrix(NxMat34(c.rotation, c.translation), matrix);
    MeshGeometry passed(boxData(-1, -2, -0.5, 3, 1, 2));
    MeshGeometry direct(passed);
    testgl::enterShadowPass();
    passed.renderVolume(matrix, lights[0].get());
    direct.buildSilhouette(c.expectedLight.x, c.expectedLight.y, c.expectedLight.z, 0);
    direct.extrudeSilhouette(c.expectedLight.x, c.expectedLight.y, c.expectedLight.z, 0);

    EXPECT_EQ(passed.validMask, 1);
    EXPECT_EQ(std::vector<uint8_t>(passed.facing[0], passed.facing[0] + 12),
              std::vector<uint8_t>(direct.facing[0], direct.facing[0] + 12));
    ASSERT_EQ(passed.silhouettes[0].size(), direct.silhouettes[0].size());
    auto d = direct.silhouettes[0].begin();
    for (const SilhouetteEdge& entry : passed.silhouettes[0]) {
        EXPECT_EQ(entry.end0, d->end0);
        EXPECT_EQ(entry.end1, d->end1);
        ++d;
    }
    for (size_t i = 0; i < 8 * passed.silhouettes[0].size(); ++i) {
        EXPECT_NEAR(passed.extruded[0][i], direct.extruded[0][i], 1e-3) << i;
    }
    GLint depth = -1;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
}

INSTANTIATE_TEST_SUITE_P(Matrices, ObjectSpaceLight, ::testing::ValuesIn(OBJECT_SPACE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// An actor's whole shadow pass over a floor seen from straight above: the
// stencil ends non-zero exactly in the cube's shadow. Cube [-1, 1]^3 posed
// at (0, 0, 2) and turned, light at (0, 0, 10): the top face at z = 3 throws
// a square of half width 10/7 onto z = 0.
TEST_F(ShadowPass, StencilMarksTheActorsShadowOnTheFloor) {
    lights.emplace_back(lightAt(0, 0, 10));
    NxActor* physics = boxActor(NxVec3(0, 0, 2), true);
    NxMat33 quarterTurn;
    quarterTurn.rotZ(3.14159265f / 2);
    physics->setGlobalOrientation(quarterTurn);
    GeActor actor(cubeData(1), physics);

    viewFromAbove();
    GeBranch world;
    world.push_back(&actor);
    const std::vector<uint8_t> stencil =
        testgl::stencilOverFloor(6, 4, [&] { world.renderShadowVolume(lights[0].get()); });
    const double pixelsPerUnit = VIEW.pixelsPerUnit();
    const double half = 10.0 / 7.0;
    int inside = 0, wrong = 0;
    for (int py = 0; py < HEIGHT; ++py) {
        for (int px = 0; px < WIDTH; ++px) {
            const double x = (px + 0.5 - WIDTH / 2.0) / pixelsPerUnit;
            const double y = (py + 0.5 - HEIGHT / 2.0) / pixelsPerUnit;
            const double edge = std::max(std::fabs(x), std::fabs(y));
            if (std::fabs(edge - half) < 1.5 / pixelsPerUnit) continue;   // border pixels go either way
            const bool shadowed = edge < half;
            inside += shadowed;
            wrong += shadowed != (stencil[static_cast<size_t>(py) * WIDTH + px] != 0);
        }
    }
    EXPECT_GT(inside, 20000);
    EXPECT_EQ(wrong, 0);
}

// Seen from above, a plate at z = 6 hides the cube at z = 2 to 4 and part of
// the cube's shadow on the floor, which reaches 10/6 out. Every face of the cube's volume then lies behind
// the plate: depth-fail counts the near cap up and the far cap down, so the
// plate stays unshadowed. Without the near cap it would count -1.
TEST_F(ShadowPass, OccluderInFrontOfACasterStaysUnshadowed) {
    lights.emplace_back(lightAt(0, 0, 10));
    GeActor actor(cubeData(1), boxActor(NxVec3(0, 0, 3), true));
    viewFromAbove();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    testgl::drawFlatQuad(4, 4, 0);       // the floor
    testgl::drawFlatQuad(1.2, 1.2, 6);   // the plate over the cube and the inner part of its shadow
    testgl::enterShadowPass();
    actor.renderShadowVolume(lights[0].get());
    glDisable(GL_STENCIL_TEST);

    const std::vector<uint8_t> stencil = readStencil();
    EXPECT_EQ(stencil[pixelIndex(0, 0)], 0) << "the plate over the cube";
    EXPECT_EQ(stencil[pixelIndex(1.1, 0)], 0) << "the plate over the shadow";
    EXPECT_NE(stencil[pixelIndex(1.5, 0)], 0) << "the floor in the shadow, out from under the plate";
    EXPECT_EQ(stencil[pixelIndex(3.5, 3.5)], 0) << "the lit floor";
}

// The shadow pass leaves the modelview matrix as it found it, through the
// actor's volume and those of its sub-meshes at every depth.
TEST_F(ShadowPass, VolumesLeaveTheModelviewMatrixAsTheyFoundIt) {
    lights.emplace_back(lightAt(0, 0, 10));
    NxActor* physics = boxActor(NxVec3(1, 2, 3), true);
    NxMat33 turn;
    turn.rotZ(0.7f);
    physics->setGlobalOrientation(turn);
    GeActor actor(cubeData(), physics);
    auto* sub = new GeMesh(cubeData(0.2));
    sub->localPose.t = NxVec3(0, 1, 0);
    auto* deeper = new GeMesh(cubeData(0.1));
    deeper->localPose.M.rotY(0.25f);
    sub->push_back(deeper);
    actor.push_back(sub);
    testgl::enterShadowPass();
    glTranslatef(5, -3, 2);
    glRotatef(30, 1, 1, 0);
    float before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    actor.renderShadowVolume(lights[0].get());
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(deeper->geometry->validMask, 1) << "every level cast its volume";
}

}  // namespace
