// The frame's pass structure, observed from inside the scene graph: a probe
// node under the world records, every time a pass draws it, which pass it is
// (the shader's light number), which OpenGL lights are on and the stencil and
// blending state; its shadow-volume hook records which light's volumes are
// drawn. The game's own start-up pieces build the graph: the window layer,
// GLEW, the physics world, the shader branch and the follow camera.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/app_objects.h"
#include "app/input.h"
#include "app/main_loop.h"
#include "engine/ge_camera.h"
#include "engine/ge_node.h"
#include "engine/light.h"
#include "engine/settings.h"
#include "gl_test.h"
#include "physics_test.h"
#include "platform/glfw/glfw2.h"

namespace {

struct DrawRecord {
    int32_t lightNumber;
    uint32_t enabledLights;   // bit i: GL_LIGHT0 + i enabled
    bool stencilTest;
    bool blending;
    float ambient;            // red of the global ambient
};

class PassProbe : public GeNode {
public:
    void render() override {
        uint32_t enabled = 0;
        for (int i = 0; i < 8; ++i) {
            if (glIsEnabled(GL_LIGHT0 + i)) enabled |= 1u << i;
        }
        GLfloat ambient[4];
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
        draws.push_back({shaderBranch->lightNumber, enabled, glIsEnabled(GL_STENCIL_TEST) == GL_TRUE,
                         glIsEnabled(GL_BLEND) == GL_TRUE, ambient[0]});
    }
    void renderShadowVolume(Light* light) override { shadowLights.push_back(light->glLight); }

    std::vector<DrawRecord> draws;
    std::vector<int32_t> shadowLights;
};

class FramePasses : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        settings.flags = 0;
        ASSERT_TRUE(testphysics::start());
        testing::internal::CaptureStdout();   // no shader sources here: fixed function
        shaderBranch = new GeBranchShader();
        testing::internal::GetCapturedStdout();
        camera = new GeCamera(35.0f, settings.aspect, 6.0f, 600.0f);
        camera->push_back(shaderBranch);
        shaderBranch->push_back(&world);
        world.push_back(&probe);
        nextLightId = GL_LIGHT0;
        lightList.clear();
    }

    void TearDown() override {
        world.clear();
        for (Light* light : lightList) delete light;
        lightList.clear();
        delete camera;
        camera = nullptr;
        delete shaderBranch;
        shaderBranch = nullptr;
        testphysics::stop();
        GlTest::TearDown();
    }

    // Lights in list order; those named in view are marked so.
    std::vector<Light*> makeLights(int count, std::vector<int> inView) {
        std::vector<Light*> made;
        for (int i = 0; i < count; ++i) {
            Light* light = new Light();
            light->setColor(1, 1, 1, 1);
            lightList.push_back(light);
            made.push_back(light);
        }
        for (int index : inView) made[index]->inView = 1;
        return made;
    }

    static float ambientRed() {
        GLfloat ambient[4];
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
        return ambient[0];
    }

    PassProbe probe;
};

TEST_F(FramePasses, VolumeShadowsWithoutLightsInViewDrawOnlyTheAmbientPass) {
    settings.flags = FLAG_VOLUME_SHADOWS;
    makeLights(2, {});
    renderFrame();
    ASSERT_EQ(probe.draws.size(), 1u);
    EXPECT_EQ(probe.draws[0].lightNumber, -2);
    EXPECT_EQ(probe.draws[0].enabledLights, 0u);
    EXPECT_EQ(probe.draws[0].ambient, 0.05f);
    EXPECT_TRUE(probe.shadowLights.empty());
    EXPECT_EQ(ambientRed(), 0.0f) << "the ambient pass leaves the global ambient at 0";
    EXPECT_EQ(shaderBranch->lightNumber, -1);
}

TEST_F(FramePasses, EachLightInViewGetsAShadowAndALitPassOfItsOwn) {
    settings.flags = FLAG_VOLUME_SHADOWS;
    std::vector<Light*> lights = makeLights(3, {0, 2});
    renderFrame();

    EXPECT_EQ(probe.shadowLights, (std::vector<int32_t>{GL_LIGHT0, GL_LIGHT2}));
    ASSERT_EQ(probe.draws.size(), 3u);
    EXPECT_EQ(probe.draws[0].lightNumber, -2);
    EXPECT_EQ(probe.draws[0].enabledLights, 0u);
    EXPECT_FALSE(probe.draws[0].stencilTest);
    const int32_t expectedNumbers[] = {0, 2};
    for (int pass = 0; pass < 2; ++pass) {
        const DrawRecord& lit = probe.draws[1 + pass];
        EXPECT_EQ(lit.lightNumber, expectedNumbers[pass]);
        EXPECT_EQ(lit.enabledLights, 1u << expectedNumbers[pass]) << "only its own light";
        EXPECT_TRUE(lit.stencilTest);
        EXPECT_TRUE(lit.blending);
    }
    // The next frame's ambient pass must start with no light enabled, and the
    // per-light state is popped before the HUD.
    for (Light* light : lights) EXPECT_EQ(light->on, 0);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(FramePasses, NinthLightNeverTakesPart) {
    settings.flags = FLAG_VOLUME_SHADOWS;
    std::vector<Light*> lights = makeLights(9, {8});
    ASSERT_EQ(lights[8]->valid, 0);
    renderFrame();
    EXPECT_TRUE(probe.shadowLights.empty());
    ASSERT_EQ(probe.draws.size(), 1u);
    EXPECT_EQ(lights[8]->on, 0);

    settings.flags = 0;
    probe.draws.clear();
    renderFrame();
    ASSERT_EQ(probe.draws.size(), 1u);
    EXPECT_EQ(probe.draws[0].enabledLights, 0u);
    EXPECT_EQ(lights[8]->on, 0);
}

TEST_F(FramePasses, SinglePassDrawsOnceWithEveryLightInViewAndKeepsThemOn) {
    settings.flags = 0;
    setAmbientLight(0.05f, 0.05f, 0.05f);
    std::vector<Light*> lights = makeLights(3, {0, 2});
    renderFrame();
    ASSERT_EQ(probe.draws.size(), 1u);
    EXPECT_EQ(probe.draws[0].lightNumber, -1);
    EXPECT_EQ(probe.draws[0].enabledLights, 0b101u);
    EXPECT_TRUE(probe.shadowLights.empty());
    EXPECT_EQ(lights[0]->on, 1);
    EXPECT_EQ(lights[1]->on, 0);
    EXPECT_EQ(lights[2]->on, 1);
    EXPECT_FLOAT_EQ(ambientRed(), 0.05f) << "the single pass leaves the ambient alone";

    // A light that leaves the view stays enabled in this structure.
    lights[0]->inView = 0;
    probe.draws.clear();
    renderFrame();
    EXPECT_EQ(probe.draws[0].enabledLights, 0b101u);
}

// F12 switches the structure at the next frame: on, it turns off the lights
// in view for the ambient pass; off, it brings back the 0.05 ambient that the
// volume-shadow frame took away.
TEST_F(FramePasses, TheVolumeShadowKeySwitchesTheStructureAtTheNextFrame) {
    makeLights(1, {0});
    settings.flags = 0;
    renderFrame();
    onKey(glfw2::KEY_F12, glfw2::PRESS);
    ASSERT_TRUE(settings.flags & FLAG_VOLUME_SHADOWS);
    probe.draws.clear();
    renderFrame();
    ASSERT_EQ(probe.draws.size(), 2u);
    EXPECT_EQ(probe.draws[0].lightNumber, -2);
    EXPECT_EQ(probe.draws[0].enabledLights, 0u);
    EXPECT_EQ(probe.draws[1].lightNumber, 0);

    onKey(glfw2::KEY_F12, glfw2::PRESS);
    ASSERT_FALSE(settings.flags & FLAG_VOLUME_SHADOWS);
    probe.draws.clear();
    renderFrame();
    ASSERT_EQ(probe.draws.size(), 1u);
    EXPECT_EQ(probe.draws[0].lightNumber, -1);
    EXPECT_FLOAT_EQ(probe.draws[0].ambient, 0.05f);
}

}  // namespace
