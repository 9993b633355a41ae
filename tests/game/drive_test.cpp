// The vehicle's per-step driving through its update, in the real physics
// world: the torque ramp and the brake of W and S, the steering of A and D,
// who wins when both of a pair are held, waking, and telling the camera the
// steering angle.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/ge_camera.h"
#include "vehicle_world.h"

namespace {

constexpr double kSteerStep = 0.05654866690393057;
// A yaw target the camera never gets from the vehicle.
constexpr float kUntold = 100.0f;

// Builds a floor and a vehicle whose wheel starts just touching it at kWheelRadius, then runs five
// steps to let it settle before any test holds a key.
class Drive : public VehicleWorld {
protected:
    void SetUp() override {
        VehicleWorld::SetUp();
        if (HasFatalFailure()) return;
        makeFloor();
        ASSERT_NE(makeVehicle(NxVec3(0, 0, kWheelRadius)), nullptr);
        step(5);
    }
    // Valid only after SetUp has made the vehicle, since it dereferences vehicle->wheel without a
    // check.
    NxWheelShape& wheel() const { return *vehicle->wheel; }
};

// Each row sets the wheel's torque, brake and steer angle, puts the actor to sleep, and resets the
// camera's yaw target to kUntold. It then holds the keys and runs one update on its own. Going by
// the rows, W adds -100 a step up to -2000: -1900 becomes -2000, and -2000 stays.
TEST_F(Drive, EachStepFollowsTheDriveTable) {
    struct Case {
        const char* what;
        const char* keys;
        float torque, brake, steer;
        uint8_t follow;
        // after the update
        float motor, brakeAfter, steerAfter;
        bool woken, told;
    };
    // A adds one kSteerStep to the angle and D subtracts one, so 0.3 becomes 0.3 + kSteerStep.
    // These sums are done in double and then cast to float.
    const float left = float(0.3 + kSteerStep), right = float(-0.5 - kSteerStep);
    const Case cases[] = {
        {"W from rest", "W", 0, 0, 0, 1, -100, 0, 0, true, true},
        {"W one step from the limit", "W", -1900, 0, 0, 1, -2000, 0, 0, true, true},
        {"W at the limit", "W", -2000, 0, 0, 1, -2000, 0, 0, true, true},
        {"W while driven backwards brakes", "W", 500, 0, 0, 1, 0, 2000, 0, true, true},
        {"W after that braking step drives", "W", 0, 2000, 0, 1, -100, 0, 0, true, true},
        {"S from rest", "S", 0, 0, 0, 1, 100, 0, 0, true, true},
        {"S at the limit", "S", 2000, 0, 0, 1, 2000, 0, 0, true, true},
        {"S while driven forwards brakes", "S", -2000, 0, 0, 1, 0, 2000, 0, true, true},
        {"released after braking: the brake stays", "", -2000, 2000, 0, 1, 0, 2000, 0, false, false},
        {"released while driving", "", 1500, 0, 0, 1, 0, 0, 0, false, false},
        {"W and S act as W", "WS", 0, 0, 0, 1, -100, 0, 0, true, true},
        {"A steers left", "A", 0, 0, 0.3f, 1, 0, 0, left, false, false},
        {"D steers right", "D", 0, 0, -0.5f, 1, 0, 0, right, false, false},
        {"A and D act as A", "AD", 0, 0, 0.3f, 1, 0, 0, left, false, false},
        {"not following: the camera is not told", "W", 0, 0, 0.3f, 0, -100, 0, 0.3f, true, false},
        {"the camera gets the angle before the step's steering", "WA", 0, 0, 0.3f, 1, -100, 0, left, true, true},
        {"S tells it too", "SD", 0, 0, -0.5f, 1, 100, 0, right, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wheel().setMotorTorque(c.torque);
        wheel().setBrakeTorque(c.brake);
        wheel().setSteerAngle(c.steer);
        vehicle->followSteer = c.follow;
        // Sleeping first lets the woken column show whether this update itself woke the body.
        vehicle->actor->putToSleep();
        camera->yawInterpolator->target = kUntold;
        hold(c.keys);

        vehicle->update();
        EXPECT_EQ(wheel().getMotorTorque(), c.motor);
        EXPECT_EQ(wheel().getBrakeTorque(), c.brakeAfter);
        EXPECT_EQ(wheel().getSteerAngle(), c.steerAfter);
        EXPECT_EQ(!vehicle->actor->isSleeping(), c.woken);
        // The camera gets the angle from before the update's steering, so a row with "WA" expects
        // 0.3 rather than left.
        if (c.told) {
            EXPECT_FLOAT_EQ(camera->yawInterpolator->target, c.steer);
        } else {
            EXPECT_EQ(camera->yawInterpolator->target, kUntold);
        }
    }
}

// Twenty W steps of -100 reach -2000 (k = 20), and steps 21 to 25 stay there. The first S step
// then only brakes (motor 0, brake 2000), and the second drives at +100.
TEST_F(Drive, WRampsToTheLimitInTwentyStepsAndReversalBrakesFirst) {
    hold("W");
    for (int k = 1; k <= 25 && !HasFatalFailure(); ++k) {
        step();
        EXPECT_EQ(wheel().getMotorTorque(), -100.0f * std::min(k, 20)) << "step " << k;
        EXPECT_EQ(wheel().getBrakeTorque(), 0.0f) << "step " << k;
        EXPECT_FALSE(vehicle->actor->isSleeping()) << "step " << k;
    }
    hold("S");
    step();
    EXPECT_EQ(wheel().getMotorTorque(), 0.0f);
    EXPECT_EQ(wheel().getBrakeTorque(), 2000.0f);
    step();
    EXPECT_EQ(wheel().getMotorTorque(), 100.0f);
    EXPECT_EQ(wheel().getBrakeTorque(), 0.0f);

    // W brakes the reversing wheel; released, it stays braked until W is held again.
    hold("W");
    // This W step brakes the reversing wheel; the ten steps with no key that follow keep the brake
    // at 2000.
    step();
    hold("");
    for (int k = 0; k < 10 && !HasFatalFailure(); ++k) {
        step();
        EXPECT_EQ(wheel().getMotorTorque(), 0.0f);
        EXPECT_EQ(wheel().getBrakeTorque(), 2000.0f);
    }
    hold("W");
    step();
    EXPECT_EQ(wheel().getMotorTorque(), -100.0f);
    EXPECT_EQ(wheel().getBrakeTorque(), 0.0f);
}

// A hundred A updates sum to about 100 × 0.0565 ≈ 5.65 radians with no clamp. Releasing the key
// then leaves that angle unchanged.
TEST_F(Drive, SteeringHasNoLimitAndStaysWhereItIsLeft) {
    hold("A");
    float expected = 0;
    for (int k = 0; k < 100; ++k) {
        vehicle->update();
        // The sum is repeated in double and cast to float each time, so the EXPECT_EQ below can
        // compare exactly.
        expected = float(double(expected) + kSteerStep);
    }
    EXPECT_EQ(wheel().getSteerAngle(), expected) << "summed in double, stored in single precision";
    EXPECT_NEAR(wheel().getSteerAngle(), 5.6549, 1e-4);
    hold("");
    step(5);
    EXPECT_EQ(wheel().getSteerAngle(), expected);
}

TEST_F(Drive, TheFrustumActorComesAlongEveryStep) {
    hold("W");
    step(30);
    const NxVec3 p = vehicle->actor->getGlobalPosition();
    ASSERT_GT(p.y, 0.5f) << "it has driven off";
    vehicle->update();
    // Each update moves the camera's frustum actor to the vehicle's position, which this checks by
    // exact equality.
    EXPECT_EQ(camera->frustumActor->getGlobalPosition(), p);
}

}  // namespace
