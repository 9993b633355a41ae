#pragma once
// The race clock: it starts when the main loop is about to begin, its text
// advances with every physics step, and the item that completes the goal
// stops it with the winning time on screen. It counts on the performance
// counter, as all the game's timing does (the main loop's frame rate and step
// test, app/game_clock.h): differences of 64-bit counter values, divided in
// double.
//
// readCounter is the counter every reading goes through; tests replace it to
// drive the timing with exact counter values.

#include <cstdint>

using CounterSource = int64_t (*)();
extern CounterSource readCounter;

extern int64_t perfFrequency;   // counter ticks per second, read once at start-up
extern int64_t clockStart;      // counter value at which the race clock started
extern int64_t clockNow;        // last counter value read for the race clock
extern bool clockRunning;       // the race-clock text advances while set

// The race-clock text the HUD's clock text draws.
constexpr int CLOCK_STRING_SIZE = 100;
extern char clockString[CLOCK_STRING_SIZE];

// Writes the race-clock text for clockNow into clockString; returns the
// elapsed seconds.
double writeClockText();

// Stops the race clock, writes its final text and returns the elapsed seconds.
double stopClock();
