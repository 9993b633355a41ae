/*
 * Tests a layer that offers GLFW 2 style calls on top of GLFW 3. The tests cover key codes
 * translated both ways, key events filtered so repeats are dropped, and calls answering zero when
 * no window is open. With a real X display they also cover the window size callback, depth and
 * stencil bits, the mouse wheel counter and the choice of full screen mode. The window tests share
 * the global reportedSizes, which recordSize fills. The fixture opens a fresh 320×240 window per
 * test and terminates GLFW afterwards.
 */
#include "platform/glfw/glfw2.h"

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <vector>

#include "gl_test.h"

namespace {

TEST(Glfw2Keys, OldNumberingMapsToGlfw3AndBack) {
    struct KeyCase {
        int ours;
        int glfw3;
    };
    const KeyCase cases[] = {
        {glfw2::KEY_SPACE, GLFW_KEY_SPACE}, {'W', GLFW_KEY_W}, {'A', GLFW_KEY_A},
        {'S', GLFW_KEY_S}, {'D', GLFW_KEY_D}, {'0', GLFW_KEY_0},
        {glfw2::KEY_ESC, GLFW_KEY_ESCAPE}, {glfw2::KEY_F1, GLFW_KEY_F1},
        {glfw2::KEY_F2, GLFW_KEY_F2}, {glfw2::KEY_F12, GLFW_KEY_F12},
        {glfw2::KEY_F25, GLFW_KEY_F25}, {glfw2::KEY_LSHIFT, GLFW_KEY_LEFT_SHIFT},
        {glfw2::KEY_RSHIFT, GLFW_KEY_RIGHT_SHIFT}, {glfw2::KEY_ENTER, GLFW_KEY_ENTER},
        {glfw2::KEY_KP_0 + 9, GLFW_KEY_KP_9}, {glfw2::KEY_MENU, GLFW_KEY_MENU},
    };
    // Each pair must map in both directions. KEY_KP_0 + 9 relies on consecutive keypad codes.
    for (const KeyCase& c : cases) {
        EXPECT_EQ(glfw2::keyToGlfw3(c.ours), c.glfw3) << c.ours;
        EXPECT_EQ(glfw2::keyFromGlfw3(c.glfw3), c.ours) << c.glfw3;
    }
    // The codes the game's key table names.
    EXPECT_EQ(glfw2::KEY_ESC, 257);
    // These absolute values are fixed. Renumbering the key enum fails here even if the round trip
    // still holds.
    EXPECT_EQ(glfw2::KEY_F2, 259);
    EXPECT_EQ(glfw2::KEY_F12, 269);
    EXPECT_EQ(glfw2::KEY_LSHIFT, 287);
    EXPECT_EQ(glfw2::keyFromGlfw3(GLFW_KEY_UNKNOWN), glfw2::KEY_UNKNOWN);
}

// A held key reports its press once: the repeats GLFW 3 sends while it is
// held reach no callback, and its release does.
TEST(Glfw2Keys, RepeatsOfAHeldKeyReachNoCallback) {
    struct EventCase {
        int glfw3Key, glfw3Action;
        bool delivered;
        int key, action;
    };
    const EventCase cases[] = {
        {GLFW_KEY_F12, GLFW_PRESS, true, glfw2::KEY_F12, glfw2::PRESS},
        {GLFW_KEY_F12, GLFW_REPEAT, false, 0, 0},
        {GLFW_KEY_SPACE, GLFW_REPEAT, false, 0, 0},
        {GLFW_KEY_F12, GLFW_RELEASE, true, glfw2::KEY_F12, glfw2::RELEASE},
        {GLFW_KEY_UNKNOWN, GLFW_PRESS, false, 0, 0},
    };
    for (const EventCase& c : cases) {
        // −7 is an impossible result, so outputs left unwritten show up. Outputs are checked only
        // for delivered events.
        int key = -7, action = -7;
        EXPECT_EQ(glfw2::keyEventFromGlfw3(c.glfw3Key, c.glfw3Action, &key, &action), c.delivered)
            << c.glfw3Key << " " << c.glfw3Action;
        if (c.delivered) {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(action, c.action);
        }
    }
}

// Runs without startGlfw or a window. Sizes are overwritten with zero, keys read as released, and
// the setters do nothing the test can see.
TEST(Glfw2NoWindow, CallsAreSafeAndAnswerZero) {
    int width = -1, height = -1;
    glfw2::getWindowSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(glfw2::getKey(glfw2::KEY_ESC), glfw2::RELEASE);
    glfw2::setWindowSize(100, 100);
    glfw2::swapBuffers();
    glfw2::disable(glfw2::MOUSE_CURSOR);
    EXPECT_FALSE(glfw2::windowOpen());
}

// Global because the size callback is a plain function pointer with no user data.
std::vector<std::pair<int, int>> reportedSizes;
void recordSize(int width, int height) { reportedSizes.emplace_back(width, height); }

class Glfw2Window : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testgl::startGlfw()) << "needs an X display";
        // 16 depth bits and 16 stencil bits are requested.
        ASSERT_TRUE(glfw2::openWindow(320, 240, 0, 0, 0, 0, 16, 16, glfw2::WINDOW));
        // Cleared after opening, so only reports from the test itself count.
        reportedSizes.clear();
    }
    void TearDown() override { glfw2::terminate(); }
};

TEST_F(Glfw2Window, SizeCallbackRunsAtRegistrationAndOnChange) {
    glfw2::setWindowSizeCallback(recordSize);
    // Registering the callback calls it once at once with the current size.
    ASSERT_EQ(reportedSizes.size(), 1u);
    EXPECT_EQ(reportedSizes[0], std::make_pair(320, 240));

    glfw2::setWindowSize(400, 300);
    // Resizing reaches X asynchronously. The loop polls up to 200 times with 10 ms waits, about
    // two seconds, until the last report matches.
    for (int i = 0; i < 200 && (reportedSizes.empty() || reportedSizes.back() != std::make_pair(400, 300)); ++i) {
        glfw2::pollEvents();
        glfwWaitEventsTimeout(0.01);
    }
    EXPECT_EQ(reportedSizes.back(), std::make_pair(400, 300));
    int width = 0, height = 0;
    glfw2::getWindowSize(&width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
}

TEST_F(Glfw2Window, StencilAndDepthTakeTheBestOnOffer) {
    GLFWwindow* window = glfwGetCurrentContext();
    ASSERT_NE(window, nullptr);
    // A request for 16 stencil bits still gets a stencil buffer where the
    // machine offers only 8.
    EXPECT_GE(glfwGetWindowAttrib(window, GLFW_CONTEXT_VERSION_MAJOR), 2);
    GLint stencilBits = 0, depthBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    // The 8-bit minimum is the fallback described above.
    EXPECT_GE(stencilBits, 8);
    EXPECT_GE(depthBits, 16);
}

TEST_F(Glfw2Window, MouseWheelCounterGetAndSet) {
    EXPECT_EQ(glfw2::getMouseWheel(), 0);
    glfw2::setMouseWheel(-7);
    EXPECT_EQ(glfw2::getMouseWheel(), -7);
}

// Full screen takes the monitor's video mode closest to the size asked for.
// Xvfb has one mode, the screen's size, so the window gets that whatever was
// asked, and the size callback reports it at registration.
TEST(Glfw2Fullscreen, WindowTakesTheScreensMode) {
    ASSERT_TRUE(testgl::startGlfw()) << "needs an X display";
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    ASSERT_NE(mode, nullptr);
    const std::pair<int, int> screen(mode->width, mode->height);
    // If the screen matched the request, the test could not tell the chosen mode from the size
    // asked for.
    ASSERT_NE(screen, std::make_pair(1024, 768)) << "the screen must differ from the size asked for";
    ASSERT_TRUE(glfw2::openWindow(1024, 768, 0, 0, 0, 0, 16, 16, glfw2::FULLSCREEN));
    EXPECT_NE(glfwGetWindowMonitor(glfwGetCurrentContext()), nullptr);
    reportedSizes.clear();
    glfw2::setWindowSizeCallback(recordSize);
    // Exactly one report, the screen's size, not 1024×768.
    EXPECT_EQ(reportedSizes, (std::vector<std::pair<int, int>>{screen}));
    int width = 0, height = 0;
    glfw2::getWindowSize(&width, &height);
    EXPECT_EQ(std::make_pair(width, height), screen);
    // No fixture here, so GLFW is terminated by hand.
    glfw2::terminate();
}

}  // namespace
