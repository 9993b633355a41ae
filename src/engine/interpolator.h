#pragma once
// Smoothers that move a value to a target over a fixed number of physics
// steps (16 steps of 0.02 s), linearly for a float and by spherical
// interpolation for a quaternion. Each smoother drives a field it does not
// own (the camera's yaw, zoom or orientation) and owns its step counter.

#include <cstdint>

#include "platform/physx/nx_physics.h"

// Entry k - 1 is k / 16 for k = 1 to 16: the fraction of the way covered
// after k steps. Shared by every step table.
extern const float stepFractions[16];

struct StepTable {
    const float* fractions = stepFractions;
    uint16_t count = 16;
    uint16_t index = 0;   // steps taken since the target was last set
};

class Interpolator {
public:
    // Starts at rest on the driven value.
    explicit Interpolator(float* driven);
    ~Interpolator();
    Interpolator(const Interpolator&) = delete;
    Interpolator& operator=(const Interpolator&) = delete;

    // Restarts the run from the driven value's current value toward t.
    void setTarget(float t);
    // One step along the run; nothing once the run is complete.
    void step();

    StepTable* steps;   // owned
    float start;
    float target;
    float* value;       // not owned
    float delta;        // target - start
};

class SlerpInterpolator {
public:
    // Starts at rest: the driven value is its own target.
    explicit SlerpInterpolator(NxQuat* driven);
    ~SlerpInterpolator();
    SlerpInterpolator(const SlerpInterpolator&) = delete;
    SlerpInterpolator& operator=(const SlerpInterpolator&) = delete;

    void setTarget(NxQuat t);
    // One step along the shorter arc from start to target.
    void step();

    StepTable* steps;   // owned
    NxQuat start;
    NxQuat target;
    NxQuat* value;      // not owned
};
