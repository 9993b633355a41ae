/*
 * Checks the frame-rate counter, the physics step test and the race clock text against a counter
 * the fixture moves by hand. SetUp swaps readCounter for fakeCounter, sets one million ticks per
 * second and puts the counter at five seconds before it resets the HUD texts and starts the
 * clocks, so every test measures from that start. TearDown puts the saved counter back.
 */
#include "app/game_clock.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/item_targets.h"

namespace {

// A counter the test sets by hand, at one million ticks per second.
int64_t fakeNow = 0;
int64_t fakeCounter() { return fakeNow; }
constexpr int64_t TICKS = 1000000;

class GameClock : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the swap, so that TearDown can restore the real counter for the tests that
        // run after this one.
        saved_ = readCounter;
        readCounter = fakeCounter;
        perfFrequency = TICKS;
        fakeNow = 5 * TICKS;   // the counter does not start at 0
        resetHudTexts();
        startClocks();
    }
    void TearDown() override { readCounter = saved_; }

    // Rounds to the nearest tick, so 0.026 s adds 26000 ticks and ten calls move the counter
    // 260000 ticks.
    void advance(double seconds) { fakeNow += static_cast<int64_t>(seconds * TICKS + 0.5); }

private:
    CounterSource saved_ = nullptr;
};

TEST_F(GameClock, InitialTexts) {
    EXPECT_STREQ(fpsString, "Fps: -      ");
    EXPECT_STREQ(clockString, "00:00.00    ");
    EXPECT_STREQ(itemsString, "Items: 0/6   ");
    EXPECT_TRUE(clockRunning);
}

TEST_F(GameClock, FrameRateIsZeroUntilQuarterSecondPassed) {
    advance(0.01);
    EXPECT_EQ(updateFps(), 0);
    writeFpsText(fps);
    EXPECT_STREQ(fpsString, "Fps: 0");
}

TEST_F(GameClock, TenFramesOverPointTwoSixSecondsGive38) {
    for (int frame = 0; frame < 9; ++frame) {
        advance(0.026);
        EXPECT_EQ(updateFps(), 0);
    }
    advance(0.026);
    EXPECT_EQ(updateFps(), 38);   // 38.46 + 0.5, truncated
    // Closing a window clears the frame count and restarts the sample time at this frame, while
    // the rate it produced stays in place.
    EXPECT_EQ(frameCount, 0);
    EXPECT_EQ(fpsSampleTime, fakeNow);
    advance(0.001);
    EXPECT_EQ(updateFps(), 38) << "the rate holds until the next window closes";
}

// The window must be strictly longer than 0.25 s. At exactly 250000 ticks the frame is only
// counted. One tick later, 2 frames over 0.250001 s give about 7.99997, plus 0.5, which truncates
// to 8.
TEST_F(GameClock, WindowOfExactlyQuarterSecondComputesNothing) {
    advance(0.25);
    EXPECT_EQ(updateFps(), 0);
    EXPECT_EQ(frameCount, 1);
    fakeNow += 1;
    EXPECT_EQ(updateFps(), 8);   // 2 frames over 0.250001 s
}

TEST_F(GameClock, StepTestTakesOneStepHoweverLongThePause) {
    struct Pass {
        double afterLastStep;
        bool due;
    };
    const Pass passes[] = {{0.0, false}, {0.01, false}, {0.0199, false}, {0.020001, true}, {5.0, true}};
    for (const Pass& pass : passes) {
        frameTime = lastStepTime + static_cast<int64_t>(pass.afterLastStep * TICKS + 0.5);
        EXPECT_EQ(stepDue(), pass.due) << pass.afterLastStep << " s after the last step";
    }
    // After a step the interval starts again, so a long pause gives a single step.
    lastStepTime = frameTime;
    EXPECT_FALSE(stepDue());
}

TEST_F(GameClock, StepThresholdIsTheSinglePrecisionStepLength) {
    // 0.02 in single precision is 0.019999999552965164: a pass exactly 0.02 s
    // after the last step is strictly greater, and takes the step.
    perfFrequency = 1000000000000LL;
    lastStepTime = 0;
    frameTime = 19999999552LL;   // 0.019999999552 s
    EXPECT_FALSE(stepDue());
    frameTime = 20000000000LL;   // 0.02 s
    EXPECT_TRUE(stepDue());
}

TEST_F(GameClock, RaceClockTexts) {
    struct ClockCase {
        int64_t ticks;
        const char* text;
    };
    // Hundredths are cut, not rounded. 59999999 ticks is 59.999999 s and shows 00:59.99.
    // 6000000000 ticks is 100 minutes, and the minute field grows to three digits.
    const ClockCase cases[] = {
        {0, "00:00.00"},
        {61237000, "01:01.23"},
        {3600500000LL, "60:00.50"},
        {59999999, "00:59.99"},
        {6000000000LL, "100:00.00"},
    };
    for (const ClockCase& c : cases) {
        clockNow = clockStart + c.ticks;
        writeClockText();
        EXPECT_STREQ(clockString, c.text);
    }
}

TEST_F(GameClock, StopClockFreezesTheFinalTime) {
    advance(61.237);
    double seconds = stopClock();
    EXPECT_NEAR(seconds, 61.237, 1e-9);
    EXPECT_FALSE(clockRunning);
    EXPECT_STREQ(clockString, "01:01.23");
}

}  // namespace
