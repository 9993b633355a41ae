#include "gl_test.h"

#include <GLFW/glfw3.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/settings.h"
#include "platform/glfw/glfw2.h"

namespace testgl {

namespace {

// GLFW's own words for its last failure, for the failure message.
std::string lastGlfwError;

void recordGlfwError(int code, const char* description) {
    lastGlfwError = std::to_string(code) + ": " + (description ? description : "");
}

}  // namespace

bool startGlfw() {
    glfwSetErrorCallback(recordGlfwError);
    // Xvfb now and then drops a new client right after accepting it (GLFW
    // then reports "Failed to open display"): about one connection in five
    // when a process connects and disconnects in a tight loop, rarely when
    // test programs start side by side under ctest -j. A few tries ride over
    // it; a display that is really missing still fails every try.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (glfw2::init()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

::testing::AssertionResult openWindow() {
    if (!glfw2::windowOpen()) {
        if (!startGlfw()) return ::testing::AssertionFailure() << "GLFW cannot start (" << lastGlfwError << ")";
        // Depth and stencil as the machine offers them nearest to what the
        // shadow passes need (Mesa under Xvfb gives 24 and 8).
        if (!glfw2::openWindow(WIDTH, HEIGHT, 0, 0, 0, 0, 24, 8, glfw2::WINDOW)) {
            return ::testing::AssertionFailure()
                   << "no OpenGL window of " << WIDTH << "x" << HEIGHT << " (" << lastGlfwError << ")";
        }
        const GLenum glew = glewInit();
        if (glew != GLEW_OK) {
            return ::testing::AssertionFailure()
                   << "GLEW: " << reinterpret_cast<const char*>(glewGetErrorString(glew));
        }
    }
    if (!glewGetExtension("GL_ARB_vertex_buffer_object")) {
        return ::testing::AssertionFailure() << "no GL_ARB_vertex_buffer_object";
    }
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    if (stencilBits < 8) return ::testing::AssertionFailure() << "only " << stencilBits << " stencil bits";
    return ::testing::AssertionSuccess();
}

void resetState() {
    if (glUseProgram != nullptr) glUseProgram(0);
    if (glBindFramebuffer != nullptr) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glViewport(0, 0, WIDTH, HEIGHT);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (GLenum capability : {GL_LIGHTING, GL_TEXTURE_2D, GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE,
                              GL_STENCIL_TEST}) {
        glDisable(capability);
    }
    for (int i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + i);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LESS);
    glBlendFunc(GL_ONE, GL_ZERO);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glBindTexture(GL_TEXTURE_2D, 0);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    while (glGetError() != GL_NO_ERROR) {
    }
}

std::vector<uint8_t> readColor() {
    std::vector<uint8_t> pixels(static_cast<size_t>(WIDTH) * HEIGHT * 4);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::vector<uint8_t> readStencil() {
    std::vector<uint8_t> values(static_cast<size_t>(WIDTH) * HEIGHT);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, values.data());
    return values;
}

std::array<uint8_t, 4> pixel(int x, int y) {
    std::array<uint8_t, 4> rgba{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

}  // namespace testgl

void GlTest::SetUp() {
    ASSERT_TRUE(testgl::openWindow());
    settings = Settings{};
    settings.flags = DEFAULT_FLAGS;
    settings.mipmapMode = 2;
    settings.width = WIDTH;
    settings.height = HEIGHT;
    settings.aspect = static_cast<float>(WIDTH) / HEIGHT;
    settings.depth = 32;
    settings.frequency = 60;
    settings.halfWidth = WIDTH / 2;
    settings.halfHeight = HEIGHT / 2;
    testgl::resetState();
}

void GlTest::TearDown() {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
