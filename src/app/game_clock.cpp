/*
 * Keeps the main loop's timing on the shared performance counter: a frame rate averaged over
 * windows longer than 0.25 s, the fixed-step test against the last physics step, and the HUD
 * texts' starting contents. startClocks starts the window and step interval from current readings
 * before the loop runs.
 */
#include "app/game_clock.h"

#include <cstdio>

#include "game/item_targets.h"

int64_t frameTime = 0;
int64_t fpsSampleTime = 0;
int frameCount = 0;
int fps = 0;
int64_t lastStepTime = 0;

char fpsString[FPS_STRING_SIZE];

namespace {

constexpr double FPS_WINDOW_SECONDS = 0.25;

double secondsBetween(int64_t from, int64_t to) {
    return static_cast<double>(to - from) / static_cast<double>(perfFrequency);
}

}  // namespace

int updateFps() {
    ++frameCount;
    frameTime = readCounter();
    int64_t elapsed = frameTime - fpsSampleTime;
    if (secondsBetween(fpsSampleTime, frameTime) > FPS_WINDOW_SECONDS) {
        int64_t frameTicks = static_cast<int64_t>(frameCount) * perfFrequency;
        // Rounds to the nearest rate: for example, 20 frames over 0.3 s of ticks gives 66.67 +
        // 0.5, which truncates to 67.
        fps = static_cast<int>(static_cast<double>(frameTicks) / static_cast<double>(elapsed) + 0.5);
        // The next window starts at a fresh reading, not at frameTime.
        fpsSampleTime = readCounter();
        frameCount = 0;
    }
    return fps;
}

void writeFpsText(int rate) {
    snprintf(fpsString, sizeof fpsString, "Fps: %d", rate);
}

bool stepDue() {
    // The single-precision step length widened to double: 0.019999999552965164.
    return secondsBetween(lastStepTime, frameTime) > static_cast<double>(STEP_LENGTH);
}

void resetHudTexts() {
    snprintf(fpsString, sizeof fpsString, "Fps: -      ");
    frameCount = 0;
    fps = 0;
    snprintf(clockString, sizeof clockString, "00:00.00    ");
    snprintf(itemsString, sizeof itemsString, "Items: 0/%d   ", ITEMS_TO_WIN);
}

void startClocks() {
    clockStart = readCounter();
    clockRunning = true;
    fpsSampleTime = readCounter();
    lastStepTime = readCounter();
}
