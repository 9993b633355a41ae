// The tire driven through the real Bullet world with the game's rules:
// acceleration, braking, steering, coasting, holding on a slope, the jump,
// driving on a wall after a gravity change, and nothing blowing up.

#include <cstdio>

#include "wheel_rig.h"

namespace {

constexpr int kStepsPerSecond = 50;

class TireDrive : public WheelWorld {
protected:
    // Drives from rest on a floor for the given time; returns the distance covered.
    void driveFromRest(int steps) {
        floor();
        buildTire(NxVec3(0, 0, kRadius));
        this->steps(10);  // settle on the floor
        start = tire->getGlobalPosition();
        for (int i = 0; i < steps && !HasFatalFailure(); ++i) {
            step(Pedal::Forward);
            const NxReal along = tire->getLinearVelocity().dot(heading());
            speeds.push_back(along);
        }
    }
    NxVec3 start;
    std::vector<NxReal> speeds;  // along the heading, one per driving step
};

TEST_F(TireDrive, AcceleratesAlongItsHeadingWithLittleDrift) {
    driveFromRest(2 * kStepsPerSecond);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FLOAT_EQ(wheel->getMotorTorque(), -2000.0f);
    EXPECT_FLOAT_EQ(wheel->getBrakeTorque(), 0.0f);
    const NxReal speed = speeds.back();
    EXPECT_GT(speed, 8.0f);
    EXPECT_LT(speed, 30.0f);
    // The heading at no steering is the actor's +Y; the wheel turns backwards about its axle.
    const NxVec3 travelled = tire->getGlobalPosition() - start;
    EXPECT_GT(travelled.y, 0.0f);
    EXPECT_LT(std::fabs(travelled.x), 0.02f * travelled.magnitude());
    EXPECT_NEAR(tire->getGlobalPosition().z, kRadius, 0.02f);
    EXPECT_LT(wheel->getAxleSpeed(), 0.0f);
    // Rolling, the tread keeps pace with the ground to within a few per cent.
    EXPECT_NEAR(-wheel->getAxleSpeed() * kRadius, speed, 0.1f * speed);

    // Figures: top speed after 5 s and the time to 90 % of it.
    steps(3 * kStepsPerSecond, Pedal::Forward);
    const NxReal top = tire->getLinearVelocity().dot(heading());
    for (int i = 3 * kStepsPerSecond; i-- > 0;) speeds.push_back(top);
    size_t reach = 0;
    while (reach < speeds.size() && speeds[reach] < 0.9f * top) ++reach;
    std::printf("[ figures  ] top speed %.2f units/s, 90%% after %.2f s, speed at 2 s %.2f\n", top,
                (reach + 1) / float(kStepsPerSecond), speed);
    EXPECT_LT(top, 30.0f);
    EXPECT_TRUE(output.errors.empty());
}

TEST_F(TireDrive, OneBrakingStepHoldsTheWheelAndStopsTheTire) {
    driveFromRest(2 * kStepsPerSecond);
    ASSERT_FALSE(HasFatalFailure());
    const NxVec3 from = tire->getGlobalPosition();
    step(Pedal::Back);  // brakes: motor 0, brake 2000
    EXPECT_FLOAT_EQ(wheel->getMotorTorque(), 0.0f);
    EXPECT_FLOAT_EQ(wheel->getBrakeTorque(), 2000.0f);
    // The brake's 2000 against the wheel's inertia of 10 takes off 4 rad/s
    // per step; once the wheel stands, the brake holds it while the tire slides.
    int stepsToStop = 1, wheelStopped = -1;
    while (tire->getLinearVelocity().magnitude() > 0.05f && stepsToStop < 3 * kStepsPerSecond &&
           !HasFatalFailure()) {
        step(Pedal::None);  // released: the brake stays on
        ++stepsToStop;
        if (wheelStopped < 0 && wheel->getAxleSpeed() == 0.0f) wheelStopped = stepsToStop;
        if (wheelStopped >= 0) {
            EXPECT_EQ(wheel->getAxleSpeed(), 0.0f) << "the brake holds the wheel";
        }
    }
    EXPECT_GE(wheelStopped, 0);
    EXPECT_LE(wheelStopped, 10);
    const NxReal distance = (tire->getGlobalPosition() - from).magnitude();
    std::printf("[ figures  ] braking from %.2f units/s: %.2f units in %.2f s\n", speeds.back(), distance,
                stepsToStop / float(kStepsPerSecond));
    EXPECT_LT(stepsToStop, 3 * kStepsPerSecond);
    EXPECT_LT(distance, 30.0f);
    EXPECT_FLOAT_EQ(wheel->getBrakeTorque(), 2000.0f);
    // Stopped, it stays stopped.
    const NxVec3 stopped = tire->getGlobalPosition();
    steps(kStepsPerSecond);
    EXPECT_LT((tire->getGlobalPosition() - stopped).magnitude(), 0.02f);
}

TEST_F(TireDrive, VelocityFollowsTheSteeredWheel) {
    driveFromRest(2 * kStepsPerSecond);
    ASSERT_FALSE(HasFatalFailure());
    const NxVec3 before = tire->getLinearVelocity();
    NxReal worst = 0;
    for (int i = 0; i < kStepsPerSecond && !HasFatalFailure(); ++i) {
        step(Pedal::Forward, +1);  // A held: steering left
        NxVec3 v = tire->getLinearVelocity();
        NxVec3 h = heading();
        v.z = h.z = 0;
        const NxReal cosine = v.dot(h) / (v.magnitude() * h.magnitude());
        worst = std::max(worst, std::acos(std::min(1.0f, cosine)) * 57.29578f);
    }
    std::printf("[ figures  ] steering: velocity within %.2f degrees of the wheel\n", worst);
    EXPECT_LT(worst, 10.0f);
    EXPECT_NEAR(wheel->getSteerAngle(), 50 * kSteerStep, 1e-4);
    // The path has turned left (counter-clockwise from above) by the steer angle.
    const NxVec3 after = tire->getLinearVelocity();
    const NxReal turned = std::atan2(before.x * after.y - before.y * after.x, before.dot(after));
    EXPECT_NEAR(turned, std::remainder(wheel->getSteerAngle(), 2 * 3.14159265f), 10 / 57.29578f);
    EXPECT_GT(after.magnitude(), 8.0f);
}

TEST_F(TireDrive, ReleasedDriveCoastsDownWithoutReversing) {
    driveFromRest(2 * kStepsPerSecond);
    ASSERT_FALSE(HasFatalFailure());
    const NxReal released = speeds.back();
    NxReal previous = released;
    for (int i = 0; i < 5 * kStepsPerSecond && !HasFatalFailure(); ++i) {
        step(Pedal::None);
        const NxReal along = tire->getLinearVelocity().dot(heading());
        EXPECT_GE(along, 0.0f) << "reversed at step " << i;
        EXPECT_LE(along, previous + 1e-3f) << "sped up at step " << i;
        previous = along;
    }
    EXPECT_FLOAT_EQ(wheel->getMotorTorque(), 0.0f);
    EXPECT_LT(previous, 0.7f * released);
    EXPECT_LE(wheel->getAxleSpeed(), 0.0f) << "the wheel still rolls forwards";
}

TEST_F(TireDrive, BrakedTireHoldsOnATenDegreeSlope) {
    const NxReal slope = 10 / 57.29578f;
    NxMat34 pose;
    pose.M = NxMat33(NxVec3(1, 0, 0), NxVec3(0, std::cos(slope), -std::sin(slope)),
                     NxVec3(0, std::sin(slope), std::cos(slope)));  // rises along +Y
    staticBox(NxVec3(50, 50, 0.5f), pose);
    // On the slope's top face, the centre one radius above it along the vertical ray.
    const NxVec3 up = pose.M.getColumn(2);
    const NxVec3 surface = up * 0.5f;
    buildTire(surface + NxVec3(0, 0, kRadius + 0.01f));
    wheel->setBrakeTorque(2000);
    steps(10);
    const NxVec3 from = tire->getGlobalPosition();
    steps(5 * kStepsPerSecond);
    const NxReal slid = (tire->getGlobalPosition() - from).magnitude();
    std::printf("[ figures  ] braked on 10 degrees: slid %.3f units in 5 s\n", slid);
    EXPECT_LT(slid, 0.5f);
    NxWheelContactData data;
    EXPECT_NE(wheel->getContact(data), nullptr);

    // Released and kept awake, it rolls down, slowly: the wheel's inertia of
    // 10 outweighs the tire's mass many times over.
    wheel->setBrakeTorque(0);
    for (int i = 0; i < 2 * kStepsPerSecond && !HasFatalFailure(); ++i) {
        tire->wakeUp();
        step();
    }
    const NxVec3 v = tire->getLinearVelocity();
    EXPECT_LT(tire->getGlobalPosition().y, from.y - 0.1f);
    EXPECT_LT(v.y, 0.0f);
    EXPECT_GT(wheel->getAxleSpeed(), 0.0f) << "rolling towards −Y turns the wheel forwards";
    EXPECT_NEAR(wheel->getAxleSpeed() * kRadius, v.magnitude(), 0.1f * v.magnitude()) << "it rolls, not slides";
}

TEST_F(TireDrive, JumpLiftsTheTireAndTheAirHasNoContact) {
    floor();
    buildTire(NxVec3(0, 0, kRadius));
    steps(10);
    NxWheelContactData data;
    ASSERT_NE(wheel->getContact(data), nullptr);
    const NxReal rest = tire->getGlobalPosition().z;
    ASSERT_TRUE(jump());
    NxReal highest = rest;
    bool airborneWithoutContact = false;
    for (int i = 0; i < 2 * kStepsPerSecond && !HasFatalFailure(); ++i) {
        step();
        const NxReal z = tire->getGlobalPosition().z;
        highest = std::max(highest, z);
        if (z > rest + 0.05f) {
            EXPECT_EQ(wheel->getContact(data), nullptr) << "in the air at step " << i;
            EXPECT_FALSE(jump()) << "no jump from the air";
            airborneWithoutContact = true;
        }
    }
    const NxReal height = highest - rest;
    // The impulse of 4 gives 4 / mass upwards; linear damping 2 then takes
    // some of the climb: h = v/2 − (g/4)·ln(1 + 2v/g).
    const NxReal v = 4 / tire->getMass();
    const NxReal predicted = v / 2 - 5 * std::log(1 + v / 10);
    std::printf("[ figures  ] jump: mass %.3f, lift %.3f units (ballistic with damping %.3f)\n", tire->getMass(),
                height, predicted);
    EXPECT_TRUE(airborneWithoutContact);
    EXPECT_NEAR(height, predicted, 0.25f * predicted);
    EXPECT_NEAR(tire->getGlobalPosition().z, rest, 0.02f) << "landed again";
    EXPECT_NE(wheel->getContact(data), nullptr);
}

// Once the tire has come to rest and its body sleeps, the drawn wheel must
// stand still too: any spin left from the landing would turn it for ever.
TEST_F(TireDrive, RestingTireAsleepKeepsItsWheelStill) {
    floor();
    buildTire(NxVec3(0, 0, kRadius));
    steps(10);
    // A landing is never quite straight: a trace of sideways speed leaves
    // the wheel a trace of spin when the body falls asleep.
    tire->setLinearVelocity(NxVec3(0.001f, 0.002f, 0));
    ASSERT_TRUE(jump());
    for (int i = 0; i < 30 * kStepsPerSecond && !tire->isSleeping() && !HasFatalFailure(); ++i) {
        step();
    }
    ASSERT_TRUE(tire->isSleeping()) << "the tire never came to rest";
    EXPECT_EQ(wheel->getAxleSpeed(), 0.0f);
    const NxReal roll = rollAngle;
    steps(5 * kStepsPerSecond);
    EXPECT_EQ(rollAngle, roll) << "the resting wheel still turns";
    EXPECT_TRUE(tire->isSleeping());
}

TEST_F(TireDrive, DrivesOnAWallAfterGravityTurnsToIt) {
    // A wall whose face, at x = 0, looks along +X; no floor.
    NxMat34 pose;
    pose.t = NxVec3(-1, 0, 0);
    staticBox(NxVec3(1, 200, 50), pose);
    buildTire(NxVec3(kRadius, 0, 5));
    turnGravity(NxVec3(-1, 0, 0));
    EXPECT_NEAR(tire->getGlobalOrientation().getColumn(2).x, 1.0f, 1e-5f) << "up points away from the wall";
    steps(10);
    const NxVec3 from = tire->getGlobalPosition();
    for (int i = 0; i < 2 * kStepsPerSecond && !HasFatalFailure(); ++i) step(Pedal::Forward);
    const NxReal speed = tire->getLinearVelocity().dot(heading());
    std::printf("[ figures  ] on the wall: %.2f units/s after 2 s\n", speed);
    EXPECT_GT(speed, 8.0f);
    EXPECT_LT(speed, 30.0f);
    const NxVec3 travelled = tire->getGlobalPosition() - from;
    EXPECT_GT(travelled.y, 0.0f);
    EXPECT_LT(std::fabs(travelled.z), 0.02f * travelled.magnitude());
    EXPECT_NEAR(tire->getGlobalPosition().x, kRadius, 0.02f);
    NxWheelContactData data;
    EXPECT_NE(wheel->getContact(data), nullptr);
    EXPECT_NEAR(data.contactNormal.x, 1.0f, 1e-3f);
}

TEST_F(TireDrive, ThinFloorHoldsTheTireAtTopSpeed) {
    floor(0, 0.2f);
    buildTire(NxVec3(0, 0, kRadius));
    steps(4 * kStepsPerSecond, Pedal::Forward);
    ASSERT_FALSE(HasFatalFailure());
    const NxReal top = tire->getLinearVelocity().magnitude();
    EXPECT_GT(top, 8.0f);
    EXPECT_NEAR(tire->getGlobalPosition().z, kRadius, 0.02f);
    // Thrown down at the floor at top speed, it lands on it.
    tire->setGlobalPosition(tire->getGlobalPosition() + NxVec3(0, 0, 3));
    tire->setLinearVelocity(NxVec3(0, top, -top));
    steps(kStepsPerSecond, Pedal::Forward);
    EXPECT_GT(tire->getGlobalPosition().z, kRadius - 0.05f);
    EXPECT_LT(maxSpeed, 100.0f);
}

}  // namespace
