#include "app/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct ResizeCase {
    int reportedWidth, reportedHeight;
    unsigned width, height;
    int halfWidth, halfHeight;
};

// At the default aspect of 1024 by 768.
const ResizeCase RESIZE_CASES[] = {
    {1024, 768, 1024, 768, 512, 384},
    {1280, 768, 1024, 768, 512, 384},
    {1366, 768, 1024, 768, 512, 384},
    {1024, 1024, 1024, 768, 512, 384},
    {1600, 900, 1200, 900, 600, 450},
    {1000, 700, 933, 700, 466, 350},
    {1000, 701, 935, 701, 467, 350},   // 934.67 rounds up: a truncation would give 934
    {800, 600, 800, 600, 400, 300},
    {1, 1, 1, 1, 0, 0},
    {0, 0, 0, 0, 0, 0},
    {5, 0, 0, 0, 0, 0},
};

void PrintTo(const ResizeCase& c, std::ostream* out) {
    *out << c.reportedWidth << "x" << c.reportedHeight;
}

// The size callback on a record of the default 1024 by 768 with the given
// flags, checked against the case. No window is open: the callback's viewport
// and window calls do nothing.
void expectResize(const ResizeCase& c, uint32_t flags) {
    Settings record{};
    record.flags = flags;
    record.width = 1024;
    record.height = 768;
    record.aspect = 1024.0f / 768.0f;
    windowSettings = &record;
    onWindowResize(c.reportedWidth, c.reportedHeight);
    EXPECT_EQ(record.width, c.width);
    EXPECT_EQ(record.height, c.height);
    EXPECT_EQ(record.halfWidth, c.halfWidth);
    EXPECT_EQ(record.halfHeight, c.halfHeight);
    EXPECT_EQ(record.aspect, 1024.0f / 768.0f) << "the aspect never changes";
    windowSettings = nullptr;
}

class WindowResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(WindowResize, BendsToConfiguredAspect) { expectResize(GetParam(), 0); }

INSTANTIATE_TEST_SUITE_P(Table, WindowResize, ::testing::ValuesIn(RESIZE_CASES),
                         [](const auto& info) {
                             return std::to_string(info.param.reportedWidth) + "x" +
                                    std::to_string(info.param.reportedHeight);
                         });

TEST(WindowResizeSquare, SquareAspectKeepsSquare) {
    int width = 0, height = 0;
    fitToAspect(1600, 900, 1.0f, &width, &height);
    EXPECT_EQ(width, 900);
    EXPECT_EQ(height, 900);
    fitToAspect(700, 1000, 1.0f, &width, &height);
    EXPECT_EQ(width, 700);
    EXPECT_EQ(height, 700);
}

}  // namespace

// Where the picture goes at the default aspect of 1024 by 768. A window is
// bent to the picture; a full-screen window keeps the screen's size and the
// picture sits centred in it.
struct FitCase {
    const char* name;
    bool fullscreen;
    int windowWidth, windowHeight;   // as reported
    WindowFit fit;                   // window size, then the viewport x, y, width, height
};

const FitCase FIT_CASES[] = {
    {"Fullscreen1280x1024", true, 1280, 1024, {1280, 1024, 0, 32, 1280, 960}},
    {"Fullscreen1920x1080", true, 1920, 1080, {1920, 1080, 240, 0, 1440, 1080}},
    {"Fullscreen1024x768", true, 1024, 768, {1024, 768, 0, 0, 1024, 768}},
    {"Fullscreen800x600", true, 800, 600, {800, 600, 0, 0, 800, 600}},
    // 63 rows left over: the odd one goes to the top band.
    {"Fullscreen1280x1023", true, 1280, 1023, {1280, 1023, 0, 31, 1280, 960}},
    {"FullscreenZeroHeight", true, 1280, 0, {1280, 0, 640, 0, 0, 0}},
    {"Window1280x1024", false, 1280, 1024, {1280, 960, 0, 0, 1280, 960}},
    {"Window1920x1080", false, 1920, 1080, {1440, 1080, 0, 0, 1440, 1080}},
    {"Window1024x768", false, 1024, 768, {1024, 768, 0, 0, 1024, 768}},
    {"Window800x600", false, 800, 600, {800, 600, 0, 0, 800, 600}},
    {"WindowZeroHeight", false, 1280, 0, {0, 0, 0, 0, 0, 0}},
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class WindowFitTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(WindowFitTable, PlacesThePictureInTheWindow) {
    const FitCase& c = GetParam();
    const WindowFit fit = fitWindow(c.windowWidth, c.windowHeight, 1024.0f / 768.0f, c.fullscreen);
    EXPECT_EQ(fit.windowWidth, c.fit.windowWidth);
    EXPECT_EQ(fit.windowHeight, c.fit.windowHeight);
    EXPECT_EQ(fit.x, c.fit.x);
    EXPECT_EQ(fit.y, c.fit.y);
    EXPECT_EQ(fit.width, c.fit.width);
    EXPECT_EQ(fit.height, c.fit.height);
    if (c.fullscreen && fit.height > 0) {
        // The bands either side differ by one pixel at most.
        EXPECT_LE(std::abs((fit.windowWidth - fit.x - fit.width) - fit.x), 1);
        EXPECT_LE(std::abs((fit.windowHeight - fit.y - fit.height) - fit.y), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WindowFitTable, ::testing::ValuesIn(FIT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Full screen without a window (the callback's viewport and window calls do
// nothing): the settings hold the picture's size, and the pointer centre is
// the screen's centre, which is the picture's.
TEST(WindowResizeFullscreen, SettingsHoldThePictureAndTheScreenCentre) {
    const ResizeCase cases[] = {
        {1280, 1024, 1280, 960, 640, 512},
        {1920, 1080, 1440, 1080, 960, 540},
        {1024, 768, 1024, 768, 512, 384},
        {1280, 0, 0, 0, 640, 0},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.reportedWidth) + "x" + std::to_string(c.reportedHeight));
        expectResize(c, FLAG_FULLSCREEN);
    }
}
