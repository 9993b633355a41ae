#pragma once
// A trigger zone's record: what the physics dispatch finds in a zone actor's
// userData (actor group 6) and whose callback it calls from inside
// fetchResults, on the main thread, when a shape enters or leaves the zone.
// The level import makes the zones and finds their callbacks by name
// (import/trigger_zones.h).

#include <string>

#include "platform/physx/nx_physics.h"

struct TriggerRecord;

// other: the actor of the shape that entered or left the zone; status:
// NX_TRIGGER_ON_ENTER or NX_TRIGGER_ON_LEAVE.
using TriggerCallback = void (*)(NxActor* other, TriggerRecord* record, NxTriggerFlag status);

struct TriggerRecord {
    NxActor* actor = nullptr;           // not owned: goes with the physics scene; userData points here
    TriggerCallback callback = nullptr; // copied from triggerCallbacks when the zone was made
    std::string tag;                    // the last two characters of the node name
};
