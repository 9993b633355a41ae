// The keys and the button that act on the vehicle: Space jumps (held for the
// next update while the scene simulates), left Shift and the left mouse
// button switch the camera's following of the steering.

#include <gtest/gtest.h>

#include "app/input.h"
#include "platform/glfw/glfw2.h"
#include "vehicle_world.h"

namespace {

class VehicleInput : public VehicleWorld {
protected:
    void SetUp() override {
        VehicleWorld::SetUp();
        if (HasFatalFailure()) return;
        makeFloor();
        ASSERT_NE(makeVehicle(NxVec3(0, 0, kWheelRadius)), nullptr);
        step(10);
    }
};

TEST_F(VehicleInput, SpaceJumpsOnPressOnlyAndWaitsForTheSceneToBeIdle) {
    const NxVec3 v = vehicle->actor->getLinearVelocity();
    onKey(glfw2::KEY_SPACE, glfw2::RELEASE);
    EXPECT_EQ(vehicle->jumpedThisStep, 0);
    EXPECT_EQ(vehicle->jumpRequested, 0);

    onKey(glfw2::KEY_SPACE, glfw2::PRESS);  // between steps: at once
    EXPECT_EQ(vehicle->jumpedThisStep, 1);
    EXPECT_GT(vehicle->actor->getLinearVelocity().z, v.z + 1.0f);

    step(40);  // up and down again
    startStep();
    onKey(glfw2::KEY_SPACE, glfw2::PRESS);  // inside the buffer swap
    EXPECT_EQ(vehicle->jumpRequested, 1);
    finishStep();
    const float before = vehicle->actor->getLinearVelocity().z;
    vehicle->update();
    EXPECT_EQ(vehicle->jumpedThisStep, 1);
    EXPECT_GT(vehicle->actor->getLinearVelocity().z, before + 1.0f);
}

TEST_F(VehicleInput, LeftShiftAndTheLeftButtonSwitchFollowing) {
    ASSERT_EQ(vehicle->followSteer, 1);
    onKey(glfw2::KEY_LSHIFT, glfw2::PRESS);
    EXPECT_EQ(vehicle->followSteer, 0);
    onKey(glfw2::KEY_LSHIFT, glfw2::RELEASE);
    EXPECT_EQ(vehicle->followSteer, 0) << "releasing Shift does nothing";
    onKey(glfw2::KEY_LSHIFT, glfw2::PRESS);
    EXPECT_EQ(vehicle->followSteer, 1);

    // Holding the button inverts following until it is let go.
    onMouseButton(glfw2::MOUSE_BUTTON_LEFT, glfw2::PRESS);
    EXPECT_EQ(vehicle->followSteer, 0);
    onMouseButton(glfw2::MOUSE_BUTTON_LEFT, glfw2::RELEASE);
    EXPECT_EQ(vehicle->followSteer, 1);
    onMouseButton(glfw2::MOUSE_BUTTON_RIGHT, glfw2::PRESS);
    onMouseButton(glfw2::MOUSE_BUTTON_MIDDLE, glfw2::PRESS);
    onKey(glfw2::KEY_RSHIFT, glfw2::PRESS);
    EXPECT_EQ(vehicle->followSteer, 1);
}

TEST_F(VehicleInput, WithoutAVehicleTheKeysDoNothing) {
    character = nullptr;
    onKey(glfw2::KEY_SPACE, glfw2::PRESS);
    onKey(glfw2::KEY_LSHIFT, glfw2::PRESS);
    onMouseButton(glfw2::MOUSE_BUTTON_LEFT, glfw2::PRESS);
    EXPECT_EQ(vehicle->followSteer, 1);
    EXPECT_EQ(vehicle->jumpedThisStep, 0);
    character = vehicle;
}

}  // namespace
