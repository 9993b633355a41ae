#pragma once
// A monotonic tick counter and its rate: all of the game's timing (frame rate,
// physics step test, race clock) is done in differences of these ticks.

#include <cstdint>

// Ticks per second of queryPerformanceCounter.
int64_t queryPerformanceFrequency();

// The current tick count of a monotonic clock; never goes backwards.
int64_t queryPerformanceCounter();
