/*
 * One GLFW window with depth, stencil and a GL context is shared by every test. SetUpTestSuite
 * makes it once. SetUp puts OpenGL back into a known state before each test, with cleared buffers,
 * identity matrices and the usual capabilities off. TearDown fails any test that left an OpenGL
 * error, and readColor and readStencil copy the back buffer so tests can check what was drawn.
 */
#include "gl_window.h"

#include "app/settings.h"

GLFWwindow* GlWindowTest::window = nullptr;

// One window for the whole test program, never closed: closing the last
// context unloads Mesa's driver, after which the leak checker can no longer
// name (and so no longer suppress) the driver's own lasting allocations.
void GlWindowTest::SetUpTestSuite() {
    // Later suites only make the existing context current again.
    if (window != nullptr) {
        glfwMakeContextCurrent(window);
        return;
    }
    ASSERT_TRUE(glfwInit()) << "needs an X display";
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    window = glfwCreateWindow(WIDTH, HEIGHT, "Kuvo engine test", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    glfwMakeContextCurrent(window);
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
    ASSERT_TRUE(glewGetExtension("GL_ARB_vertex_buffer_object"));
}

void GlWindowTest::TearDownTestSuite() {}

void GlWindowTest::SetUp() {
    ASSERT_NE(window, nullptr);
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    // Tests compute pixel positions from WIDTH and HEIGHT, so the framebuffer must match them
    // exactly.
    ASSERT_EQ(width, WIDTH);
    ASSERT_EQ(height, HEIGHT);
    // Settings are rebuilt for each test, so a test that changes the window size in them does not
    // affect the next one.
    settings = Settings{};
    settings.flags = DEFAULT_FLAGS;
    settings.width = WIDTH;
    settings.height = HEIGHT;
    settings.aspect = static_cast<float>(WIDTH) / HEIGHT;

    glViewport(0, 0, WIDTH, HEIGHT);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    // Alignment 1 keeps rows tightly packed, so pixel (x, y) sits at y * WIDTH + x in the buffers
    // read back.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (GLenum capability : {GL_LIGHTING, GL_TEXTURE_2D, GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE,
                              GL_STENCIL_TEST}) {
        glDisable(capability);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glBindTexture(GL_TEXTURE_2D, 0);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Pending error flags are drained here so that TearDown's check sees only errors raised by the
    // test itself.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GlWindowTest::TearDown() {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

std::vector<uint8_t> GlWindowTest::readColor() {
    std::vector<uint8_t> pixels(static_cast<size_t>(WIDTH) * HEIGHT * 4);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::vector<uint8_t> GlWindowTest::readStencil() {
    std::vector<uint8_t> values(static_cast<size_t>(WIDTH) * HEIGHT);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, values.data());
    return values;
}
