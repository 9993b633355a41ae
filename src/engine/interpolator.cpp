/*
 * Smooths a float or quaternion toward a target over physics steps: setTarget records the start,
 * and each step writes start plus the next table fraction of the way (stepFractions rises 1/16,
 * 2/16, … to 1) into the driven value, doing nothing once the table is used up.
 */
#include "engine/interpolator.h"

const float stepFractions[16] = {0.0625f, 0.125f, 0.1875f, 0.25f, 0.3125f, 0.375f, 0.4375f, 0.5f,
                                 0.5625f, 0.625f, 0.6875f, 0.75f, 0.8125f, 0.875f, 0.9375f, 1.0f};

Interpolator::Interpolator(float* driven)
    : steps(new StepTable), start(*driven), target(*driven), value(driven), delta(0.0f) {}

Interpolator::~Interpolator() { delete steps; }

void Interpolator::setTarget(float t) {
    start = *value;
    target = t;
    steps->index = 0;
    // Taken from the live value, so retargeting mid-swing restarts from where the value is now.
    delta = t - *value;
}

void Interpolator::step() {
    if (steps->index >= steps->count) return;
    ++steps->index;
    *value = start + delta * steps->fractions[steps->index - 1];
}

SlerpInterpolator::SlerpInterpolator(NxQuat* driven) : steps(new StepTable), value(driven) {
    setTarget(*driven);
}

SlerpInterpolator::~SlerpInterpolator() { delete steps; }

void SlerpInterpolator::setTarget(NxQuat t) {
    target = t;
    start = *value;
    steps->index = 0;
}

void SlerpInterpolator::step() {
    if (steps->index >= steps->count) return;
    ++steps->index;
    value->slerp(steps->fractions[steps->index - 1], start, target);
}
