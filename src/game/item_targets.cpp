#include "game/item_targets.h"

#include <cstdio>
#include <cstring>

#include "engine/ge_actor.h"
#include "game/race_clock.h"

uint8_t itemFree[ITEM_TARGET_COUNT];
int32_t itemsCollected = 0;
char itemsString[ITEMS_STRING_SIZE];

namespace {

// The target a zone's tag names, read as two decimal digits ("00" to "98");
// -1 for any other tag.
int targetIndex(const std::string& tag) {
    if (tag.size() < 2) return -1;
    const char tens = tag[0], ones = tag[1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return -1;
    const int index = 10 * (tens - '0') + (ones - '0');
    return index < ITEM_TARGET_COUNT ? index : -1;
}

}  // namespace

void resetItems() {
    std::memset(itemFree, 1, sizeof itemFree);
    itemsCollected = 0;
}

void onItemTarget(NxActor* other, TriggerRecord* record, NxTriggerFlag status) {
    const int index = targetIndex(record->tag);
    if (index < 0) return;
    // Only ordinary collision shapes (shape group 0) enter a zone, and every
    // actor that has them, a level or model actor or the vehicle, points its
    // userData at its GeActor (the vehicle at its GeActor part). The frustum
    // and the light spheres, whose userData is no GeActor, have no such shape
    // and never reach this callback.
    const GeActor* item = other != nullptr ? static_cast<const GeActor*>(other->userData) : nullptr;
    // An item matches every zone whose tag starts with its own first
    // character; an empty tag (the vehicle's) matches none.
    if (item == nullptr || item->tag.empty() || item->tag[0] != record->tag[0]) return;

    const bool entry = status == NX_TRIGGER_ON_ENTER;
    if (entry) {
        if (!itemFree[index]) return;  // a second item in an occupied target does not count
        ++itemsCollected;
        itemFree[index] = 0;
        if (itemsCollected >= ITEMS_TO_WIN) stopClock();
    } else {
        if (itemFree[index]) return;
        --itemsCollected;
        itemFree[index] = 1;
    }

    if (itemsCollected < ITEMS_TO_WIN) {
        snprintf(itemsString, ITEMS_STRING_SIZE, "Items: %d/%d", itemsCollected, ITEMS_TO_WIN);
    } else if (entry) {
        snprintf(itemsString, ITEMS_STRING_SIZE, "YOU WIN!!! CONGRATULATIONS!");
    }
}
