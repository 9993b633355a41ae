#pragma once
// The main loop's timing: the frame-rate counter and the fixed physics step
// test, on the same counter as the race clock (game/race_clock.h), and the
// state the loop starts from.

#include <cstdint>

#include "game/race_clock.h"

// The physics step length in seconds; also the threshold of the step test.
constexpr float STEP_LENGTH = 0.02f;

extern int64_t frameTime;       // counter value read in the current loop pass
extern int64_t fpsSampleTime;   // start of the current frame-rate window
extern int frameCount;          // frames counted in the current window
extern int fps;                 // the last computed frame rate
extern int64_t lastStepTime;    // counter value read right after the last physics step

// The frame-rate text buffer; the HUD's frame-rate text draws whatever it
// holds at draw time.
constexpr int FPS_STRING_SIZE = 32;
extern char fpsString[FPS_STRING_SIZE];

// Counts one frame; every window of more than 0.25 s computes a new rate.
// Returns the current rate (unchanged when no window closed).
int updateFps();

// Writes "Fps: %d" with the rate into fpsString.
void writeFpsText(int rate);

// True when more than one step length of real time has passed since the last
// physics step, measured at frameTime.
bool stepDue();

// The start-of-loop state: the initial HUD texts (frame rate, race clock,
// items), the counters, and the clocks started at the current counter reading.
void resetHudTexts();
void startClocks();
