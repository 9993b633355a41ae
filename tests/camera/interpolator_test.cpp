// The smoothers on their own: 16 steps to the target, then rest.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/interpolator.h"

namespace {

// stepFractions[k - 1] holds k/16 for k from 1 to 16, so the last entry is exactly 1 and a run of
// steps ends on the target itself.
TEST(StepFractions, AreKSixteenths) {
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(stepFractions[k - 1], k / 16.0f) << "k = " << k;
}

// A new smoother takes the driven value as both start and target, so delta is 0 and any number of
// steps, even past the 16, leaves the value where it was.
TEST(Interpolator, StartsAtRestOnTheDrivenValue) {
    float driven = 2.5f;
    Interpolator smoother(&driven);
    EXPECT_EQ(smoother.start, 2.5f);
    EXPECT_EQ(smoother.target, 2.5f);
    EXPECT_EQ(smoother.delta, 0.0f);
    EXPECT_EQ(smoother.value, &driven);
    EXPECT_EQ(smoother.steps->fractions, stepFractions);
    EXPECT_EQ(smoother.steps->count, 16);
    EXPECT_EQ(smoother.steps->index, 0);
    for (int i = 0; i < 20; ++i) smoother.step();
    EXPECT_EQ(driven, 2.5f);
}

// setTarget stores delta = target - start, here -3 - 1 = -4, and step k writes start + delta *
// k/16; for example, step 4 gives 1 - 1 = 0.
TEST(Interpolator, ReachesTheTargetLinearlyInSixteenStepsThenRests) {
    float driven = 1.0f;
    Interpolator smoother(&driven);
    smoother.setTarget(-3.0f);
    EXPECT_EQ(smoother.delta, -4.0f);
    for (int k = 1; k <= 16; ++k) {
        smoother.step();
        EXPECT_FLOAT_EQ(driven, 1.0f - 4.0f * k / 16.0f) << "after step " << k;
    }
    EXPECT_EQ(driven, -3.0f) << "the last fraction is exactly 1";
    driven = 7.0f;   // once the run is over, steps leave the value alone
    smoother.step();
    EXPECT_EQ(driven, 7.0f);
    EXPECT_EQ(smoother.steps->index, 16);
}

// After 4 of the 16 steps toward 16 the value is 4; setTarget then takes 4 as the new start, delta
// becomes 0 - 4 = -4 and the index goes back to 0, so the first step gives 4 - 4/16 = 3.75.
TEST(Interpolator, NewTargetRestartsFromTheCurrentValue) {
    float driven = 0.0f;
    Interpolator smoother(&driven);
    smoother.setTarget(16.0f);
    for (int i = 0; i < 4; ++i) smoother.step();
    ASSERT_EQ(driven, 4.0f);
    smoother.setTarget(0.0f);
    EXPECT_EQ(smoother.start, 4.0f);
    EXPECT_EQ(smoother.delta, -4.0f);
    EXPECT_EQ(smoother.steps->index, 0);
    smoother.step();
    EXPECT_EQ(driven, 3.75f);
}

NxQuat aboutAxis(float radians, const NxVec3& axis) {
    NxQuat q;
    q.fromAngleAxisFast(radians, axis);
    return q;
}

// The same rotation: q and -q.
void expectSameRotation(const NxQuat& actual, const NxQuat& expected, float tolerance) {
    // A quaternion and its negation are the same rotation, so the expected value is flipped
    // whenever the dot product is negative before the components are compared.
    const float sign = actual.dot(expected) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x, sign * expected.x, tolerance);
    EXPECT_NEAR(actual.y, sign * expected.y, tolerance);
    EXPECT_NEAR(actual.z, sign * expected.z, tolerance);
    EXPECT_NEAR(actual.w, sign * expected.w, tolerance);
}

TEST(SlerpInterpolator, StartsAtRest) {
    NxQuat driven = aboutAxis(0.5f, NxVec3(0, 1, 0));
    const NxQuat before = driven;
    SlerpInterpolator smoother(&driven);
    EXPECT_EQ(smoother.steps->index, 0);
    for (int i = 0; i < 20; ++i) smoother.step();
    expectSameRotation(driven, before, 1e-6f);
}

// The target is 1.6 radians about z, so a constant rate puts step k at 0.1 * k radians; the step
// after arrival must change nothing.
TEST(SlerpInterpolator, TurnsAtConstantRateAndArrivesAfterSixteenSteps) {
    NxQuat driven;
    SlerpInterpolator smoother(&driven);
    const NxVec3 axis(0, 0, 1);
    smoother.setTarget(aboutAxis(1.6f, axis));
    for (int k = 1; k <= 16; ++k) {
        smoother.step();
        expectSameRotation(driven, aboutAxis(0.1f * k, axis), 2e-6f);
    }
    const NxQuat arrived = driven;
    smoother.step();
    EXPECT_EQ(driven.x, arrived.x);
    EXPECT_EQ(driven.w, arrived.w);
}

TEST(SlerpInterpolator, TakesTheShorterArcAcrossHemispheres) {
    // A quarter turn about X written with a negative w: the same rotation as
    // its negation, so the run is a quarter turn, not three quarters.
    NxQuat driven;
    SlerpInterpolator smoother(&driven);
    NxQuat quarter = aboutAxis(1.5707964f, NxVec3(1, 0, 0));
    const NxQuat negated(-quarter.x, -quarter.y, -quarter.z, -quarter.w);
    smoother.setTarget(negated);
    for (int i = 0; i < 8; ++i) smoother.step();
    // Halfway through, the rotation is an eighth turn; the long way round would be three eighths.
    expectSameRotation(driven, aboutAxis(0.7853982f, NxVec3(1, 0, 0)), 2e-6f);
    for (int i = 0; i < 8; ++i) smoother.step();
    // The value ends on the quarter turn with positive w, which is the negation of the target it
    // was given.
    EXPECT_NEAR(driven.x, quarter.x, 2e-6f) << "arrives as the negated target: the same rotation";
    EXPECT_NEAR(driven.w, quarter.w, 2e-6f);
}

}  // namespace
