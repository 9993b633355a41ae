// The shipped level played: the shipped tire on the imported level, keys
// held through the vehicle's key polling and the world stepped by the main
// loop's stepWorld. Every item can be pushed into its zone, and the six win
// and stop the race clock; the tire's jump, speed and braking on the floor
// are in the ranges the level is laid out for; and the gravity loop carries
// the tire up the wall, along the ceiling and round onto the ledge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/game_clock.h"
#include "engine/ge_actor.h"
#include "game/item_targets.h"
#include "shipped_game.h"

namespace {

namespace layout = leveltest::layout;

class ShippedDrive : public leveltest::ShippedGame {
 protected:
  // The tire at rest at the start of the speed lane, heading along it.
  void onTheLane() {
    placeTire(layout::kLaneStart, layout::kLaneHeading);
    step(20);
  }
  NxVec3 velocity() const { return vehicle->actor->getLinearVelocity(); }
  float forwardSpeed() const { return velocity().dot(vec(layout::kLaneHeading)); }
};

// Each push from its starting point (the two on the ledge from the ledge
// itself; the loop test shows the tire gets there), W held until the item
// counts and half a second more, as a player pushes it onto the pad: it
// counts as soon as any of its shapes, its culling sphere the widest, meets
// the zone, so it may still be on the edge. Then W is let go and the item
// must stay in while the others follow.
TEST_F(ShippedDrive, EverySixItemsPushedIntoTheirZonesWin) {
  int counted = 0;
  for (const layout::ItemAndTarget& push : layout::kItems) {
    SCOPED_TRACE(push.item);
    placeTire(push.pushFrom, push.heading);
    step(5);
    hold("W");
    const int steps = stepUntil(250, [&] { return itemsCollected > counted; });
    step(25);
    hold("");
    ASSERT_GT(steps, 0) << "not in after 5 s of W";
    std::printf("[ figures  ] %s pushed in after %.2f s\n", push.item, steps * 0.02);
    ++counted;
    EXPECT_EQ(itemsCollected, counted);
    const std::string tag = leveltest::tagOf(push.item);
    EXPECT_EQ(itemFree[10 * (tag[0] - '0') + (tag[1] - '0')], 0) << "its own target holds it";
    if (counted < 6) {
      EXPECT_EQ(itemsString, "Items: " + std::to_string(counted) + "/6");
      EXPECT_TRUE(clockRunning);
    }
  }
  EXPECT_STREQ(itemsString, "YOU WIN!!! CONGRATULATIONS!");
  EXPECT_FALSE(clockRunning);
  // The items stay in, and the clock stays where it stopped.
  char stopped[CLOCK_STRING_SIZE];
  std::strcpy(stopped, clockString);
  step(50);
  EXPECT_EQ(itemsCollected, 6);
  EXPECT_STREQ(clockString, stopped);
}

// Space while the step is in flight, as the key callback delivers it: the
// next update carries the jump out.
TEST_F(ShippedDrive, JumpLiftsTheTireHalfAUnitToTwoAndAHalf) {
  onTheLane();
  const float rest = vehicle->actor->getGlobalPosition().z;
  Character::jump();
  float highest = rest;
  for (int k = 0; k < 100; ++k) {
    step();
    highest = std::max(highest, vehicle->actor->getGlobalPosition().z);
  }
  std::printf("[ figures  ] jump: %.3f units\n", highest - rest);
  EXPECT_GE(highest - rest, 0.5f);
  EXPECT_LE(highest - rest, 2.5f);
  EXPECT_NEAR(vehicle->actor->getGlobalPosition().z, rest, 0.01f) << "back on the floor";
}

// Two seconds of W from rest, then S held: S brakes for one step and then
// drives backwards, which ends the forward run; tapped, it leaves the brake
// on and the tire standing.
TEST_F(ShippedDrive, SpeedAfterTwoSecondsOfWAndBrakingWithS) {
  onTheLane();
  hold("W");
  step(100);
  const float speed = velocity().magnitude();
  std::printf("[ figures  ] speed after 2 s of W: %.2f units/s\n", speed);
  EXPECT_GE(speed, 8.0f);
  EXPECT_LE(speed, 30.0f);
  EXPECT_GT(forwardSpeed(), 0.99f * speed) << "straight down the lane";

  hold("S");
  const int held = stepUntil(150, [&] { return forwardSpeed() <= 0; });
  ASSERT_GT(held, 0) << "still rolling forwards 3 s after S";
  std::printf("[ figures  ] S held: the forward run ends after %.2f s\n", held * 0.02);

  onTheLane();
  hold("W");
  step(100);
  hold("S");
  step();
  hold("");
  const int tapped = stepUntil(150, [&] { return velocity().magnitude() < 0.05f; });
  ASSERT_GT(tapped, 0) << "still rolling 3 s after a tap of S";
  std::printf("[ figures  ] S tapped: standing after %.2f s\n", (tapped + 1) * 0.02);
  step(50);
  EXPECT_LT(velocity().magnitude(), 0.05f) << "the brake stays on";
}

// From the foot of the loop, W held: gravity turns at every crease, up the
// north wall, along the ceiling, down the south wall and onto the ledge.
TEST_F(ShippedDrive, TheLoopTurnsGravityOntoTheCeilingAndRoundToTheLedge) {
  placeTire(layout::kLoopFrom, {0, 1, 0});
  step(5);
  hold("W");
  NxVec3 gravity = physXWrapper.gravityDirection;
  int turns = 0;
  int ceiling = -1, ledge = -1;
  for (int k = 1; k <= 600 && ledge < 0; ++k) {
    step();
    if (!(physXWrapper.gravityDirection == gravity)) ++turns;
    gravity = physXWrapper.gravityDirection;
    const NxVec3 at = vehicle->actor->getGlobalPosition();
    if (ceiling < 0 && gravity.z > 0.99f && at.z > 13.0f) ceiling = k;
    if (ceiling > 0 && gravity.z < -0.99f && at.z > 4.0f && at.y < -10.0f) ledge = k;
  }
  std::printf("[ figures  ] loop: ceiling after %.2f s, ledge after %.2f s, %d gravity turns\n", ceiling * 0.02,
        ledge * 0.02, turns);
  EXPECT_GE(turns, 2);
  EXPECT_GT(ceiling, 0) << "never drove on the ceiling";
  EXPECT_GT(ledge, 0) << "never came round onto the ledge";
}

}  // namespace
