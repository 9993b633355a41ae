// The camera's motions over physics steps: wheel zoom, mouse turns with their
// limits, the steering swing and gravity turns.
#include <cmath>
#include <limits>

#include "camera_fixture.h"
#include "platform/glfw/glfw2.h"

namespace {

// One full turn in radians as a float; the yaw bounds and the steering shifts below are checked
// against it.
constexpr float TWO_PI = 6.2831855f;

using CameraMotion = CameraTest;

// One wheel case: the counter set before stepping, the counter the camera leaves after the steps,
// and the distance it settles at. The cases fit 0.06 of distance per click from the 6.0 base, with
// the counter held within plus or minus 50.
struct ZoomCase {
    const char* name;
    int wheel;
    int heldWheel;        // the counter after the step
    float settledDistance;
};

void PrintTo(const ZoomCase& c, std::ostream* out) { *out << c.name; }

class Zoom : public CameraTest, public ::testing::WithParamInterface<ZoomCase> {};

// Each step closes a sixteenth of the zoom gap, so 600 steps leave (15/16)^600 of it, well under
// the 1e-4 tolerance.
TEST_P(Zoom, SettlesAtTheWheelsDistance) {
    const ZoomCase& c = GetParam();
    placeTarget(NxVec3(0, 0, 0));
    glfw2::setMouseWheel(c.wheel);
    for (int i = 0; i < 600; ++i) cam->updateSelf();
    EXPECT_EQ(glfw2::getMouseWheel(), c.heldWheel);
    EXPECT_NEAR(cam->distance, c.settledDistance, 1e-4f);
    // With no wall in the way, the distance is exactly the base less the zoom offset.
    EXPECT_FLOAT_EQ(cam->distance, cam->baseDistance - cam->zoomOffset);
}

// Worked example: 10 clicks give an offset of 0.6, so the distance is 6 - 0.6 = 5.4; 80 clicks are
// held at 50, giving 6 - 3 = 3.
const ZoomCase ZOOM_CASES[] = {
    {"AtRest", 0, 0, 6.0f},
    {"InFifty", 50, 50, 3.0f},
    {"OutFifty", -50, -50, 9.0f},
    {"PastFiftyIsHeld", 80, 50, 3.0f},
    {"PastMinusFiftyIsHeld", -1000, -50, 9.0f},
    {"SomeClicks", 10, 10, 5.4f},
};

INSTANTIATE_TEST_SUITE_P(Cases, Zoom, ::testing::ValuesIn(ZOOM_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// 50 clicks aim the offset at 3.0; the first step covers 3/16 = 0.1875, leaving a distance of
// 5.8125. After n steps the offset is 3(1 - (15/16)^n).
TEST_F(CameraMotion, ZoomClosesASixteenthOfItsGapEachStep) {
    placeTarget(NxVec3(0, 0, 0));
    glfw2::setMouseWheel(50);
    cam->updateSelf();
    EXPECT_FLOAT_EQ(cam->zoomOffset, 0.1875f);
    EXPECT_FLOAT_EQ(cam->distance, 5.8125f);
    float previous = cam->zoomOffset;
    for (int i = 0; i < 20; ++i) {
        cam->updateSelf();
        const float expected = previous + (3.0f - previous) / 16.0f;
        EXPECT_NEAR(cam->zoomOffset, expected, 1e-5f) << "step " << i + 2;
        previous = cam->zoomOffset;
    }
    EXPECT_NEAR(cam->zoomOffset, 3.0f * (1.0f - std::pow(15.0f / 16.0f, 21.0f)), 1e-4f)
        << "still on its way after 21 steps";
}

// The counter was held at 50, so lowering it by one aims the offset at 2.94 at once. One step then
// closes 0.06/16 = 0.00375, more than the 0.003 margin checked.
TEST_F(CameraMotion, WheelTurnedBackPastTheLimitActsAtOnce) {
    placeTarget(NxVec3(0, 0, 0));
    glfw2::setMouseWheel(500);
    for (int i = 0; i < 400; ++i) cam->updateSelf();
    ASSERT_NEAR(cam->zoomOffset, 3.0f, 1e-4f);
    // One click back from the held counter, not from 500.
    glfw2::setMouseWheel(glfw2::getMouseWheel() - 1);
    cam->updateSelf();
    EXPECT_LT(cam->zoomOffset, 3.0f - 0.003f);
}

// The turn is passed to rotate as the pitch change; the pitch is the value expected afterwards.
struct PitchCase {
    const char* name;
    float turn;
    float pitch;
};

void PrintTo(const PitchCase& c, std::ostream* out) { *out << c.name; }

class PitchLimits : public CameraTest, public ::testing::WithParamInterface<PitchCase> {};

// The camera starts at pitch 0.3, so a turn of 0.2 lands at 0.5. Turns past the limits clamp to
// 0.9424778 above or -1.2566371 below, and a NaN turn lands on the lower limit.
TEST_P(PitchLimits, PitchStaysWithinItsLimits) {
    const PitchCase& c = GetParam();
    GeCamera::rotate(0.0f, c.turn);
    EXPECT_EQ(cam->pitch, c.pitch);
}

const PitchCase PITCH_CASES[] = {
    {"Within", 0.2f, 0.3f + 0.2f},
    {"PastTheTop", 0.7f, 0.9424778f},
    {"FarPastTheTop", 100.0f, 0.9424778f},
    {"PastTheBottom", -1.6f, -1.2566371f},
    {"NotANumber", std::numeric_limits<float>::quiet_NaN(), -1.2566371f},
};

INSTANTIATE_TEST_SUITE_P(Cases, PitchLimits, ::testing::ValuesIn(PITCH_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A mouse yaw applies at once, and an update leaves it as it is. Over a thousand repeated turns
// each way, the yaw stays strictly within one turn of zero.
TEST_F(CameraMotion, MouseTurnsTakeEffectAtOnceAndYawStaysWithinATurn) {
    GeCamera::rotate(0.5f, 0.0f);
    EXPECT_EQ(cam->yaw, 0.5f);
    cam->updateSelf();
    EXPECT_EQ(cam->yaw, 0.5f) << "no smoothing of mouse turns";
    for (float turn : {0.7f, -1.3f}) {
        for (int i = 0; i < 1000; ++i) {
            GeCamera::rotate(turn, 0.0f);
            ASSERT_GT(cam->yaw, -TWO_PI);
            ASSERT_LT(cam->yaw, TWO_PI);
        }
    }
}

// From -3 to 3 the gap is 6, more than half a turn. The yaw is first moved up a turn to about
// 3.283, then falls over 16 steps to exactly 3.
TEST_F(CameraMotion, SteeringSwingsTheShortWayAcrossTheWrap) {
    placeTarget(NxVec3(0, 0, 0));
    cam->yaw = -3.0f;
    GeCamera::followSteerAngle(3.0f);
    EXPECT_NEAR(cam->yaw, -3.0f + TWO_PI, 1e-6f) << "shifted by a turn first";
    float previous = cam->yaw;
    for (int k = 1; k <= 16; ++k) {
        cam->updateSelf();
        EXPECT_LT(cam->yaw, previous) << "swings down, step " << k;
        previous = cam->yaw;
    }
    EXPECT_NEAR(cam->yaw, 3.0f, 1e-6f);
    cam->updateSelf();
    EXPECT_NEAR(cam->yaw, 3.0f, 1e-6f) << "and rests";
}

// A gap of 3 is under half a turn, so nothing shifts; each of the 16 steps adds 3/16.
TEST_F(CameraMotion, SteeringSwingsLinearlyWithoutAShift) {
    placeTarget(NxVec3(0, 0, 0));
    GeCamera::followSteerAngle(3.0f);
    EXPECT_EQ(cam->yaw, 0.0f);
    for (int k = 1; k <= 16; ++k) {
        cam->updateSelf();
        EXPECT_FLOAT_EQ(cam->yaw, 3.0f * k / 16.0f) << "step " << k;
    }
}

// The yaw is shifted by a turn only when the steering angle lies more than
// half a turn from it; exactly half a turn shifts nothing.
struct SteerCase {
    const char* name;
    // The yaw before the call, the steering angle passed, and the yaw expected right after
    // followSteerAngle, before any step.
    float yaw, steer;
    float shiftedYaw;
};

void PrintTo(const SteerCase& c, std::ostream* out) { *out << c.name; }

class SteeringShift : public CameraTest, public ::testing::WithParamInterface<SteerCase> {};

// Exact comparison, because a gap of exactly PI must leave the yaw untouched.
TEST_P(SteeringShift, OnlyMoreThanHalfATurnShifts) {
    const SteerCase& c = GetParam();
    cam->yaw = c.yaw;
    GeCamera::followSteerAngle(c.steer);
    EXPECT_EQ(cam->yaw, c.shiftedYaw);
}

constexpr float PI = 3.1415927f;

const SteerCase STEER_CASES[] = {
    {"HalfATurnAheadStays", 0.0f, PI, 0.0f},
    {"HalfATurnBehindStays", PI, 0.0f, PI},
    {"MoreThanHalfAheadShiftsUp", 0.0f, 3.2f, TWO_PI},
    {"MoreThanHalfBehindShiftsDown", 3.2f, 0.0f, 3.2f - TWO_PI},
};

INSTANTIATE_TEST_SUITE_P(Cases, SteeringShift, ::testing::ValuesIn(STEER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The steering angle -3 - 2π wraps to -3. From a yaw of 3 the gap is 6, so the yaw is moved down a
// turn, and the interpolator aims at the wrapped angle.
TEST_F(CameraMotion, SteeringAngleIsWrappedAndOtherWayShifted) {
    cam->yaw = 3.0f;
    GeCamera::followSteerAngle(-3.0f - TWO_PI);   // wraps to -3.0
    EXPECT_NEAR(cam->yaw, 3.0f - TWO_PI, 1e-6f);
    EXPECT_NEAR(cam->yawInterpolator->target, -3.0f, 1e-5f);
}

// Four steps of 1.6/16 reach 0.4. A mouse turn, even of zero, ends the swing, so 16 more steps
// leave the yaw there.
TEST_F(CameraMotion, MouseTurnStopsASteeringSwing) {
    placeTarget(NxVec3(0, 0, 0));
    GeCamera::followSteerAngle(1.6f);
    for (int i = 0; i < 4; ++i) cam->updateSelf();
    ASSERT_FLOAT_EQ(cam->yaw, 0.4f);
    GeCamera::rotate(0.0f, 0.0f);
    for (int i = 0; i < 16; ++i) cam->updateSelf();
    EXPECT_FLOAT_EQ(cam->yaw, 0.4f);
}

NxQuat aboutAxis(float radians, const NxVec3& axis) {
    NxQuat q;
    q.fromAngleAxisFast(radians, axis);
    return q;
}

// q and -q give the same rotation, so the expected value is flipped whenever the dot product is
// negative.
void expectSameRotation(const NxQuat& actual, const NxQuat& expected, float tolerance) {
    const float sign = actual.dot(expected) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x, sign * expected.x, tolerance);
    EXPECT_NEAR(actual.y, sign * expected.y, tolerance);
    EXPECT_NEAR(actual.z, sign * expected.z, tolerance);
    EXPECT_NEAR(actual.w, sign * expected.w, tolerance);
}

// A quarter turn about X must arrive on step 16 exactly: after 15 steps |dot| is still under
// 0.9999, and later steps change nothing.
TEST_F(CameraMotion, GravityTurnArrivesAfterSixteenStepsAndHolds) {
    placeTarget(NxVec3(0, 0, 0));
    const NxQuat q = aboutAxis(1.5707964f, NxVec3(1, 0, 0));
    GeCamera::turnOrientation(q);
    for (int i = 0; i < 15; ++i) cam->updateSelf();
    EXPECT_LT(std::fabs(cam->orientation.dot(q)), 0.9999f) << "not there after 15 steps";
    cam->updateSelf();
    expectSameRotation(cam->orientation, q, 1e-6f);
    for (int i = 0; i < 10; ++i) cam->updateSelf();
    expectSameRotation(cam->orientation, q, 1e-6f);

    // The matrix the view multiplies by is that rotation; its translation
    // cells stay 0 and its last cell 1.
    const NxMat33 rotation(cam->orientation);
    // The matrix is column-major: cell 4c + r holds row r, column c.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(cam->orientationMatrix[4 * c + r], rotation(r, c), 1e-6f);
        }
        EXPECT_EQ(cam->orientationMatrix[12 + r], 0.0f);
        EXPECT_EQ(cam->orientationMatrix[4 * r + 3], 0.0f);
    }
    EXPECT_EQ(cam->orientationMatrix[15], 1.0f);

    // The eye swings with it: a quarter turn about X carries it from behind
    // the target to above it.
    cam->pitch = 0.0f;
    cam->updateSelf();
    const NxVec3 direction = (cam->eyePosition - NxVec3(0, 0, 0)) / cam->distance;
    const NxVec3 expected = aboutAxis(-1.5707964f, NxVec3(1, 0, 0)).rot(NxVec3(0, -1, 0));
    EXPECT_NEAR(direction.x, expected.x, 1e-5f);
    EXPECT_NEAR(direction.y, expected.y, 1e-5f);
    EXPECT_NEAR(direction.z, expected.z, 1e-5f);
}

// The second turn is given after 5 steps, mid-way through the first, yet the final orientation is
// the product first * second.
TEST_F(CameraMotion, GravityTurnsWithinSixteenStepsCompose) {
    placeTarget(NxVec3(0, 0, 0));
    const NxQuat first = aboutAxis(0.6f, NxVec3(1, 0, 0));
    const NxQuat second = aboutAxis(0.9f, NxVec3(0, 1, 0));
    GeCamera::turnOrientation(first);
    for (int i = 0; i < 5; ++i) cam->updateSelf();
    GeCamera::turnOrientation(second);
    for (int i = 0; i < 16; ++i) cam->updateSelf();
    expectSameRotation(cam->orientation, first * second, 1e-6f);
}

}  // namespace
