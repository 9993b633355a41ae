// How the vehicle is drawn: the roll of the drawn wheel kept within a turn
// and wrapped by whole turns, the drawing matrix and the visual shape turned
// with steering and roll, and the tire drawn (read back from the frame) even
// where frustum culling would hide a culled actor.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/settings.h"
#include "vehicle_world.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

NxMat33 aboutX(float r) {
    return NxMat33(NxVec3(1, 0, 0), NxVec3(0, std::cos(r), -std::sin(r)), NxVec3(0, std::sin(r), std::cos(r)));
}
NxMat33 aboutY(float s) {
    return NxMat33(NxVec3(std::cos(s), 0, std::sin(s)), NxVec3(0, 1, 0), NxVec3(-std::sin(s), 0, std::cos(s)));
}

class VehicleDraw : public VehicleWorld {
protected:
    void SetUp() override {
        VehicleWorld::SetUp();
        if (HasFatalFailure()) return;
        makeFloor();
        ASSERT_NE(makeVehicle(NxVec3(0, 0, kWheelRadius)), nullptr);
        step(5);
    }
};

TEST_F(VehicleDraw, RollStaysWithinATurnAndWrapsByWholeTurns) {
    int wraps = 0;
    for (const char* keys : {"W", "S"}) {
        hold(keys);
        for (int k = 0; k < 120 && !HasFatalFailure(); ++k) {
            const float axle = vehicle->wheel->getAxleSpeed();
            const float before = vehicle->rollAngle;
            step();
            const float after = vehicle->rollAngle;
            EXPECT_LE(std::fabs(after), kTwoPi) << keys << " step " << k;
            // What wrapping took off, beyond the step's roll, is whole turns.
            const float off = after - (before + axle / 60.0f);
            const float turns = std::round(off / kTwoPi);
            EXPECT_NEAR(off, turns * kTwoPi, 1e-4f) << keys << " step " << k;
            if (turns != 0) ++wraps;
        }
    }
    EXPECT_GE(wraps, 2) << "the wheel rolled far enough both ways to wrap";
}

TEST_F(VehicleDraw, MatrixAndVisualShapeFollowTheWheelSteeredAndRolled) {
    hold("WA");
    step(40);
    hold("");
    vehicle->update();
    const NxMat34 wheel = vehicle->wheel->getGlobalPose();
    const float s = vehicle->wheel->getSteerAngle();
    const float r = vehicle->rollAngle;
    ASSERT_GT(std::fabs(r), 0.1f);
    // The wheel's frame turned about its own vertical, then rolled about its axle.
    const NxMat33 drawn = wheel.M * aboutY(s) * aboutX(r);
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(vehicle->glMatrix[4 * column + row], drawn.M[row][column], 1e-5f) << row << "," << column;
    EXPECT_FLOAT_EQ(vehicle->glMatrix[12], wheel.t.x);
    EXPECT_FLOAT_EQ(vehicle->glMatrix[13], wheel.t.y);
    EXPECT_FLOAT_EQ(vehicle->glMatrix[14], wheel.t.z);
    EXPECT_EQ(vehicle->glMatrix[15], 1.0f);

    const NxMat33 visual = vehicle->visualShape->getGlobalOrientation();
    const NxMat33 expected = wheel.M * aboutY(s) * aboutX(r) * vehicle->visualShapeOrientation;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(visual.M[row][column], expected.M[row][column], 1e-5f) << row << "," << column;
}

TEST_F(VehicleDraw, DrawnWithCullingOnEvenWhenCulled) {
    GeActor* item = make("IBitem", false, turnedAboutX(0, NxVec3(-1.5f, 0, 0)));
    vehicle->actor->setGlobalPosition(NxVec3(1.5f, 0, kWheelRadius));
    vehicle->update();
    settings.flags |= FLAG_FRUSTUM_CULLING;
    vehicle->culled = 1;
    item->culled = 1;

    // Looking down on the plane z = 0, 4 units from the centre to the top edge.
    const double halfHeight = 4, halfWidth = halfHeight * WIDTH / HEIGHT;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-halfWidth, halfWidth, -halfHeight, halfHeight, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    auto drawnAt = [&](const std::vector<uint8_t>& rgba, double x, double y) {
        const size_t px = size_t((x / halfWidth + 1) / 2 * WIDTH), py = size_t((y / halfHeight + 1) / 2 * HEIGHT);
        const uint8_t* p = &rgba[4 * (py * WIDTH + px)];
        return p[0] + p[1] + p[2] > 0;
    };

    vehicle->render();
    item->render();
    std::vector<uint8_t> frame = readColor();
    EXPECT_TRUE(drawnAt(frame, 1.5, 0)) << "the vehicle, culled or not";
    EXPECT_FALSE(drawnAt(frame, -1.5, 0)) << "a culled actor is hidden";
    EXPECT_FALSE(drawnAt(frame, 0, 0)) << "at its pose, not at the origin";

    settings.flags &= ~FLAG_FRUSTUM_CULLING;
    item->render();
    EXPECT_TRUE(drawnAt(readColor(), -1.5, 0)) << "the same actor with culling off";
}

}  // namespace
