#pragma once
// The main loop's timing: the frame-rate counter, the fixed physics step test
// and the race clock, all on differences of the performance counter taken as
// 64-bit integers and divided in double.
//
// readCounter is the counter every reading goes through; tests replace it to
// drive the timing with exact counter values.

#include <cstdint>

using CounterSource = int64_t (*)();
extern CounterSource readCounter;

// The physics step length in seconds; also the threshold of the step test.
constexpr float STEP_LENGTH = 0.02f;

extern int64_t perfFrequency;   // counter ticks per second, read once at start-up
extern int64_t clockStart;      // counter value at which the race clock started
extern int64_t clockNow;        // last counter value read for the race clock
extern bool clockRunning;       // the race-clock text advances while set
extern int64_t frameTime;       // counter value read in the current loop pass
extern int64_t fpsSampleTime;   // start of the current frame-rate window
extern int frameCount;          // frames counted in the current window
extern int fps;                 // the last computed frame rate
extern int64_t lastStepTime;    // counter value read right after the last physics step

// The HUD text buffers; the HUD texts draw whatever they hold at draw time.
constexpr int FPS_STRING_SIZE = 32;
constexpr int CLOCK_STRING_SIZE = 100;
constexpr int ITEMS_STRING_SIZE = 100;
extern char fpsString[FPS_STRING_SIZE];
extern char clockString[CLOCK_STRING_SIZE];
extern char itemsString[ITEMS_STRING_SIZE];

// Counts one frame; every window of more than 0.25 s computes a new rate.
// Returns the current rate (unchanged when no window closed).
int updateFps();

// Writes "Fps: %d" with the rate into fpsString.
void writeFpsText(int rate);

// True when more than one step length of real time has passed since the last
// physics step, measured at frameTime.
bool stepDue();

// Writes the race-clock text for clockNow into clockString; returns the
// elapsed seconds.
double writeClockText();

// Stops the race clock, writes its final text and returns the elapsed seconds.
double stopClock();

// The start-of-loop state: the initial HUD texts, the counters, and the clocks
// started at the current counter reading.
void resetHudTexts();
void startClocks();
