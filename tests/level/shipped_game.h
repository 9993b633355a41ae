#pragma once
// The shipped game for the level tests: the game's own start-up on the
// shipped level, models and textures, which leaves the first step in flight.
// placeTire puts the tire somewhere on the level at rest, as if it had
// started there.

#include <cmath>

#include "game/character.h"
#include "physics/physx_wrapper.h"
#include "shipped_data.h"
#include "shipped_layout.h"
#include "started_game.h"

namespace leveltest {

class ShippedGame : public StartedGame {
 protected:
  void SetUp() override {
    StartedGame::SetUp();
    if (HasFatalFailure()) return;
    useShippedData();
    startGame();
  }

  // The tire at rest at `at`, heading along `heading` on the floor's
  // plane, gravity straight down, its wheel neither driven, braked nor
  // steered. The step in flight is collected first.
  void placeTire(const layout::Point& at, const layout::Point& heading) {
    settle();
    physXWrapper.setGravity(NxVec3(0, 0, -1));
    // The vehicle heads along its actor's +Y: turn that onto the heading.
    NxMat33 turn;
    turn.rotZ(static_cast<NxReal>(std::atan2(-heading.x, heading.y)));
    NxActor& actor = *vehicle->actor;
    actor.setGlobalOrientation(turn);
    actor.setGlobalPosition(NxVec3(at.x, at.y, at.z));
    actor.setLinearVelocity(NxVec3(0, 0, 0));
    actor.setAngularVelocity(NxVec3(0, 0, 0));
    vehicle->wheel->setMotorTorque(0);
    vehicle->wheel->setBrakeTorque(0);
    vehicle->wheel->setSteerAngle(0);
    actor.wakeUp(NX_SLEEP_INTERVAL);
  }

  static NxVec3 vec(const layout::Point& p) { return NxVec3(p.x, p.y, p.z); }
};

}  // namespace leveltest
