#include "app/window.h"

#include <gtest/gtest.h>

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

class WindowResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(WindowResize, BendsToConfiguredAspect) {
    const ResizeCase& c = GetParam();
    Settings record{};
    record.width = 1024;
    record.height = 768;
    record.aspect = 1024.0f / 768.0f;
    windowSettings = &record;
    // No window is open: the callback's viewport and window calls do nothing.
    onWindowResize(c.reportedWidth, c.reportedHeight);
    EXPECT_EQ(record.width, c.width);
    EXPECT_EQ(record.height, c.height);
    EXPECT_EQ(record.halfWidth, c.halfWidth);
    EXPECT_EQ(record.halfHeight, c.halfHeight);
    EXPECT_EQ(record.aspect, 1024.0f / 768.0f) << "the aspect never changes";
    windowSettings = nullptr;
}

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
