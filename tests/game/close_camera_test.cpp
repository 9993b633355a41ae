// The camera brought close to the tire, played through the game's own
// start-up on a small level (tests/game/data/near_wall.fbx: a floor, a wall
// behind the start, a lamp) and drawn by the real frame passes: backed up
// against the wall, the eye pulled fully down, and reversing at speed into
// the wall. The eye then comes within the tire or so near that it would
// crowd the picture; in no frame may the picture be the inside of the black
// tire or be filled by it, while from the usual distance the tire is seen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/ge_camera.h"
#include "engine/ge_node.h"
#include "frame_probe.h"
#include "game/character.h"
#include "import/level_import.h"
#include "started_game.h"

namespace {

// The wall's face toward the floor; the tire's radius.
constexpr float kWallY = -8.0f;
constexpr float kTire = 0.42f;

class CloseCamera : public StartedGame {
protected:
    void SetUp() override {
        StartedGame::SetUp();
        if (HasFatalFailure()) return;
        installTire();
        install(std::string(KUVO_TEST_DATA) + "/near_wall.fbx", LEVEL_PATH);
        startGame();
        if (HasFatalFailure()) return;
        frames.watch();
        step(20);
    }
    Darkness frame() { return frames.frame(); }

    DarknessWatch frames;
};

TEST_F(CloseCamera, BackedUpAgainstTheWall) {
    EXPECT_TRUE(notCrowded(frame())) << "the start view";
    EXPECT_TRUE(centreIsDark(frames.probe)) << "the tire is seen at the start";

    placeTire(NxVec3(0, kWallY + kTire + 0.02f, 0.45f), NxVec3(0, 1, 0));
    float nearest = 100;
    for (int k = 0; k < 60; ++k) {
        step();
        nearest = std::min(nearest, eyeToVehicle());
        EXPECT_TRUE(frames.nearFrameNotCrowded(eyeToVehicle())) << "step " << k << ", the eye " << eyeToVehicle()
                                                                << " from the tire";
    }
    EXPECT_LT(nearest, kTire) << "the wall took the eye inside the tire";
    // Turned along the wall, the eye still meets it close behind the tire.
    for (float yaw : {0.6f, -1.2f}) {
        GeCamera::rotate(yaw, 0);
        step(3);
        EXPECT_TRUE(notCrowded(frame())) << "turned by " << yaw << ", the eye " << eyeToVehicle() << " from the tire";
    }
}

TEST_F(CloseCamera, PulledFullyDownAndBackUp) {
    GeCamera::rotate(0, -10);
    step(2);
    EXPECT_LT(eyeToVehicle(), kTire) << "the floor took the eye inside the tire";
    EXPECT_TRUE(notCrowded(frame())) << "the lowest pitch";
    // Raised a little a step: the eye comes out of the tire and back to its
    // distance through every reach in between.
    while (camera->pitch < 0.3f && !HasFailure()) {
        GeCamera::rotate(0, 0.05f);
        step();
        EXPECT_TRUE(notCrowded(frame())) << "pitch " << camera->pitch << ", the eye " << eyeToVehicle()
                                         << " from the tire";
    }
    EXPECT_TRUE(centreIsDark(frames.probe)) << "the tire is seen again from its distance";
}

TEST_F(CloseCamera, ReversingFastIntoTheWall) {
    placeTire(NxVec3(0, 8.0f, 0.45f), NxVec3(0, 1, 0));
    hold("S");
    float fastest = 0, nearest = 100;
    int k = 0;
    for (; k < 600 && vehicle->actor->getGlobalPosition().y > kWallY + 2; ++k) {
        step();
        fastest = std::max(fastest, -vehicle->actor->getLinearVelocity().y);
        EXPECT_TRUE(frames.nearFrameNotCrowded(eyeToVehicle())) << "step " << k << ", the eye " << eyeToVehicle()
                                                                << " from the tire";
    }
    ASSERT_LT(k, 600) << "the tire never came near the wall";
    // Into the wall, the bounce and back against it, S still held.
    for (int j = 0; j < 80; ++j) {
        step();
        nearest = std::min(nearest, eyeToVehicle());
        EXPECT_TRUE(frames.nearFrameNotCrowded(eyeToVehicle())) << "step " << j << " by the wall, the eye "
                                                                << eyeToVehicle() << " from the tire";
    }
    std::printf("[ figures  ] fastest reverse %.2f units/s, nearest eye %.2f\n", fastest, nearest);
    EXPECT_LT(nearest, kTire) << "the eye came within the tire";
}

}  // namespace
