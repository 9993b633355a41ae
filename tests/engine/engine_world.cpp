/*
 * Test fixture base that starts the physics world before each test and stops it after. It gives
 * tests box actors, cube meshes, a game camera made on first use, and pixel lookups for an
 * orthographic top-down view. SetUp must run before any helper, because boxActor uses the scene
 * that testphysics::start creates. TearDown clears the sorted branch and deletes the camera before
 * stopping physics.
 */
#include "engine_world.h"

#include "engine/ge_sorted_branch.h"
#include "engine/light.h"
#include "engine/settings.h"
#include "physics_test.h"

void EngineWorld::SetUp() {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(testphysics::start());
    // Restarts the light counter so that each test's first Light takes GL_LIGHT0.
    nextLightId = GL_LIGHT0;
    lightList.clear();
}

void EngineWorld::TearDown() {
    sortedBranch.clear();
    delete camera;
    camera = nullptr;
    testphysics::stop();
    GlTest::TearDown();
}

GeCamera* EngineWorld::useCamera() {
    if (camera != nullptr) return camera;
    // The matrix mode and projection matrix are saved here and restored after the camera is built,
    // so a test keeps its own projection.
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    camera = new GeCamera(35.0f, settings.aspect, 6.0f, 600.0f);
    camera->frustumActor->setGlobalPosition(NxVec3(0, 0, 100000));
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glMatrixMode(mode);
    return camera;
}

void EngineWorld::step(int count) { testphysics::step(count); }

NxActor* EngineWorld::boxActor(const NxVec3& position, bool dynamic, float half, NxActorGroup group) {
    NxBoxShapeDesc box;
    box.dimensions = NxVec3(half, half, half);
    NxBodyDesc body;
    body.flags = NX_BF_DISABLE_GRAVITY;
    NxActorDesc desc;
    desc.shapes.push_back(&box);
    if (dynamic) {
        desc.body = &body;
        desc.density = 1;
    }
    desc.group = group;
    desc.globalPose.t = position;
    NxActor* actor = physXWrapper.scene->createActor(desc);
    EXPECT_NE(actor, nullptr);
    return actor;
}

MeshData* EngineWorld::cubeData(double half) { return boxData(-half, -half, -half, half, half, half); }

MeshData* EngineWorld::boxData(double minX, double minY, double minZ, double maxX, double maxY, double maxZ) {
    return newMeshData(boxMesh(minX, minY, minZ, maxX, maxY, maxZ));
}

void EngineWorld::viewFromAbove() { VIEW.apply(); }

size_t EngineWorld::pixelIndex(double x, double y) { return VIEW.pixelIndex(x, y); }

bool EngineWorld::drawnAt(const std::vector<uint8_t>& rgba, double x, double y) const {
    const size_t i = 4 * pixelIndex(x, y);
    // Alpha is ignored: any non-zero red, green or blue channel counts as drawn.
    return rgba[i] || rgba[i + 1] || rgba[i + 2];
}
