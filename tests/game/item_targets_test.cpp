// The item-target rules: zone entries and exits, one table played in order
// from a fresh game, with the count, the items text, the targets' flags and
// the race clock checked after every event.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/game_clock.h"
#include "game/item_targets.h"
#include "platform/physx/nx_physics.h"
#include "vehicle_world.h"

namespace {

// The counter reading the replaced counter source returns; the loop sets it before each event, so
// a win stops the clock at that event's reading.
int64_t counterNow = 0;
int64_t fakeCounter() { return counterNow; }

class ItemTargets : public VehicleWorld {
protected:
    void SetUp() override {
        VehicleWorld::SetUp();
        if (HasFatalFailure()) return;
        // The real source is kept here and put back in TearDown, so no later test reads the fake
        // counter.
        savedCounter = readCounter;
        readCounter = fakeCounter;
        // With 100 counts a second, the reading 6123 is 61.23 s and shows as "01:01.23"; 360050 is
        // 3600.50 s and shows as "60:00.50".
        perfFrequency = 100;  // hundredths of a second
        clockStart = 0;
        clockRunning = true;
        // The clock text starts blank and running, so every row with an empty clock field expects
        // exactly this text.
        std::strcpy(clockString, "00:00.00    ");
        std::snprintf(itemsString, ITEMS_STRING_SIZE, "Items: 0/%d   ", ITEMS_TO_WIN);
        // Called after the text is set, so every target starts free and the count starts at zero
        // before the table runs.
        resetItems();
    }
    void TearDown() override {
        readCounter = savedCounter;
        VehicleWorld::TearDown();
    }
    // A dynamic item whose tag is the last two characters of its node name.
    NxActor* item(const char* tag) {
        GeActor* object = make("IBitem", false);
        // Only the tag is set, so the item's target is chosen by this text alone.
        object->tag = tag;
        return object->actor;
    }
    CounterSource savedCounter = nullptr;
};

TEST_F(ItemTargets, EntriesAndExitsCountItemsAndSixWin) {
    NxActor* a0 = item("10");
    NxActor* a1 = item("11");
    NxActor* a2 = item("12");
    NxActor* a3 = item("13");
    NxActor* a4 = item("14");
    NxActor* a5 = item("15");
    NxActor* a6 = item("16");
    NxActor* other = item("20");  // belongs to zones starting with 2
    NxActor* nine = item("99");
    NxActor* seven = item("7x");
    NxActor* five = item("5");
    NxActor* untagged = item("");
    ASSERT_NE(makeVehicle(NxVec3(0, 0, 5)), nullptr);  // its tag is empty
    NxActor* tire = vehicle->actor;
    NxActor* bare = make("IBitem", false)->actor;
    bare->userData = nullptr;  // no game object

    const NxTriggerFlag in = NX_TRIGGER_ON_ENTER, out = NX_TRIGGER_ON_LEAVE;
    const char* win = "YOU WIN!!! CONGRATULATIONS!";
    struct Event {
        const char* what;
        NxActor* actor;
        const char* zone;
        NxTriggerFlag status;
        int64_t at;  // counter reading, hundredths
        int count;
        const char* items;
        const char* clock;  // "" while it runs
    } events[] = {
        {"first item in", a0, "10", in, 100, 1, "Items: 1/6", ""},
        {"second item in an occupied target", a1, "10", in, 110, 1, "Items: 1/6", ""},
        {"second item in its own target", a1, "11", in, 120, 2, "Items: 2/6", ""},
        {"a wrong first character in", other, "12", in, 130, 2, "Items: 2/6", ""},
        {"a wrong first character out", other, "12", out, 140, 2, "Items: 2/6", ""},
        {"the vehicle in", tire, "13", in, 150, 2, "Items: 2/6", ""},
        {"an actor without a game object", bare, "13", in, 160, 2, "Items: 2/6", ""},
        {"an untagged item in an untagged zone", untagged, "", in, 170, 2, "Items: 2/6", ""},
        {"zone 99 in", nine, "99", in, 180, 2, "Items: 2/6", ""},
        {"zone 99 out", nine, "99", out, 185, 2, "Items: 2/6", ""},
        {"zone 7x", seven, "7x", in, 190, 2, "Items: 2/6", ""},
        {"zone 5", five, "5", in, 200, 2, "Items: 2/6", ""},
        {"zone 98 counts", nine, "98", in, 210, 3, "Items: 3/6", ""},
        {"zone 98 out", nine, "98", out, 220, 2, "Items: 2/6", ""},
        {"third", a2, "12", in, 230, 3, "Items: 3/6", ""},
        {"fourth", a3, "13", in, 240, 4, "Items: 4/6", ""},
        {"fifth", a4, "14", in, 250, 5, "Items: 5/6", ""},
        {"sixth wins and stops the clock", a5, "15", in, 6123, 6, win, "01:01.23"},
        {"a seventh stops it again", a6, "16", in, 7000, 7, win, "01:10.00"},
        {"out again leaving six: text kept", a6, "16", out, 7100, 6, win, "01:10.00"},
        {"out below six: the count, the clock stopped", a5, "15", out, 7200, 5, "Items: 5/6", "01:10.00"},
        {"out of a free target", a5, "15", out, 7300, 5, "Items: 5/6", "01:10.00"},
        {"back in: the win with the new time", a5, "15", in, 360000 + 50, 6, win, "60:00.50"},
        {"the other item of a shared target out frees it", a1, "10", out, 360100, 5, "Items: 5/6", "60:00.50"},
        {"then the counted one out changes nothing", a0, "10", out, 360200, 5, "Items: 5/6", "60:00.50"},
    };
    // The rows share one game and run in order, so each expectation depends on the rows before it;
    // reordering rows changes what they must expect.
    for (const Event& e : events) {
        SCOPED_TRACE(e.what);
        // The reading is set before the call, so a winning entry stops the clock at this row's
        // time.
        counterNow = e.at;
        // A record with only its tag set stands for the zone the actor entered or left.
        TriggerRecord zone;
        zone.tag = e.zone;
        onItemTarget(e.actor, &zone, e.status);
        EXPECT_EQ(itemsCollected, e.count);
        EXPECT_STREQ(itemsString, e.items);
        // An empty clock field means no win has stopped the clock yet, so the clock text must
        // still be the blank it started as.
        if (*e.clock == '\0') {
            EXPECT_TRUE(clockRunning);
            EXPECT_STREQ(clockString, "00:00.00    ");
        } else {
            EXPECT_FALSE(clockRunning);
            EXPECT_STREQ(clockString, e.clock);
        }
    }
    // After the table, 10, 16 and 98 end free because their items left them; 11 to 15 still hold
    // items.
    for (int target : {10, 16, 98}) EXPECT_EQ(itemFree[target], 1) << target;
    for (int target : {11, 12, 13, 14, 15}) EXPECT_EQ(itemFree[target], 0) << target;
}

TEST_F(ItemTargets, ResetFreesEveryTarget) {
    // Every target is marked held and the count is set nonzero, so the reset must change both to
    // pass.
    std::memset(itemFree, 0, sizeof itemFree);
    itemsCollected = 4;
    resetItems();
    EXPECT_EQ(itemsCollected, 0);
    // Each index below ITEM_TARGET_COUNT is checked, not only the targets the game uses.
    for (int i = 0; i < ITEM_TARGET_COUNT; ++i) EXPECT_EQ(itemFree[i], 1) << i;
}

}  // namespace
