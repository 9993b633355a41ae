// The goal played through the game's own start-up: a small level (a floor,
// a box item, its target zone and the start marker behind the item) with the
// shipped tire, W held through the vehicle's key polling and the world
// stepped by the main loop's stepWorld. The tire pushes the item into its
// zone and the items text counts it.

#include <gtest/gtest.h>

#include <string>

#include "engine/ge_actor.h"
#include "game/character.h"
#include "game/item_targets.h"
#include "game/race_clock.h"
#include "import/level_import.h"
#include "import/trigger_zones.h"
#include "started_game.h"

namespace {

class PushedItem : public StartedGame {
protected:
    void SetUp() override {
        StartedGame::SetUp();
        if (HasFatalFailure()) return;
        installTire();
        install(std::string(KUVO_TEST_DATA) + "/push_level.fbx", LEVEL_PATH);
        startGame();
        if (HasFatalFailure()) return;
        ASSERT_EQ(levelActors().size(), 2u) << printed;
        ASSERT_EQ(levelActors()[1]->tag, "05");
        ASSERT_EQ(triggerList.size(), 1u) << "the zone found its callback";
    }
    GeActor& item() const { return *levelActors()[1]; }
};

TEST_F(PushedItem, TheTirePushesTheItemIntoItsZoneAndTheTextCountsIt) {
    // Left alone, the tire and the item settle where the level put them.
    step(50);
    EXPECT_STREQ(itemsString, "Items: 0/6   ");
    EXPECT_NEAR(vehicle->actor->getGlobalPosition().y, 0.0f, 0.01f);
    EXPECT_NEAR(item().actor->getGlobalPosition().y, 2.5f, 0.01f);

    hold("W");
    const int steps = stepUntil(250, [] { return itemsCollected > 0; });
    ASSERT_GT(steps, 0) << "the item never entered; it stands at y = " << item().actor->getGlobalPosition().y
                        << ", the tire at y = " << vehicle->actor->getGlobalPosition().y;
    EXPECT_STREQ(itemsString, "Items: 1/6");
    EXPECT_EQ(itemsCollected, 1);
    EXPECT_EQ(itemFree[5], 0) << "target 05 holds it";
    EXPECT_TRUE(clockRunning);
    // The zone reaches from y = 5.8; the item's shapes, its culling sphere
    // (radius 0.52) the widest, reach it from y = 5.28.
    EXPECT_GT(item().actor->getGlobalPosition().y, 5.2f);
    EXPECT_LT(vehicle->actor->getGlobalPosition().y, item().actor->getGlobalPosition().y) << "pushed, not passed";
}

}  // namespace
