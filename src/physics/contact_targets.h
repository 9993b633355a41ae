#pragma once
// Where trigger reports end up. PhysXWrapper finds a trigger zone's record in
// the zone actor's userData (actor group 6); calling the zone's callback goes
// through this entry until the trigger records of the level import exist,
// which the code that owns them fills in at start-up:
//   trigger     record->callback(other, record, status)
// Left null, trigger reports reach nothing. (Frustum culling, lights in view
// and contacts between game objects are called directly.)

#include "platform/physx/nx_physics.h"

struct TriggerRecord;

struct ContactTargets {
    void (*trigger)(TriggerRecord* record, NxActor* other, NxTriggerFlag status) = nullptr;
};

extern ContactTargets contactTargets;
