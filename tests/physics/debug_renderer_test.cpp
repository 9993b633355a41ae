// The physics debug view drawn into a real OpenGL context (Xvfb + Mesa),
// read back pixel by pixel.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>

#include "gl_test.h"
#include "physics/physx_debug_renderer.h"

namespace {

// Viewport and orthographic projection both span 64 units, so a vertex at (x, y) lands on pixel
// (x, y) and a coordinate of n.5 falls on the centre of pixel n.
constexpr int kSize = 64;

// The test program's window (tests/support), drawn into through a viewport
// of kSize pixels with one unit per pixel.
class DebugView : public GlTest {
protected:
    // Enables lighting before each test so the tests can check that rendering leaves it enabled,
    // and clears to opaque black so any pixel nothing was drawn on reads (0, 0, 0).
    void SetUp() override {
        GlTest::SetUp();
        // When the base fixture failed fatally, the GL calls below are skipped.
        if (HasFatalFailure()) return;
        glViewport(0, 0, kSize, kSize);
        glMatrixMode(GL_PROJECTION);
        glOrtho(0, kSize, 0, kSize, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_LIGHTING);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override {
        // Renderables are locals of each test body, so the pointer is reset here rather than left
        // pointing into a finished test's stack.
        debugRenderer.renderable = nullptr;
        GlTest::TearDown();
    }
    // Drops alpha and widens each channel to int so that EXPECT_EQ compares and prints numbers
    // rather than characters.
    std::array<int, 3> pixel(int x, int y) {
        const std::array<uint8_t, 4> rgba = testgl::pixel(x, y);
        return {rgba[0], rgba[1], rgba[2]};
    }
};

TEST_F(DebugView, DrawsEachListInItsColour) {
    NxDebugRenderable renderable;
    // A triangle over the lower left, a line across row 50, a point at (55.5, 10.5).
    renderable.triangles.push_back({NxVec3(0, 0, 0), NxVec3(40, 0, 0), NxVec3(0, 40, 0), 0xFF0000});
    // At y = 50.5 the line runs along the centre of pixel row 50; the point at (55.5, 10.5) sits
    // on the centre of pixel (55, 10).
    renderable.lines.push_back({NxVec3(0, 50.5f, 0), NxVec3(kSize, 50.5f, 0), 0x00FF00});
    renderable.points.push_back({NxVec3(55.5f, 10.5f, 0), 0x0000FF});
    debugRenderer.renderable = &renderable;
    debugRenderer.render();
    // Pixel (5, 5) lies inside the triangle because 5 + 5 < 40; pixel (60, 30) is outside the
    // triangle, the line and the point, so it keeps the clear colour.
    EXPECT_EQ(pixel(5, 5), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(30, 50), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(pixel(55, 10), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(pixel(60, 30), (std::array<int, 3>{0, 0, 0}));
    // Render must leave GL_LIGHTING enabled and raise no GL error.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The two triangles split the view along x + y = 64: (5, 5) lies in the first and (60, 60) in the
// second. The 0xAB in the first colour's top byte must not change the pure green, and 0x80, 0x40,
// 0x20 must come back per channel within 1 of their byte values.
TEST_F(DebugView, TopByteOfAColourIsIgnoredAndChannelsScale) {
    NxDebugRenderable renderable;
    renderable.triangles.push_back({NxVec3(0, 0, 0), NxVec3(kSize, 0, 0), NxVec3(0, kSize, 0), 0xAB00FF00});
    renderable.triangles.push_back({NxVec3(kSize, kSize, 0), NxVec3(kSize, 0, 0), NxVec3(0, kSize, 0), 0x00804020});
    debugRenderer.renderable = &renderable;
    debugRenderer.render();
    EXPECT_EQ(pixel(5, 5), (std::array<int, 3>{0, 255, 0}));
    std::array<int, 3> mixed = pixel(60, 60);
    EXPECT_NEAR(mixed[0], 0x80, 1);
    EXPECT_NEAR(mixed[1], 0x40, 1);
    EXPECT_NEAR(mixed[2], 0x20, 1);
}

// A renderable with all lists empty must leave the cleared frame untouched and the GL state as
// SetUp left it.
TEST_F(DebugView, EmptyRenderableDrawsNothingAndLeavesLightingOn) {
    NxDebugRenderable empty;
    debugRenderer.renderable = &empty;
    debugRenderer.render();
    EXPECT_EQ(pixel(32, 32), (std::array<int, 3>{0, 0, 0}));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DebugView, DrawsWhatARealSceneShows) {
    // A dynamic actor's axes: its X axis is a red line of one unit.
    NxPhysicsSDK* sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION);
    ASSERT_NE(sdk, nullptr);
    // With scale 40, each axis of the actor at (10.5, 20.5) is 40 units long: X runs along row 20
    // from 10.5 to 50.5, covering pixel (30, 20); Y runs up column 10 to 60.5, covering pixel (10,
    // 40).
    sdk->setParameter(NX_VISUALIZATION_SCALE, 40);
    sdk->setParameter(NX_VISUALIZE_ACTOR_AXES, 1);
    NxScene* scene = sdk->createScene(NxSceneDesc());
    NxBoxShapeDesc box;
    box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    NxBodyDesc body;
    NxActorDesc desc;
    desc.shapes.push_back(&box);
    desc.body = &body;
    desc.density = 1;
    desc.globalPose.t = NxVec3(10.5f, 20.5f, 0);
    ASSERT_NE(scene->createActor(desc), nullptr);
    scene->simulate(0.02f);
    scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    debugRenderer.renderable = scene->getDebugRenderable();
    debugRenderer.render();
    EXPECT_EQ(pixel(30, 20), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(10, 40), (std::array<int, 3>{0, 255, 0}));
    // The renderable belongs to the scene that sdk->release() tears down, so the pointer is
    // cleared first.
    debugRenderer.renderable = nullptr;
    sdk->release();
}

}  // namespace
