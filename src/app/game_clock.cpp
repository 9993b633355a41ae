#include "app/game_clock.h"

#include <cstdio>

#include "platform/timer/performance_counter.h"

CounterSource readCounter = queryPerformanceCounter;

int64_t perfFrequency = 0;
int64_t clockStart = 0;
int64_t clockNow = 0;
bool clockRunning = false;
int64_t frameTime = 0;
int64_t fpsSampleTime = 0;
int frameCount = 0;
int fps = 0;
int64_t lastStepTime = 0;

char fpsString[FPS_STRING_SIZE];
char clockString[CLOCK_STRING_SIZE];
char itemsString[ITEMS_STRING_SIZE];

namespace {

constexpr double FPS_WINDOW_SECONDS = 0.25;
constexpr int ITEM_COUNT = 6;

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
        fps = static_cast<int>(static_cast<double>(frameTicks) / static_cast<double>(elapsed) + 0.5);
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

double writeClockText() {
    double seconds = secondsBetween(clockStart, clockNow);
    int minutes = static_cast<int>(seconds / 60.0);
    int wholeSeconds = static_cast<int>(seconds) % 60;
    int hundredths = static_cast<int>(seconds * 100.0) % 100;
    snprintf(clockString, sizeof clockString, "%02d:%02d.%02d", minutes, wholeSeconds, hundredths);
    return seconds;
}

double stopClock() {
    clockRunning = false;
    clockNow = readCounter();
    return writeClockText();
}

void resetHudTexts() {
    snprintf(fpsString, sizeof fpsString, "Fps: -      ");
    frameCount = 0;
    fps = 0;
    snprintf(clockString, sizeof clockString, "00:00.00    ");
    snprintf(itemsString, sizeof itemsString, "Items: 0/%d   ", ITEM_COUNT);
}

void startClocks() {
    clockStart = readCounter();
    clockRunning = true;
    fpsSampleTime = readCounter();
    lastStepTime = readCounter();
}
