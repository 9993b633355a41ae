// Whole frames drawn by the real renderFrame and read back: a floor, a box
// floating over it that casts a shadow for each of two lights, a transparent
// box in the sorted pass, the physics debug view, and a HUD block. The game's
// start-up pieces build the graph (fixed OpenGL state, shader branch in fixed
// function, follow camera, physics world); a node last in the HUD reads the
// frame back just before the buffer swap.
//
// Expected colours of the floor (white, unlit ambient 1, diffuse 1) follow
// from the lighting sums; the floor is a fine grid, so per-vertex lighting
// matches them to a few levels.

#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "app/app_objects.h"
#include "app/gl_state.h"
#include "app/main_loop.h"
#include "engine/ge_actor.h"
#include "engine/ge_camera.h"
#include "engine/ge_node.h"
#include "engine/ge_sorted_branch.h"
#include "engine/light.h"
#include "engine/settings.h"
#include "gl_test.h"
#include "mesh_fixtures.h"
#include "physics/physx_debug_renderer.h"
#include "physics/physx_wrapper.h"
#include "physics_test.h"

namespace {

constexpr float AMBIENT = 0.05f;
constexpr float LIGHT_GREY = 0.4f;
constexpr float LIGHT_X = 1.5f;   // the lights at (-1.5, 0, 5) and (1.5, 0, 5)
constexpr int TOLERANCE = 4;   // of 255
constexpr uint8_t HUD_COLOUR[3] = {40, 200, 120};
constexpr NxU32 DEBUG_COLOUR = 0x303030;
// Where the transparent box stands, and the point of the floor the debug
// view's triangle covers.
const NxVec3 GLASS(-1.2f, -1.2f, 0.25f);
const NxVec3 DEBUG_MARK(1.25f, 1.13f, 0);

using Rgb = std::array<int, 3>;

// The HUD's last node: draws an opaque block at a window position, then reads
// the whole frame back, as it stands right before the buffer swap.
class HudProbe : public GeNode {
public:
    void render() override {
        std::vector<uint8_t> block(static_cast<size_t>(3 * SIZE * SIZE));
        for (size_t i = 0; i < block.size(); i += 3) std::copy(HUD_COLOUR, HUD_COLOUR + 3, &block[i]);
        glWindowPos2i(x, y);
        glDrawPixels(SIZE, SIZE, GL_RGB, GL_UNSIGNED_BYTE, block.data());
        frame = testgl::readColor();
    }
    // (-1, -1, -1) for a pixel outside the window.
    Rgb at(int px, int py) const {
        if (px < 0 || py < 0 || px >= testgl::WIDTH || py >= testgl::HEIGHT || frame.empty()) return {-1, -1, -1};
        const size_t i = 4 * (static_cast<size_t>(py) * testgl::WIDTH + px);
        return {frame[i], frame[i + 1], frame[i + 2]};
    }
    static constexpr int SIZE = 8;
    int x = 0, y = 0;
    std::vector<uint8_t> frame;
};

// A flat grid facing +z over [-half, half]^2 at z = 0, normals straight up.
MeshData* floorData(double half, int cells) {
    MeshArrays grid = gridMesh(cells, cells, half, 1.0);
    grid.texCoords.clear();
    for (size_t i = 0; i < grid.normals.size(); i += 3) {
        grid.normals[i] = 0;
        grid.normals[i + 1] = 0;
        grid.normals[i + 2] = 1;
    }
    return newMeshData(grid);
}

MeshData* boxData(const NxVec3& half) {
    return newMeshData(boxMesh(-half.x, -half.y, -half.z, half.x, half.y, half.z));
}

class FrameImage : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        settings.flags = FLAG_ALPHA_BLENDING;
        setFixedGlState();
        setAmbientLight(AMBIENT, AMBIENT, AMBIENT);
        ASSERT_TRUE(testphysics::start());
        testing::internal::CaptureStdout();   // no shader sources here: fixed function
        shaderBranch = new GeBranchShader();
        testing::internal::GetCapturedStdout();
        camera = new GeCamera(35.0f, settings.aspect, 6.0f, 600.0f);
        camera->push_back(shaderBranch);
        shaderBranch->push_back(&world);
        camera->push_back(&debugRenderer);
        hud.push_back(&probe);
        nextLightId = GL_LIGHT0;
        lightList.clear();

        // The floor: static, so it casts no volume; the caster: a dynamic box
        // floating over the middle of it.
        floor = std::make_unique<GeActor>(floorData(8, 80), actorAt(NxVec3(0, 0, 0), NxVec3(8, 8, 0.01f), false));
        caster = std::make_unique<GeActor>(boxData(NxVec3(0.5f, 0.5f, 0.5f)),
                                           actorAt(NxVec3(0, 0, 1.5f), NxVec3(0.5f, 0.5f, 0.5f), true));
        world.push_back(floor.get());
        world.push_back(caster.get());

        // A transparent red box; lit, it shows red over the floor.
        glass = std::make_unique<GeBlendableMesh>(boxData(NxVec3(0.4f, 0.4f, 0.25f)),
                                                  actorAt(GLASS, NxVec3(0.4f, 0.4f, 0.25f), true));
        glass->material.ambient[0] = glass->material.ambient[1] = glass->material.ambient[2] = 0;
        glass->material.diffuse[0] = 1;
        glass->material.diffuse[1] = glass->material.diffuse[2] = 0;
        glass->material.diffuse[3] = 0.5f;
        world.push_back(glass.get());

        // Two lights over the floor, left and right of the caster.
        for (float x : {-LIGHT_X, LIGHT_X}) {
            auto* light = new Light();
            light->setPosition(x, 0, 5);
            light->setColor(LIGHT_GREY, LIGHT_GREY, LIGHT_GREY, 1);
            light->inView = 1;
            lightList.push_back(light);
        }

        // A dark debug triangle lying on the floor, out of every shadow.
        debugView.triangles.push_back(
            {NxVec3(0.9f, 0.9f, 0.01f), NxVec3(1.6f, 0.9f, 0.01f), NxVec3(1.25f, 1.6f, 0.01f), DEBUG_COLOUR});
        debugRenderer.renderable = &debugView;
        debugRenderer.visible = 1;

        // The camera behind and above the origin, looking down on it.
        mouseCamera = camera;
        GeCamera::rotate(0.0f, 0.6f);
        camera->updateSelf();
    }

    void TearDown() override {
        world.clear();
        hud.clear();
        sortedBranch.clear();
        debugRenderer.renderable = nullptr;
        debugRenderer.visible = 0;
        for (Light* light : lightList) delete light;
        lightList.clear();
        floor.reset();
        caster.reset();
        glass.reset();
        camera->clear();
        delete camera;
        camera = mouseCamera = nullptr;
        delete shaderBranch;
        shaderBranch = nullptr;
        testphysics::stop();
        GlTest::TearDown();
    }

    NxActor* actorAt(const NxVec3& position, const NxVec3& half, bool dynamic) {
        NxBoxShapeDesc box;
        box.dimensions = half;
        NxBodyDesc body;
        body.flags = NX_BF_DISABLE_GRAVITY;
        NxActorDesc desc;
        desc.shapes.push_back(&box);
        if (dynamic) {
            desc.body = &body;
            desc.density = 1;
        }
        desc.globalPose.t = position;
        NxActor* actor = physXWrapper.scene->createActor(desc);
        EXPECT_NE(actor, nullptr);
        return actor;
    }

    // The window pixel that shows the world point, as the camera sees it.
    static std::array<int, 2> pixelOf(const NxVec3& p) {
        camera->enter();
        GLdouble modelview[16], projection[16], x = 0, y = 0, z = 0;
        GLint viewport[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        gluProject(p.x, p.y, p.z, modelview, projection, viewport, &x, &y, &z);
        glLoadIdentity();
        return {static_cast<int>(x), static_cast<int>(y)};
    }

    // The white floor at p, lit by the global ambient and the lights named.
    static int floorLevel(const NxVec3& p, std::initializer_list<float> lightXs, float ambient) {
        double level = ambient;
        for (float lx : lightXs) {
            const double dx = lx - p.x, dy = -p.y, dz = 5 - p.z;
            level += LIGHT_GREY * std::max(0.0, dz / std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        return static_cast<int>(std::lround(std::min(level, 1.0) * 255));
    }

    Rgb seen(const NxVec3& p) const {
        const auto px = pixelOf(p);
        return probe.at(px[0], px[1]);
    }

    void expectGrey(const NxVec3& p, int level, const char* what) const {
        const Rgb c = seen(p);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], level, TOLERANCE) << what << ", channel " << i;
    }

    // Draws one frame with the transparent box in the sorted pass, and one
    // without it; checks what both structures share.
    void drawAndCheckTheSharedParts() {
        renderFrame();
        const NxVec3 glassTop = GLASS + NxVec3(0, 0, 0.25f);
        const Rgb floorUnderGlass = seen(glassTop);
        sortedBranch.insert(glass.get());
        renderFrame();
        const Rgb throughGlass = seen(glassTop);
        // Half the floor, plus half the lit red of the box (the global
        // ambient does not reach it: its ambient colour is black).
        EXPECT_NEAR(throughGlass[1], floorUnderGlass[1] / 2, TOLERANCE) << "blended over the floor";
        EXPECT_GT(throughGlass[0], floorUnderGlass[0] / 2 + 60) << "the box is lit by the lights in view";

        const Rgb debug = seen(DEBUG_MARK);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(debug[i], 0x30) << "the debug view, drawn last in its own colour";

        const Rgb block = probe.at(probe.x + 2, probe.y + 2);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(block[i], HUD_COLOUR[i]) << "the HUD, on top and untouched";
    }

    // Points of the floor: in the caster's shadow of the left light only, of
    // the right light only, of both, and of neither. The last light's shadow
    // also lies under the HUD block, where its stencil count stays.
    const NxVec3 shadowOfLeft{1.2f, 0, 0};
    const NxVec3 shadowOfRight{-1.2f, 0, 0};
    const NxVec3 shadowOfBoth{0, -0.3f, 0};
    const NxVec3 inNoShadow{1.2f, -1.2f, 0};
    const NxVec3 underTheBlock{-0.9f, 0.3f, 0};

    HudProbe probe;
    NxDebugRenderable debugView;
    std::unique_ptr<GeActor> floor, caster;
    std::unique_ptr<GeBlendableMesh> glass;
};

TEST_F(FrameImage, VolumeShadowsLightEachPointByTheLightsThatReachIt) {
    settings.flags |= FLAG_VOLUME_SHADOWS;
    const auto block = pixelOf(underTheBlock);
    probe.x = block[0] - 2;
    probe.y = block[1] - 2;
    drawAndCheckTheSharedParts();

    expectGrey(shadowOfLeft, floorLevel(shadowOfLeft, {LIGHT_X}, AMBIENT), "lit by the right light only");
    expectGrey(shadowOfRight, floorLevel(shadowOfRight, {-LIGHT_X}, AMBIENT), "lit by the left light only");
    expectGrey(shadowOfBoth, floorLevel(shadowOfBoth, {}, AMBIENT), "the ambient pass alone");
    expectGrey(inNoShadow, floorLevel(inNoShadow, {-LIGHT_X, LIGHT_X}, AMBIENT), "lit by both");
}

TEST_F(FrameImage, SinglePassLightsEveryPointByEveryLight) {
    drawAndCheckTheSharedParts();
    for (const NxVec3& p : {shadowOfLeft, shadowOfRight, shadowOfBoth, inNoShadow}) {
        expectGrey(p, floorLevel(p, {-LIGHT_X, LIGHT_X}, AMBIENT), "no shadows");
    }
}

}  // namespace
