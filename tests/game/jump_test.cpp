// The jump in the real physics world: one impulse per step however often
// Space is pressed, none from the air, a press while the scene simulates
// carried out by the next update, and the lift the impulse predicts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "physics/physx_wrapper.h"
#include "vehicle_world.h"

namespace {

class Jump : public VehicleWorld {
protected:
    void SetUp() override {
        VehicleWorld::SetUp();
        if (HasFatalFailure()) return;
        makeFloor();
        ASSERT_NE(makeVehicle(NxVec3(0, 0, kWheelRadius)), nullptr);
        step(10);
        NxWheelContactData contact;
        ASSERT_NE(vehicle->wheel->getContact(contact), nullptr) << "settled on the floor";
    }
    // The velocity one jump gives from v: a fifth of it plus 4 against gravity, over the mass.
    NxVec3 afterOneJump(const NxVec3& v) const {
        return v + (v * 0.2f - physXWrapper.gravityDirection * 4.0f) / vehicle->actor->getMass();
    }
    static void expectVelocity(const NxVec3& a, const NxVec3& b, const char* what) {
        EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
        EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
        EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
    }
};

TEST_F(Jump, TwoPressesInOneStepGiveOneImpulseAndTheLiftItPredicts) {
    hold("W");
    step(20);  // moving, so the fifth of the velocity shows
    hold("");
    vehicle->update();
    const NxVec3 v = vehicle->actor->getLinearVelocity();
    ASSERT_GT(v.magnitude(), 1.0f);
    const float rest = vehicle->actor->getGlobalPosition().z;
    Character::jump();
    Character::jump();
    EXPECT_EQ(vehicle->jumpedThisStep, 1);
    expectVelocity(vehicle->actor->getLinearVelocity(), afterOneJump(v), "one impulse");

    float highest = rest;
    for (int k = 0; k < 100 && !HasFatalFailure(); ++k) {
        physXWrapper.scene->simulate(0.02f);
        physXWrapper.scene->flushStream();
        finishStep();
        vehicle->update();
        highest = std::max(highest, vehicle->actor->getGlobalPosition().z);
    }
    // Launched at 4 / mass against gravity 20 with linear damping 2:
    // h = w/2 − (g/4)·ln(1 + 2w/g); stepping the velocity before the
    // position loses about w·dt/2 of that on the way up.
    const float w = afterOneJump(v).z;
    const float predicted = w / 2 - 5 * std::log(1 + w / 10) - w * 0.02f / 2;
    std::printf("[ figures  ] jump: mass %.3f, lift %.3f units, predicted %.3f\n", vehicle->actor->getMass(),
                highest - rest, predicted);
    EXPECT_NEAR(highest - rest, predicted, 0.15f * predicted);
}

TEST_F(Jump, NoJumpFromTheAir) {
    vehicle->actor->setGlobalPosition(NxVec3(0, 0, 5));
    step();
    NxWheelContactData contact;
    ASSERT_EQ(vehicle->wheel->getContact(contact), nullptr);
    const NxVec3 v = vehicle->actor->getLinearVelocity();
    Character::jump();
    EXPECT_EQ(vehicle->jumpedThisStep, 0);
    EXPECT_EQ(vehicle->actor->getLinearVelocity(), v);
}

TEST_F(Jump, APressWhileTheSceneSimulatesIsCarriedOutByTheNextUpdate) {
    startStep();
    testing::internal::CaptureStdout();
    Character::jump();
    Character::jump();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no physics call while simulating";
    EXPECT_EQ(vehicle->jumpRequested, 1);
    finishStep();
    const NxVec3 v = vehicle->actor->getLinearVelocity();

    vehicle->update();
    EXPECT_EQ(vehicle->jumpRequested, 0);
    EXPECT_EQ(vehicle->jumpedThisStep, 1);
    expectVelocity(vehicle->actor->getLinearVelocity(), afterOneJump(v), "one impulse");
    // A further press before the next simulate is the same step's second.
    Character::jump();
    expectVelocity(vehicle->actor->getLinearVelocity(), afterOneJump(v), "still one impulse");
}

TEST_F(Jump, AHeldPressFromTheAirIsDroppedNotKept) {
    vehicle->actor->setGlobalPosition(NxVec3(0, 0, 3));
    step();
    startStep();
    Character::jump();
    finishStep();
    vehicle->update();
    EXPECT_EQ(vehicle->jumpRequested, 0);
    EXPECT_EQ(vehicle->jumpedThisStep, 0);
    // Landed later, it does not jump by itself.
    for (int k = 0; k < 60 && !HasFatalFailure(); ++k) {
        step();
        EXPECT_EQ(vehicle->jumpedThisStep, 0) << "step " << k;
    }
}

}  // namespace
