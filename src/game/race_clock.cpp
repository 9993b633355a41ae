/*
 * Holds the race clock's counter readings and turns elapsed ticks into minutes, seconds and
 * hundredths; stopClock clears clockRunning, takes a last reading and writes the final text.
 */
#include "game/race_clock.h"

#include <cstdio>

#include "platform/timer/performance_counter.h"

CounterSource readCounter = queryPerformanceCounter;

int64_t perfFrequency = 0;
int64_t clockStart = 0;
int64_t clockNow = 0;
bool clockRunning = false;

char clockString[CLOCK_STRING_SIZE];

double writeClockText() {
    const double seconds = static_cast<double>(clockNow - clockStart) / static_cast<double>(perfFrequency);
    // At 75.678 seconds the text reads 01:15.67: the hundredths are cut, not rounded.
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
