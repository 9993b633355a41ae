// The size callback on a real window: sizes asked for back to back reach it
// as a queue of size events, each older than the window's size by the time it
// is handled. Whatever the order, the window settles on the last size asked
// for, bent to the configured aspect, with the settings to match, after a
// handful of calls; the callback is never left setting sizes back and forth.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/settings.h"
#include "app/window.h"
#include "gl_test.h"
#include "platform/glfw/glfw2.h"

namespace {

using Size = std::pair<int, int>;

// Calls that reach the game's callback; beyond the limit the callback is no
// longer called, so that a window swapping sizes for good ends the event
// poll instead of the test.
constexpr int kCallLimit = 100;
int calls = 0;
void countedResize(int width, int height) {
    if (++calls <= kCallLimit) onWindowResize(width, height);
}

struct QueueCase {
    const char* name;
    std::vector<Size> asked;   // in this order, back to back
    Size settled;              // at the aspect of 640 by 480
};

void PrintTo(const QueueCase& c, std::ostream* out) { *out << c.name; }

class QueuedSizes : public ::testing::TestWithParam<QueueCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(testgl::startGlfw()) << "needs an X display";
        record = Settings{};
        record.width = 640;
        record.height = 480;
        record.aspect = 640.0f / 480.0f;
        windowSettings = &record;
        ASSERT_TRUE(glfw2::openWindow(640, 480, 0, 0, 0, 0, 16, 16, glfw2::WINDOW));
        calls = 0;
        glfw2::setWindowSizeCallback(countedResize);
    }
    void TearDown() override {
        glfw2::terminate();
        windowSettings = nullptr;
    }

    // Polls until the window has held one size for a while.
    void settle() {
        Size last{-1, -1};
        int unchanged = 0;
        for (int i = 0; i < 300 && unchanged < 20; ++i) {
            glfw2::pollEvents();
            glfwWaitEventsTimeout(0.005);
            Size now;
            glfw2::getWindowSize(&now.first, &now.second);
            unchanged = now == last ? unchanged + 1 : 0;
            last = now;
        }
    }

    Settings record{};
};

TEST_P(QueuedSizes, WindowSettlesOnTheLastSizeAskedFor) {
    const QueueCase& c = GetParam();
    // Straight to the window system: every size event is queued before the
    // game's poll reads the first.
    GLFWwindow* window = glfwGetCurrentContext();
    ASSERT_NE(window, nullptr);
    for (const Size& size : c.asked) glfwSetWindowSize(window, size.first, size.second);
    settle();

    EXPECT_LT(calls, 10) << "the callback kept setting sizes";
    Size now;
    glfw2::getWindowSize(&now.first, &now.second);
    EXPECT_EQ(now, c.settled);
    EXPECT_EQ(Size(static_cast<int>(record.width), static_cast<int>(record.height)), c.settled);
    EXPECT_EQ(record.halfWidth, c.settled.first / 2);
    EXPECT_EQ(record.halfHeight, c.settled.second / 2);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(Size(viewport[2], viewport[3]), c.settled);
}

const QueueCase QUEUE_CASES[] = {
    {"LargerThenSmaller", {{800, 600}, {400, 300}}, {400, 300}},
    {"SmallerThenLarger", {{400, 300}, {800, 600}}, {800, 600}},
    {"ThenTooTall", {{800, 600}, {500, 600}}, {500, 375}},
    {"ThenTooWide", {{800, 600}, {1000, 700}}, {933, 700}},
    {"ThreeEndingTooWide", {{1000, 700}, {320, 240}, {1280, 800}}, {1067, 800}},
    {"TheSameTwice", {{800, 600}, {800, 600}}, {800, 600}},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueuedSizes, ::testing::ValuesIn(QUEUE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
