// The game's Phong shader against its plain form (data/plain_phong.vert and
// .frag: a path for each pass, chosen by branches). The game's shader does
// the same lighting with one loop for every pass and the pass's constants
// worked out per vertex; it must draw the very same pixels in every pass (the
// ambient pass, each light's pass and the all-lights pass), compared as
// floats before they are rounded to 8 bits, so that even a change in the
// order of the sums shows. Each scene of the table is a grid whose normals
// turn across it (coarse, so the normals are interpolated between vertices),
// drawn once per pass by each shader, with its own material, texture and
// lights.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/mesh_geometry.h"
#include "mesh_fixtures.h"
#include "shader_fixture.h"

namespace {

using Rgb = std::array<float, 3>;

struct LightSpec {
    int index;   // GL_LIGHT0 + index
    Rgb diffuse;
    Rgb specular;
    std::array<float, 4> position;   // eye space
    float constant, linear, quadratic;
    bool enabled;
};

enum class TextureKind { Image4x4, None, OneBlackTexel, OneColouredTexel };

struct Scene {
    const char* name;
    std::array<float, 4> ambient, diffuse, specular;
    float shininess;
    Rgb globalAmbient;
    TextureKind texture;
    std::vector<LightSpec> lights;
};

void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

const std::vector<LightSpec> THREE_LIGHTS = {
    {0, {0.9f, 0.8f, 0.7f}, {0.9f, 0.8f, 0.7f}, {3, 1, 2, 1}, 1, 0, 0.02f, true},
    {1, {0.2f, 0.2f, 0.2f}, {0.2f, 0.2f, 0.2f}, {0, 0, 3, 1}, 1, 0, 0, false},   // disabled, between two enabled
    {2, {0.3f, 0.6f, 1.0f}, {1.0f, 0.4f, 0.1f}, {-4, -1, 1, 1}, 0.5f, 0.2f, 0.01f, true},
    {4, {0.5f, 0.5f, 0.4f}, {0.6f, 0.6f, 0.6f}, {0.5f, 3, 0.5f, 1}, 2, 0, 0, true},
};

std::vector<LightSpec> eightLights() {
    std::vector<LightSpec> lights;
    for (int i = 0; i < 8; ++i) {
        const float x = -3.5f + i, c = 0.1f + 0.1f * i;
        lights.push_back({i, {c, 0.8f - c, 0.4f}, {0.3f, c, 0.5f}, {x, 0.5f * (i % 3), 1.5f + 0.25f * i, 1},
                          1, 0.05f * i, 0.01f, true});
    }
    return lights;
}

const Scene SCENES[] = {
    {"PhongTextured", {0.5f, 0.6f, 0.7f, 1}, {0.8f, 0.7f, 0.6f, 0.9f}, {0.5f, 0.5f, 0.5f, 1}, 16,
     {0.3f, 0.3f, 0.3f}, TextureKind::Image4x4, THREE_LIGHTS},
    {"ShininessZeroUntextured", {0.6f, 0.5f, 0.4f, 1}, {0.6f, 0.4f, 0.2f, 0.75f}, {0.5f, 0.5f, 0.5f, 1}, 0,
     {0.1f, 0.1f, 0.1f}, TextureKind::None, THREE_LIGHTS},
    {"LambertOneBlackTexel", {0.7f, 0.7f, 0.7f, 1}, {0.9f, 0.9f, 0.9f, 1}, {0, 0, 0, 1}, 0,
     {0.2f, 0.1f, 0.0f}, TextureKind::OneBlackTexel, THREE_LIGHTS},
    {"SharpHighlightOneTexel", {0.5f, 0.5f, 0.5f, 1}, {0.4f, 0.5f, 0.6f, 0.5f}, {1, 1, 1, 1}, 90,
     {0.1f, 0.1f, 0.1f}, TextureKind::OneColouredTexel, THREE_LIGHTS},
    {"EightLights", {0.3f, 0.3f, 0.3f, 1}, {0.7f, 0.7f, 0.7f, 1}, {0.4f, 0.4f, 0.4f, 1}, 8,
     {0.2f, 0.2f, 0.2f}, TextureKind::Image4x4, eightLights()},
};

std::string readSource(const char* name) {
    std::ifstream in(std::string(KUVO_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ShaderPlainForm : public ShaderTest, public ::testing::WithParamInterface<Scene> {
protected:
    void SetUp() override {
        ShaderTest::SetUp();
        if (HasFatalFailure()) return;
        std::string console;
        game = buildBranch(&console);
        ASSERT_NE(game->program, 0u) << console;
        const std::string plainVert = readSource("plain_phong.vert"), plainFrag = readSource("plain_phong.frag");
        ASSERT_FALSE(plainVert.empty() || plainFrag.empty());
        writeFile(VERT_PATH, plainVert);
        writeFile(FRAG_PATH, plainFrag);
        plain = buildBranch(&console);
        ASSERT_NE(plain->program, 0u) << console;
        grid = std::make_unique<MeshGeometry>(newMeshData(gridMesh(10, 10, 2.0, 2.0)));
        // Float colours, so that the two shaders' results are compared before
        // they are rounded to 8 bits.
        ASSERT_TRUE(makeFramebuffer(SIZE, GL_RGBA32F, &floatFramebuffer, &colour, &depth));
    }
    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glDeleteFramebuffers(1, &floatFramebuffer);
        glDeleteRenderbuffers(1, &colour);
        glDeleteRenderbuffers(1, &depth);
        grid.reset();
        glBindTexture(GL_TEXTURE_2D, 0);
        if (texture != 0) glDeleteTextures(1, &texture);
        if (game != nullptr) releaseBranch(*game);
        if (plain != nullptr) releaseBranch(*plain);
        ShaderTest::TearDown();
    }

    void bindTexture(TextureKind kind) {
        if (kind == TextureKind::None) return;   // texture 0, as untextured meshes have it
        std::vector<uint8_t> texels;
        int size = 1;
        if (kind == TextureKind::Image4x4) {
            size = 4;
            for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {uint8_t(255 - 13 * i), uint8_t(90 + 9 * i), 200, 255});
        } else if (kind == TextureKind::OneBlackTexel) {
            texels = {0, 0, 0, 255};
        } else {
            texels = {200, 120, 40, 255};
        }
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }

    // Lights the way the game's Light does: enabled ones marked by an ambient
    // alpha of 0, disabled ones by 1, each keeping its colours and position.
    static void placeLights(const std::vector<LightSpec>& lights) {
        for (const LightSpec& l : lights) {
            setLight(l.index, l.diffuse, l.position, l.quadratic);
            const GLenum light = GL_LIGHT0 + l.index;
            const float specular[4] = {l.specular[0], l.specular[1], l.specular[2], 1};
            glLightfv(light, GL_SPECULAR, specular);
            glLightf(light, GL_CONSTANT_ATTENUATION, l.constant);
            glLightf(light, GL_LINEAR_ATTENUATION, l.linear);
            if (!l.enabled) {
                const float off[4] = {0, 0, 0, 1};
                glLightfv(light, GL_AMBIENT, off);
                glDisable(light);
            }
        }
    }

    std::vector<float> draw(GeBranchShader& branch, int32_t lightNumber) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPushMatrix();
        glTranslatef(0, 0, -5);
        branch.lightNumber = lightNumber;
        branch.enter();
        grid->draw();
        branch.leave();
        glPopMatrix();
        std::vector<float> rgba(4 * SIZE * SIZE);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_FLOAT, rgba.data());
        return rgba;
    }

    std::unique_ptr<GeBranchShader> game, plain;
    std::unique_ptr<MeshGeometry> grid;
    GLuint texture = 0;
    GLuint floatFramebuffer = 0, colour = 0, depth = 0;
};

int litPixels(const std::vector<float>& rgba) {
    int lit = 0;
    for (size_t p = 0; p < rgba.size(); p += 4) lit += rgba[p] + rgba[p + 1] + rgba[p + 2] > 0.05f;
    return lit;
}

TEST_P(ShaderPlainForm, EveryPassDrawsTheSamePixels) {
    const Scene& scene = GetParam();
    setMaterial(scene.ambient, scene.diffuse, scene.specular, scene.shininess);
    setGlobalAmbient(scene.globalAmbient);
    bindTexture(scene.texture);
    placeLights(scene.lights);

    // The ambient pass, each light's pass (a disabled light's too: the pass
    // names its light), the all-lights pass, and two values that also mean
    // all lights.
    std::vector<int32_t> passes = {-2};
    for (const LightSpec& l : scene.lights) passes.push_back(l.index);
    for (int32_t n : {-1, 8, -3}) passes.push_back(n);
    for (int32_t pass : passes) {
        SCOPED_TRACE("lightNumber " + std::to_string(pass));
        const std::vector<float> expected = draw(*plain, pass);
        const std::vector<float> actual = draw(*game, pass);
        ASSERT_GT(litPixels(expected), SIZE * SIZE / 8) << "the pass draws a good part of the grid";
        int differing = 0;
        float largest = 0;
        for (size_t i = 0; i < expected.size(); i += 4) {
            float worst = 0;
            for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(expected[i + c] - actual[i + c]));
            differing += worst > 0;
            largest = std::max(largest, worst);
        }
        EXPECT_EQ(differing, 0) << "pixels that differ; the largest difference is " << largest;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, ShaderPlainForm, ::testing::ValuesIn(SCENES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
