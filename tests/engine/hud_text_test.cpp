/*
 * Tests of on-screen text drawn in the real window. Each one renders a text into a cleared back
 * buffer, reads the colour back and uses drawnPixels to find where pixels were drawn. The tests
 * check placement from the window fractions and the settings size, glyph orientation, colour and
 * blended alpha, and the hidden and empty cases. They also check display-list ownership, the
 * message fade timeline and the path taken when no font exists. The message tests point the global
 * messageText at a local text and clear it again before returning.
 */
#include "engine/ge_hud_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/settings.h"
#include "gl_test.h"

namespace {

struct Box {
    // Starts inverted, with mins at INT_MAX and maxes at INT_MIN, so the first drawn pixel sets
    // all four bounds; when count is 0 the bounds stay inverted.
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN, count = 0;
};

// Where the drawn (non-black) pixels are.
Box drawnPixels(const std::vector<uint8_t>& rgba, int width) {
    Box box;
    for (size_t i = 0; i < rgba.size() / 4; ++i) {
        if (!rgba[4 * i] && !rgba[4 * i + 1] && !rgba[4 * i + 2]) continue;
        // glReadPixels returns rows bottom-up, so y grows upward and minY is the lowest drawn row.
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        box.minX = std::min(box.minX, x);
        box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y);
        box.maxY = std::max(box.maxY, y);
        ++box.count;
    }
    return box;
}

class HudText : public GlTest {
protected:
    std::vector<uint8_t> drawText(GeHudText& text) {
        glClear(GL_COLOR_BUFFER_BIT);
        text.render();
        glFinish();
        return readColor();
    }
};

TEST_F(HudText, StartsAtItsFractionOfTheWindowOnTheBaseline) {
    GeHudText text("HH", 1, 0.02f, 0.83f);
    // 0.02 x 1024 + 0.5 = 20.98 and 0.83 x 768 + 0.5 = 637.94, truncated.
    const Box box = drawnPixels(drawText(text), WIDTH);
    ASSERT_GT(box.count, 100) << "two bold capitals";
    EXPECT_EQ(box.minY, 637) << "capitals stand on the baseline";
    EXPECT_GE(box.minX, 20);
    EXPECT_LE(box.minX, 24) << "a small left bearing at most";
    EXPECT_LE(box.maxY, 637 + 24);
    EXPECT_GE(box.maxY, 637 + 14) << "a capital of a 24-pixel face";
    EXPECT_LE(box.maxX, 20 + 2 * 24);
    GLfloat raster[4] = {};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    // Two glyphs with an advance of at least 12 pixels each leave the raster at x = 20 + 24 or
    // further, while y stays on the baseline row.
    EXPECT_GE(raster[0], 20 + 2 * 12.0f) << "each glyph advanced the raster position";
    EXPECT_EQ(raster[1], 637.0f);

    // After a resize the same text follows the new window size.
    settings.width = 800;
    settings.height = 600;
    const Box moved = drawnPixels(drawText(text), WIDTH);
    EXPECT_EQ(moved.minY, 498);   // 0.83 x 600 + 0.5 = 498.5
    EXPECT_GE(moved.minX, 16);    // 0.02 x 800 + 0.5 = 16.5
    EXPECT_LE(moved.minX, 20);
}

// A picture centred between bands (full screen on a screen of another
// aspect): each text keeps its place in the picture, offset by the
// viewport's corner, on either axis.
TEST_F(HudText, KeepsItsPlaceInAnOffsetPicture) {
    struct Case {
        int viewportX, viewportY;
    };
    const Case cases[] = {{0, 84}, {112, 0}, {40, 30}};
    GeHudText text("HH", 1, 0.02f, 0.83f);
    settings.width = 800;
    settings.height = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.viewportX) + "," + std::to_string(c.viewportY));
        glViewport(c.viewportX, c.viewportY, 800, 600);
        const Box box = drawnPixels(drawText(text), WIDTH);
        ASSERT_GT(box.count, 100);
        EXPECT_EQ(box.minY, c.viewportY + 498);   // 0.83 x 600 + 0.5 = 498.5
        EXPECT_GE(box.minX, c.viewportX + 16);    // 0.02 x 800 + 0.5 = 16.5
        EXPECT_LE(box.minX, c.viewportX + 20);
    }
}

// Pixels drawn in one row of the window.
int rowCount(const std::vector<uint8_t>& rgba, int width, int row) {
    int count = 0;
    for (int x = 0; x < width; ++x) count += rgba[4 * (static_cast<size_t>(row) * width + x)] != 0;
    return count;
}

TEST_F(HudText, GlyphsStandUprightAndReadLeftToRight) {
    GeHudText text("T", 1, 0.25f, 0.25f);
    std::vector<uint8_t> pixels = drawText(text);
    Box box = drawnPixels(pixels, WIDTH);
    ASSERT_GT(box.count, 0);
    // With y up, maxY is the top row, and the bar of a T there holds more than twice the pixels of
    // the stem's bottom row.
    EXPECT_GT(rowCount(pixels, WIDTH, box.maxY), 2 * rowCount(pixels, WIDTH, box.minY)) << "the bar on top";

    text.text = "L";
    pixels = drawText(text);
    box = drawnPixels(pixels, WIDTH);
    EXPECT_GT(rowCount(pixels, WIDTH, box.minY), 2 * rowCount(pixels, WIDTH, box.maxY)) << "the foot at the bottom";
    // The stem of the L is on the left.
    const int stemRow = (box.minY + box.maxY) / 2;
    int firstInRow = WIDTH;
    for (int x = WIDTH - 1; x >= 0; --x) {
        if (pixels[4 * (static_cast<size_t>(stemRow) * WIDTH + x)]) firstInRow = x;
    }
    EXPECT_EQ(firstInRow, box.minX);
    // The middle row covers less than half the glyph's width, so that row crosses the stem and not
    // the foot.
    EXPECT_LT(rowCount(pixels, WIDTH, stemRow), (box.maxX - box.minX + 1) / 2);
}

TEST_F(HudText, DrawsWhiteWithItsAlphaWhenBlending) {
    GeHudText text("I", 1, 0.5f, 0.5f);
    std::vector<uint8_t> pixels = drawText(text);
    Box box = drawnPixels(pixels, WIDTH);
    ASSERT_GT(box.count, 0);
    const size_t at = 4 * (static_cast<size_t>(box.minY) * WIDTH + box.minX);
    EXPECT_EQ(pixels[at], 255) << "opaque white without blending";
    EXPECT_EQ(pixels[at + 2], 255);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    pixels = drawText(text);
    glDisable(GL_BLEND);
    EXPECT_NEAR(pixels[at], 0.3 * 255, 1.5) << "alpha 0.3 over black";
}

TEST_F(HudText, DrawsNothingWhenHiddenEmptyOrWithoutString) {
    GeHudText text("", 1, 0.02f, 0.02f);
    EXPECT_EQ(drawnPixels(drawText(text), WIDTH).count, 0);
    text.text = "Hidden";
    text.shown = 0;
    EXPECT_EQ(drawnPixels(drawText(text), WIDTH).count, 0);
    text.text = nullptr;
    text.shown = 1;
    EXPECT_EQ(drawnPixels(drawText(text), WIDTH).count, 0);
    text.text = "Shown";
    EXPECT_GT(drawnPixels(drawText(text), WIDTH).count, 0);
}

TEST_F(HudText, DrawsTheStringAsItIsAtDrawTime) {
    // The text is expected to read this buffer at each render: four Ws written in place must light
    // more than twice the pixels of the four dots.
    char buffer[16] = "....";
    GeHudText text(buffer, 1, 0.1f, 0.1f);
    const int dots = drawnPixels(drawText(text), WIDTH).count;
    snprintf(buffer, sizeof buffer, "WWWW");
    EXPECT_GT(drawnPixels(drawText(text), WIDTH).count, 2 * dots);
}

TEST_F(HudText, EachTextOwnsNinetySixGlyphLists) {
    auto first = std::make_unique<GeHudText>("a", 1, 0.0f, 0.0f);
    auto second = std::make_unique<GeHudText>("b", 1, 0.0f, 0.0f);
    const GLuint base = first->listBase;
    EXPECT_NE(base, 0u);
    // The two ranges of 96 list ids must not overlap: the second starts at or after the end of the
    // first, or ends at or before its start.
    EXPECT_TRUE(second->listBase >= base + 96 || second->listBase + 96 <= base) << "no overlap";
    for (GLuint list = base; list < base + 96; ++list) EXPECT_TRUE(glIsList(list)) << list;
    // The same glyphs in both sets.
    first->text = second->text = "Kuvo 1.0 ~}";
    // Identical pixels from both texts show that both list sets hold the same glyphs for letters,
    // digits, space and punctuation.
    EXPECT_TRUE(drawText(*first) == drawText(*second));
    first.reset();
    for (GLuint list = base; list < base + 96; ++list) EXPECT_FALSE(glIsList(list)) << list;
}

// Counted in physics steps after showMessage.
struct TimelineCase {
    // Number of update calls made since showMessage at the moment this row is checked.
    int step;
    float alpha;
    uint8_t shown;
    int32_t framesLeft;
};

// In numbers: alpha holds 0.3 while framesLeft goes from 70 down to 39, then drops 0.025 per
// update. So at framesLeft 38 it is 0.275, and at 0 it is 0.3 − 39 × 0.025 = −0.675. framesLeft
// stops at 0, and shown turns 0 one update later, at step 71.
const TimelineCase TIMELINE[] = {
    {0, 0.3f, 1, 70},      {1, 0.3f, 1, 69},     {31, 0.3f, 1, 39},    {32, 0.275f, 1, 38},
    {42, 0.025f, 1, 28},   {43, 0.0f, 1, 27},    {44, -0.025f, 1, 26}, {70, -0.675f, 1, 0},
    {71, -0.675f, 0, 0},   {100, -0.675f, 0, 0},
};

TEST_F(HudText, MessageFollowsItsTimeline) {
    GeHudText text("", 0, 0.02f, 0.02f);
    messageText = &text;
    GeHudText::showMessage("Wireframe on");
    int step = 0;
    for (const TimelineCase& c : TIMELINE) {
        // step is never reset, so each row's updates add to those of the earlier rows.
        for (; step < c.step; ++step) text.update();
        SCOPED_TRACE(c.step);
        EXPECT_NEAR(text.alpha, c.alpha, 1e-6f);
        EXPECT_EQ(text.shown, c.shown);
        EXPECT_EQ(text.framesLeft, c.framesLeft);
    }
    EXPECT_STREQ(text.text, "Wireframe on");
    messageText = nullptr;
}

TEST_F(HudText, ANewMessageRestartsAtOnce) {
    GeHudText text("", 0, 0.02f, 0.02f);
    messageText = &text;
    GeHudText::showMessage("first");
    for (int step = 0; step < 50; ++step) text.update();
    ASSERT_LT(text.alpha, 0.3f);
    GeHudText::showMessage("second");
    EXPECT_STREQ(text.text, "second");
    EXPECT_EQ(text.alpha, 0.3f);
    EXPECT_EQ(text.framesLeft, 70);
    EXPECT_EQ(text.shown, 1);
    // A hidden message still counts down.
    text.shown = 0;
    text.update();
    EXPECT_EQ(text.framesLeft, 69);
    messageText = nullptr;
    GeHudText::showMessage("nobody listens");   // no message text yet: nothing happens
    EXPECT_STREQ(text.text, "second");
}

TEST_F(HudText, TextsWithoutTimeoutNeverChange) {
    GeHudText text("Fps: 60", 1, 0.02f, 0.83f);
    // A framesLeft of -1 marks a text without a timeout; 200 updates leave its alpha, shown flag
    // and count untouched.
    EXPECT_EQ(text.framesLeft, -1);
    for (int step = 0; step < 200; ++step) text.update();
    EXPECT_EQ(text.alpha, 0.3f);
    EXPECT_EQ(text.shown, 1);
    EXPECT_EQ(text.framesLeft, -1);
}

// Last in this file on purpose: the missing-font line is printed once per run.
TEST_F(HudText, WithoutAnyFontTextsDrawNothingAndOneLineSaysWhy) {
    const std::string config = ::testing::TempDir() + "kuvo_no_fonts.conf";
    // A fontconfig file with no font directories, pointed to by FONTCONFIG_FILE, leaves no font to
    // be found.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const char* previous = getenv("FONTCONFIG_FILE");
    // The old value is copied because the string getenv returned may change once setenv runs.
    const std::string saved = previous ? previous : "";
    setenv("FONTCONFIG_FILE", config.c_str(), 1);

    ::testing::internal::CaptureStdout();
    auto first = std::make_unique<GeHudText>("Items: 0/6   ", 1, 0.02f, 0.9f);
    auto second = std::make_unique<GeHudText>("00:00.00    ", 1, 0.02f, 0.97f);
    fflush(stdout);
    const std::string output = ::testing::internal::GetCapturedStdout();
    // The environment is restored right after the two constructions, so only they see the empty
    // configuration.
    if (previous) {
        setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    } else {
        unsetenv("FONTCONFIG_FILE");
    }

    EXPECT_EQ(output.rfind("HUD font: ", 0), 0u) << output;
    // Exactly one newline: the second text does not print the line again.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_EQ(drawnPixels(drawText(*first), WIDTH).count, 0);
    EXPECT_EQ(drawnPixels(drawText(*second), WIDTH).count, 0);
}

}  // namespace
