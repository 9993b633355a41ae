#pragma once
// The test program's window (tests/support) for the shader tests, and an
// RGBA8 framebuffer with depth that every test draws into, so alpha can be
// read back whatever the window's visual. Each test runs in a fresh working
// directory that holds copies of the game's two shader sources under
// "shader/", which a test may replace, empty or remove before it builds a
// shader branch.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/ge_branch_shader.h"
#include "gl_test.h"

constexpr const char* VERT_PATH = "shader/phong_basic.vert";
constexpr const char* FRAG_PATH = "shader/phong_basic.frag";

class ShaderTest : public GlTest {
public:
    static constexpr int SIZE = 64;

protected:
    void SetUp() override;
    void TearDown() override;

    static void writeFile(const char* path, const std::string& text);
    // Builds a branch in the current directory; `console` receives what it printed.
    static std::unique_ptr<GeBranchShader> buildBranch(std::string* console);
    static void releaseBranch(const GeBranchShader& branch);

    // Every light black, disabled and at the origin with no attenuation; no
    // global ambient; a white material; no texture.
    static void resetLighting();
    // Colours, places and enables the light as the game's Light does.
    static void setLight(int index, std::array<float, 3> color, std::array<float, 4> position,
                         float quadratic);
    static void setMaterial(std::array<float, 4> ambient, std::array<float, 4> diffuse,
                            std::array<float, 4> specular, float shininess);
    static void setGlobalAmbient(std::array<float, 3> color);

    // A 2x2 quad facing +z at eye depth 5, filling the middle half of the
    // framebuffer, with texture coordinates 0..1.
    static void drawQuad();
    // RGBA of the framebuffer's centre pixel, 0..1.
    static std::array<float, 4> centrePixel();
    static GLint currentProgram();

    // Makes and binds a size x size framebuffer: colour of colourFormat, depth
    // with stencil. The names of the framebuffer and of its two renderbuffers
    // go into the arguments.
    static ::testing::AssertionResult makeFramebuffer(int size, GLenum colourFormat, GLuint* framebuffer,
                                                      GLuint* colour, GLuint* depth);

    // Made by the first test and kept, as the window is.
    static GLuint framebuffer;

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

// Colour channels compared to 8-bit precision.
void expectColor(const std::array<float, 4>& actual, const std::array<float, 4>& expected,
                 const char* what);
