#pragma once
// The goal: items pushed into the target zones that match them. Each target
// (a zone whose tag reads as 00 to 98) holds at most one counted item; six
// counted items win, stop the race clock and show the win text.

#include <cstdint>

#include "physics/trigger_record.h"

constexpr int ITEM_TARGET_COUNT = 99;
constexpr int ITEMS_TO_WIN = 6;

extern uint8_t itemFree[ITEM_TARGET_COUNT];  // 1: no item counted in that target
extern int32_t itemsCollected;

// The items text the HUD's items text draws: the start-up writes the empty
// count, each counted change rewrites it.
constexpr int ITEMS_STRING_SIZE = 100;
extern char itemsString[ITEMS_STRING_SIZE];

// Every target free, nothing counted. The start-up calls it first.
void resetItems();

// The "itemTarget" trigger callback.
void onItemTarget(NxActor* other, TriggerRecord* record, NxTriggerFlag status);
