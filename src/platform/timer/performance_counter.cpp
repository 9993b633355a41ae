/*
 * Ticks are nanoseconds of the monotonic clock, so the frequency is a fixed one billion per
 * second.
 */
#include "platform/timer/performance_counter.h"

#include <time.h>

namespace {
constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;
}

int64_t queryPerformanceFrequency() {
    return NANOSECONDS_PER_SECOND;
}

int64_t queryPerformanceCounter() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds scaled to nanoseconds, plus the nanosecond part; 64 bits hold about 292 years
    // of nanoseconds.
    return static_cast<int64_t>(now.tv_sec) * NANOSECONDS_PER_SECOND + now.tv_nsec;
}
