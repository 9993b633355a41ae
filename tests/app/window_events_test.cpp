// The size callback on a real window: sizes asked for back to back reach it
// as a queue of size events, each older than the window's size by the time it
// is handled. Whatever the order, the window settles on the last size asked
// for, bent to the configured aspect, with the settings to match, after a
// handful of calls; the callback is never left setting sizes back and forth.

#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/settings.h"
#include "app/window.h"
#include "engine/ge_hud_text.h"
#include "gl_test.h"
#include "platform/glfw/glfw2.h"

// Every size the game's code asks the window for, counted on its way to the
// window layer: the link wraps glfw2::setWindowSize (tests/app/CMakeLists.txt).
int windowSizeAsks = 0;

extern "C" {
void __real__ZN5glfw213setWindowSizeEii(int width, int height);
void __wrap__ZN5glfw213setWindowSizeEii(int width, int height) {
    ++windowSizeAsks;
    __real__ZN5glfw213setWindowSizeEii(width, height);
}
}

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

// A full-screen window on the test server's 1280x1024 screen (Xvfb offers
// that one video mode, and GLFW gives the window the screen's size whatever
// size was asked for). The 4:3 picture is 1280x960, centred between two bands
// of 32 rows that keep the clear colour; the window is never asked to change
// size, since on a real screen that would change the video mode.
class FullscreenWindow : public ::testing::Test {
protected:
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;
    static constexpr int kBand = 32;

    void SetUp() override {
        ASSERT_TRUE(testgl::startGlfw()) << "needs an X display";
        const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
        ASSERT_NE(mode, nullptr);
        ASSERT_EQ(mode->width, kScreenWidth) << "run on scripts/with_display's 1280x1024 screen";
        ASSERT_EQ(mode->height, kScreenHeight) << "run on scripts/with_display's 1280x1024 screen";
        record = Settings{};
        record.flags = FLAG_FULLSCREEN;
        record.width = 1024;
        record.height = 768;
        record.aspect = 1024.0f / 768.0f;
        windowSettings = &record;
        ASSERT_TRUE(glfw2::openWindow(1024, 768, 0, 0, 0, 0, 16, 16, glfw2::FULLSCREEN));
        ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));   // glWindowPos2i for the HUD
        calls = 0;
        windowSizeAsks = 0;
        glfw2::setWindowSizeCallback(countedResize);
        // The size events of going full screen, and whatever they lead to.
        for (int i = 0; i < 40; ++i) {
            glfw2::pollEvents();
            glfwWaitEventsTimeout(0.005);
        }
    }
    void TearDown() override {
        glfw2::terminate();
        windowSettings = nullptr;
    }

    // RGB of the back buffer, bottom row first.
    static std::vector<uint8_t> readBack() {
        std::vector<uint8_t> rgb(static_cast<size_t>(kScreenWidth) * kScreenHeight * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, kScreenWidth, kScreenHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

    Settings record{};
};

TEST_F(FullscreenWindow, PictureIsCentredAndTheWindowIsNeverAsked) {
    Size window;
    glfw2::getWindowSize(&window.first, &window.second);
    EXPECT_EQ(window, Size(kScreenWidth, kScreenHeight));
    EXPECT_LT(calls, 10);
    EXPECT_EQ(windowSizeAsks, 0) << "a full-screen window was asked for another size";

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], kBand);
    EXPECT_EQ(viewport[2], 1280);
    EXPECT_EQ(viewport[3], 960);
    EXPECT_EQ(Size(static_cast<int>(record.width), static_cast<int>(record.height)), Size(1280, 960));
    // The pointer is held at the screen's centre, which is the picture's.
    EXPECT_EQ(record.halfWidth, kScreenWidth / 2);
    EXPECT_EQ(record.halfHeight, kScreenHeight / 2);
}

TEST_F(FullscreenWindow, BandsKeepTheClearColourAndTheHudStaysInThePicture) {
    // A clear, then the picture filled by a quad over the whole viewport,
    // then a HUD line at the clock's place, as a frame draws them.
    glClearColor(0.0f, 0.0f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(0.0f, 0.5f, 0.0f);
    glRecti(-1, -1, 1, 1);
    const Settings saved = settings;
    settings = record;
    {
        GeHudText clock("00:00.00", 1, 0.02f, 0.97f);
        clock.render();
    }
    glFinish();
    const std::vector<uint8_t> rgb = readBack();
    settings = saved;

    // Per row: how many pixels are the clear colour, the picture, or the
    // HUD's white; and the leftmost white pixel.
    int lowestWhiteRow = -1, leftmostWhite = kScreenWidth;
    for (int row = 0; row < kScreenHeight; ++row) {
        int clearColour = 0, picture = 0, white = 0;
        for (int column = 0; column < kScreenWidth; ++column) {
            const uint8_t* p = &rgb[(static_cast<size_t>(row) * kScreenWidth + column) * 3];
            if (p[0] == 0 && p[1] == 0 && p[2] > 90) ++clearColour;
            if (p[0] == 0 && p[1] > 110 && p[2] == 0) ++picture;
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
                ++white;
                leftmostWhite = std::min(leftmostWhite, column);
            }
        }
        const bool band = row < kBand || row >= kScreenHeight - kBand;
        if (band) {
            ASSERT_EQ(clearColour, kScreenWidth) << "band row " << row;
        } else {
            ASSERT_EQ(picture + white, kScreenWidth) << "picture row " << row;
        }
        if (white > 0 && lowestWhiteRow < 0) lowestWhiteRow = row;
    }
    // 0.97 x 960 + 0.5 = 931.7 above the picture's bottom, which is 32 rows up.
    EXPECT_EQ(lowestWhiteRow, kBand + 931) << "the digits stand on the baseline";
    // 0.02 x 1280 + 0.5 = 26.1 from the picture's left, which is the screen's.
    EXPECT_GE(leftmostWhite, 26);
    EXPECT_LE(leftmostWhite, 30);
}

}  // namespace
