/*
 * Gives each shader test its drawing state: a shared RGBA8 framebuffer made once and kept, a fresh
 * temporary working directory holding copies of the two shader sources, settings with the
 * custom-shader flag, and an orthographic view with lighting and modulating texture on. TearDown
 * undoes the per-test state and removes the directory. The remaining helpers set lights and
 * materials, build and release a shader branch, and read pixels back.
 */
#include "shader_fixture.h"

#include <unistd.h>

#include <fstream>

#include "engine/settings.h"

// Zero until the first test makes it; never deleted, so later tests bind the same one.
GLuint ShaderTest::framebuffer = 0;

::testing::AssertionResult ShaderTest::makeFramebuffer(int size, GLenum colourFormat, GLuint* framebuffer,
                                                       GLuint* colour, GLuint* depth) {
    // Fails before generating any GL names, so the out-arguments stay untouched.
    if (!GLEW_VERSION_3_0) return ::testing::AssertionFailure() << "needs shaders and framebuffer objects";
    glGenRenderbuffers(1, colour);
    glBindRenderbuffer(GL_RENDERBUFFER, *colour);
    glRenderbufferStorage(GL_RENDERBUFFER, colourFormat, size, size);
    glGenRenderbuffers(1, depth);
    glBindRenderbuffer(GL_RENDERBUFFER, *depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size, size);
    glGenFramebuffers(1, framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, *colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, *depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return ::testing::AssertionFailure() << "the test framebuffer is not complete";
    }
    return ::testing::AssertionSuccess();
}

void ShaderTest::SetUp() {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    // The renderbuffer names are not kept, but the renderbuffers stay attached to the kept
    // framebuffer.
    if (framebuffer == 0) {
        GLuint colour = 0, depth = 0;  // kept with the framebuffer
        ASSERT_TRUE(makeFramebuffer(SIZE, GL_RGBA8, &framebuffer, &colour, &depth));
    }
    // Saved before mkdtemp can fail, and dir_ is set only after it succeeds, so TearDown restores
    // the directory and never removes an empty path.
    previous_ = std::filesystem::current_path();
    // mkdtemp rewrites the Xs in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/kuvo-shader-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The source paths include "shader/", so this directory must exist before the copies.
    std::filesystem::create_directory(dir_ / "shader");
    const std::filesystem::path data = std::filesystem::path(KUVO_SOURCE_DIR) / "data";
    std::filesystem::copy_file(data / VERT_PATH, dir_ / VERT_PATH);
    std::filesystem::copy_file(data / FRAG_PATH, dir_ / FRAG_PATH);
    // buildBranch reads the sources relative to the current directory, so this must come after the
    // copies.
    std::filesystem::current_path(dir_);

    settings.flags = DEFAULT_FLAGS | FLAG_CUSTOM_SHADER;
    shaderProgramStack.clear();

    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, SIZE, SIZE);
    glMatrixMode(GL_PROJECTION);
    // Four units over 64 pixels: 16 pixels a unit, so drawQuad's square from -1 to 1 covers pixels
    // 16 to 47; eye depth 5 lies between near 1 and far 20.
    glOrtho(-2.0, 2.0, -2.0, 2.0, 1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    resetLighting();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ShaderTest::TearDown() {
    GlTest::TearDown();
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    shaderProgramStack.clear();
    // Leaves the temporary directory before removing it.
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

void ShaderTest::writeFile(const char* path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::unique_ptr<GeBranchShader> ShaderTest::buildBranch(std::string* console) {
    ::testing::internal::CaptureStdout();
    auto branch = std::make_unique<GeBranchShader>();
    *console = ::testing::internal::GetCapturedStdout();
    return branch;
}

void ShaderTest::releaseBranch(const GeBranchShader& branch) {
    if (branch.program == 0) return;
    // The attached shader names are fetched while the program still exists; two slots match the
    // vertex and fragment shader.
    GLuint shaders[2] = {0, 0};
    GLsizei count = 0;
    glGetAttachedShaders(branch.program, 2, &count, shaders);
    glDeleteProgram(branch.program);
    for (GLsizei i = 0; i < count; ++i) glDeleteShader(shaders[i]);
}

void ShaderTest::resetLighting() {
    // Alpha 1 marks a light off; setLight's alpha of 0 marks it on.
    const float off[4] = {0, 0, 0, 1};   // OpenGL's initial ambient: marked off
    for (int i = 0; i < 8; ++i) {
        // setLight enables the light; the two calls after it overwrite its on-mark and disable it
        // again.
        setLight(i, {0, 0, 0}, {0, 0, 0, 1}, 0.0f);
        glLightfv(GL_LIGHT0 + i, GL_AMBIENT, off);
        glDisable(GL_LIGHT0 + i);
    }
    setGlobalAmbient({0, 0, 0});
    setMaterial({0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, 0.0f);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void ShaderTest::setLight(int index, std::array<float, 3> color, std::array<float, 4> position,
                          float quadratic) {
    const GLenum light = GL_LIGHT0 + index;
    const float rgba[4] = {color[0], color[1], color[2], 1.0f};
    // Black, with the alpha of 0 by which Light::enable marks a light on for
    // the shader's all-lights pass.
    const float ambient[4] = {0, 0, 0, 0};
    glEnable(light);
    glLightfv(light, GL_AMBIENT, ambient);
    glLightfv(light, GL_DIFFUSE, rgba);
    glLightfv(light, GL_SPECULAR, rgba);
    // Under the identity modelview matrix: eye space.
    glLightfv(light, GL_POSITION, position.data());
    // With constant 1 and linear 0, a quadratic of 0 means no attenuation.
    glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightf(light, GL_LINEAR_ATTENUATION, 0.0f);
    glLightf(light, GL_QUADRATIC_ATTENUATION, quadratic);
}

void ShaderTest::setMaterial(std::array<float, 4> ambient, std::array<float, 4> diffuse,
                             std::array<float, 4> specular, float shininess) {
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient.data());
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular.data());
    glMaterialf(GL_FRONT, GL_SHININESS, shininess);
}

void ShaderTest::setGlobalAmbient(std::array<float, 3> color) {
    const float rgba[4] = {color[0], color[1], color[2], 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, rgba);
}

void ShaderTest::drawQuad() {
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 0);
    glVertex3f(-1, -1, -5);
    glTexCoord2f(1, 0);
    glVertex3f(1, -1, -5);
    glTexCoord2f(1, 1);
    glVertex3f(1, 1, -5);
    glTexCoord2f(0, 1);
    glVertex3f(-1, 1, -5);
    glEnd();
}

std::array<float, 4> ShaderTest::centrePixel() {
    uint8_t rgba[4] = {0, 0, 0, 0};
    glReadPixels(SIZE / 2, SIZE / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Each byte maps to 0..1, so 128 becomes about 0.502.
    return {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f};
}

GLint ShaderTest::currentProgram() {
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

void expectColor(const std::array<float, 4>& actual, const std::array<float, 4>& expected,
                 const char* what) {
    static const char* const names[4] = {"red", "green", "blue", "alpha"};
    for (int i = 0; i < 4; ++i) {
        // 2.5 levels of 255 lets rounding differ by up to two levels per channel.
        EXPECT_NEAR(actual[i], expected[i], 2.5f / 255.0f) << what << ", " << names[i];
    }
}
