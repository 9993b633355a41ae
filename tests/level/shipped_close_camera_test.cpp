// The camera brought close to the tire on the shipped level, drawn by the
// real frame passes: the tire backed up against the ledge's wall, the eye
// pulled fully down at the start and raised again, and the tire reversing
// at speed from the foot of the loop into the ledge's wall. The wall or the
// floor then takes the eye inside the tire or close to it; no frame may be
// the inside of the black tire or be filled by it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "engine/ge_camera.h"
#include "frame_probe.h"
#include "shipped_game.h"

namespace {

namespace layout = leveltest::layout;

// The ledge's wall faces north over the floor at y = -10; the tire's radius.
constexpr double kLedgeWallY = -10.0;
constexpr float kTire = 0.42f;

class ShippedCloseCamera : public leveltest::ShippedGame {
protected:
    void SetUp() override {
        ShippedGame::SetUp();
        if (HasFatalFailure()) return;
        frames.watch();
    }

    // With S held, steps and checks every frame until the tire reaches the
    // ledge's wall, and through the bounce for `after` steps more; the
    // nearest the eye came to the tire.
    float reverseIntoTheWall(int after) {
        hold("S");
        float nearest = 100;
        int left = after;
        for (int k = 0; k < 400 && left > 0; ++k) {
            step();
            nearest = std::min(nearest, eyeToVehicle());
            fastest = std::max(fastest, -vehicle->actor->getLinearVelocity().y);
            EXPECT_TRUE(frames.nearFrameNotCrowded(eyeToVehicle())) << "step " << k << ", the eye " << eyeToVehicle()
                                                    << " from the tire";
            if (vehicle->actor->getGlobalPosition().y < kLedgeWallY + kTire + 0.1 || left < after) --left;
        }
        hold("");
        EXPECT_EQ(left, 0) << "the tire never reached the wall";
        return nearest;
    }

    DarknessWatch frames;
    float fastest = 0;
};

TEST_F(ShippedCloseCamera, BackedUpAgainstTheLedgeWall) {
    placeTire(layout::kStart, {0, 1, 0});
    step(10);
    EXPECT_TRUE(notCrowded(frames.frame())) << "the start view";
    EXPECT_TRUE(centreIsDark(frames.probe)) << "the tire is seen at the start";

    // Backing up from the start until it rests against the wall.
    const float nearest = reverseIntoTheWall(50);
    EXPECT_LT(vehicle->actor->getGlobalPosition().y, kLedgeWallY + kTire + 0.2) << "it rests against the wall";
    EXPECT_LT(nearest, kTire) << "the wall took the eye inside the tire";
}

TEST_F(ShippedCloseCamera, PulledFullyDownAtTheStartAndBackUp) {
    placeTire(layout::kStart, {0, 1, 0});
    step(10);
    GeCamera::rotate(0, -10);
    step(2);
    EXPECT_LT(eyeToVehicle(), kTire) << "the floor took the eye inside the tire";
    EXPECT_TRUE(notCrowded(frames.frame())) << "the lowest pitch";
    while (camera->pitch < 0.3f && !HasFailure()) {
        GeCamera::rotate(0, 0.05f);
        step();
        EXPECT_TRUE(notCrowded(frames.frame())) << "pitch " << camera->pitch << ", the eye " << eyeToVehicle()
                                                << " from the tire";
    }
    EXPECT_TRUE(centreIsDark(frames.probe)) << "the tire is seen again from its distance";
}

TEST_F(ShippedCloseCamera, ReversingFastIntoTheLedgeWall) {
    // From the foot of the loop, 16 units of floor to gather speed.
    placeTire(NxVec3(0, 6, 0.45f), NxVec3(0, 1, 0));
    const float nearest = reverseIntoTheWall(40);
    std::printf("[ figures  ] fastest reverse %.2f units/s, nearest eye %.2f\n", fastest, nearest);
    EXPECT_GT(fastest, 8.0f) << "fast";
    EXPECT_LT(nearest, kTire) << "the eye came within the tire";
}

}  // namespace
