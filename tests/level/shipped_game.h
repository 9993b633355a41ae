#pragma once
// The shipped game for the level tests: the game's own start-up on the
// shipped level, models and textures, which leaves the first step in flight.
// placeTire puts the tire somewhere on the level at rest, as if it had
// started there.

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

  using StartedGame::placeTire;
  void placeTire(const layout::Point& at, const layout::Point& heading) { placeTire(vec(at), vec(heading)); }

  static NxVec3 vec(const layout::Point& p) { return NxVec3(p.x, p.y, p.z); }
};

}  // namespace leveltest
