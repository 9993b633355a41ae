// What the game's Phong shader draws, read back from the framebuffer: a quad
// 5 units in front of the eye lit by point lights at the eye (centre pixel:
// the normal, the light and the view all point the same way, so the expected
// colours follow from the lighting sums alone).

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "shader_fixture.h"

namespace {

// Quadratic attenuation 0.01 at distance 5: 1 / (1 + 0.25).
constexpr float ATTENUATION = 0.8f;
constexpr std::array<float, 4> EYE = {0, 0, 0, 1};

}  // namespace

class ShadingTest : public ShaderTest {
protected:
    void SetUp() override {
        ShaderTest::SetUp();
        std::string console;
        branch = buildBranch(&console);
        ASSERT_NE(branch->program, 0u) << console;
    }
    void TearDown() override {
        if (branch != nullptr) releaseBranch(*branch);
        ShaderTest::TearDown();
    }

    // Draws the quad through the scope for one pass.
    std::array<float, 4> drawPass(int32_t lightNumber) {
        glClear(GL_COLOR_BUFFER_BIT);
        branch->lightNumber = lightNumber;
        branch->enter();
        drawQuad();
        branch->leave();
        return centrePixel();
    }

    std::unique_ptr<GeBranchShader> branch;
};

// Three coloured lights (red 0, green 1, blue 2) and a global ambient, with
// every light enabled as fixed function would have them: each pass must take
// exactly its own share.
TEST_F(ShadingTest, EachPassAddsOnlyItsOwnLighting) {
    setGlobalAmbient({0.2f, 0.3f, 0.4f});
    setMaterial({0.5f, 0.5f, 1.0f, 1}, {0.8f, 0.6f, 0.4f, 1}, {0.2f, 0.2f, 0.2f, 1}, 20.0f);
    setLight(0, {1, 0, 0}, EYE, 0.01f);
    setLight(1, {0, 1, 0}, EYE, 0.01f);
    setLight(2, {0, 0, 1}, EYE, 0.01f);
    for (int i = 0; i < 3; ++i) glEnable(GL_LIGHT0 + i);
    glBindTexture(GL_TEXTURE_2D, 0);

    const std::array<float, 3> ambient = {0.2f * 0.5f, 0.3f * 0.5f, 0.4f * 1.0f};
    // Diffuse plus full specular (the half vector is the normal) per light.
    const std::array<float, 3> lights = {ATTENUATION * (0.8f + 0.2f), ATTENUATION * (0.6f + 0.2f),
                                         ATTENUATION * (0.4f + 0.2f)};
    struct Pass {
        int32_t lightNumber;
        std::array<float, 4> expected;
        const char* what;
    };
    const Pass passes[] = {
        {-2, {ambient[0], ambient[1], ambient[2], 1}, "ambient pass: global ambient x material ambient"},
        {2, {0, 0, lights[2], 1}, "additive pass of light 2: its diffuse and specular alone"},
        {0, {lights[0], 0, 0, 1}, "additive pass of light 0"},
        {-1, {ambient[0] + lights[0], ambient[1] + lights[1], ambient[2] + lights[2], 1},
         "all lights plus ambient"},
    };
    for (const Pass& pass : passes) expectColor(drawPass(pass.lightNumber), pass.expected, pass.what);
}

TEST_F(ShadingTest, AttenuationFollowsTheThreeTerms) {
    setMaterial({0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, 1.0f);
    const std::array<float, 3> white = {1, 1, 1};
    struct Case {
        float constant, linear, quadratic;
    };
    for (const Case c : {Case{1, 0, 0}, Case{2, 0, 0}, Case{1, 0.2f, 0}, Case{0.5f, 0.1f, 0.02f}}) {
        setLight(0, white, EYE, c.quadratic);
        glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, c.constant);
        glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, c.linear);
        const float expected = 1.0f / (c.constant + c.linear * 5.0f + c.quadratic * 25.0f);
        expectColor(drawPass(0), {expected, expected, expected, 1}, "one light, attenuated");
    }
}

TEST_F(ShadingTest, AQuadFacingTheLightIsBrighterThanOneEdgeOn) {
    setMaterial({0, 0, 0, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.5f, 0.5f, 0.5f, 1}, 10.0f);
    setLight(0, {1, 1, 1}, EYE, 0.0f);
    const std::array<float, 4> facing = drawPass(-1);
    // The same light moved into the quad's plane: it grazes the surface.
    setLight(0, {1, 1, 1}, {100, 0, -5, 1}, 0.0f);
    const std::array<float, 4> edgeOn = drawPass(-1);
    // Half way between: Lambert's cosine.
    setLight(0, {1, 1, 1}, {5, 0, 0, 1}, 0.0f);
    const std::array<float, 4> slanted = drawPass(-1);

    EXPECT_NEAR(facing[0], 1.0f, 2.5f / 255.0f);   // 0.8 diffuse + 0.5 specular, clamped
    EXPECT_LT(edgeOn[0], 3.0f / 255.0f);
    const float cosine = 5.0f / std::sqrt(50.0f);
    EXPECT_GT(slanted[0], 0.8f * cosine - 3.0f / 255.0f);
    EXPECT_LT(slanted[0], facing[0]);
    EXPECT_GT(slanted[0], edgeOn[0]);
}

TEST_F(ShadingTest, AnUntexturedQuadIsLitNotBlack) {
    setMaterial({0, 0, 0, 1}, {0.6f, 0.4f, 0.2f, 0.75f}, {0, 0, 0, 1}, 1.0f);
    setLight(0, {1, 1, 1}, EYE, 0.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    expectColor(drawPass(-1), {0.6f, 0.4f, 0.2f, 0.75f}, "texture 0 bound");
}

TEST_F(ShadingTest, ATexturedQuadIsModulatedByTheTexture) {
    setMaterial({0, 0, 0, 1}, {0.6f, 0.8f, 1.0f, 0.5f}, {0, 0, 0, 1}, 1.0f);
    setLight(0, {1, 1, 1}, EYE, 0.0f);
    // A 1x1 texture is also a texture (the shader tells texture 0 apart from one).
    for (int size : {2, 1}) {
        const uint8_t texel[4] = {128, 255, 64, 128};
        uint8_t image[2 * 2 * 4];
        for (int i = 0; i < 4; ++i) std::copy(texel, texel + 4, image + 4 * i);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, image);
        // Alpha: the diffuse material's times the texture's.
        expectColor(drawPass(-1), {0.6f * 128 / 255, 0.8f, 1.0f * 64 / 255, 0.5f * 128 / 255},
                    size == 2 ? "lit colour times texel, 2x2" : "lit colour times texel, 1x1");
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
    }
}
