// How the vehicle is drawn: the roll of the drawn wheel kept within a turn
// and wrapped by whole turns, the drawing matrix and the visual shape turned
// with steering and roll, and the tire drawn (read back from the frame) even
// where frustum culling would hide a culled actor, but not where the eye
// has come so near that the tire would crowd the picture; its shadow stays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ge_camera.h"
#include "engine/light.h"
#include "engine/settings.h"
#include "shadow_stencil.h"
#include "vehicle_world.h"
#include "view_from_above.h"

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

// The eye the camera last drew from, put beside the tire: the tire is drawn
// while the eye keeps its distance, left out once the eye crowds it, and its
// shadow volume is cast either way.
TEST_F(VehicleDraw, LeftUndrawnWhileTheEyeCrowdsItButItsShadowStays) {
    const NxVec3 tire(1.0f, 2.0f, kWheelRadius);
    vehicle->actor->setGlobalPosition(tire);
    vehicle->update();
    ASSERT_FLOAT_EQ(vehicle->glMatrix[12], tire.x);

    // The sphere it is measured by holds the whole mesh about the drawn origin.
    const MeshData& mesh = *vehicle->geometry->data;
    double farthest = 0;
    for (uint32_t c = 0; c < mesh.drawCount; ++c) {
        const double* p = mesh.positions + 3 * c;
        farthest = std::max(farthest, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
    }
    EXPECT_GE(vehicle->drawnRadius, farthest - 1e-4);
    EXPECT_LT(vehicle->drawnRadius, farthest + 0.05) << "not much larger either";

    const testgl::ViewFromAbove view{4, tire.x, tire.y};
    auto drawnPixels = [&] {
        view.apply();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        vehicle->render();
        size_t lit = 0;
        const std::vector<uint8_t> rgba = readColor();
        for (size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i] + rgba[i + 1] + rgba[i + 2] > 0;
        return lit;
    };
    // Behind the tire, level with it, as the camera stands; at the zoomed
    // camera's least distance, and well inside the reach of a tire this big
    // (a sphere of 0.65 covers a quarter of the picture from about 3.2 away).
    struct Case {
        float away;
        bool drawn;
    };
    for (const Case& c : {Case{6.0f, true}, Case{4.0f, true}, Case{2.5f, false}, Case{0.9f, false},
                          Case{0.3f, false}}) {
        SCOPED_TRACE(testing::Message() << "eye " << c.away << " from the tire");
        camera->eyePosition = tire + NxVec3(0, -c.away, 0);
        EXPECT_EQ(drawnPixels() > 1000, c.drawn);
    }

    // Its shadow still falls while the tire is left out.
    nextLightId = GL_LIGHT0;
    Light light;
    light.setPosition(tire.x, tire.y, 10);
    camera->eyePosition = tire + NxVec3(0, -0.9f, 0);
    view.apply();
    const std::vector<uint8_t> stencil =
        testgl::stencilOverFloor(10, 10, [&] { vehicle->renderShadowVolume(&light); });
    EXPECT_NE(stencil[view.pixelIndex(tire.x, tire.y)], 0) << "the floor under the tire is in its shadow";
}

}  // namespace
