#pragma once
// Where the physics world's reports end up. PhysXWrapper decides from the
// actor groups which game object a report is for (see physx_wrapper.h); the
// last step, acting on that object, goes through these entries, which the
// code that owns each kind of object fills in at start-up:
//   setCulled   GeActor::setCulled(culled)
//   setInView   Light::inView = inView
//   onContact   actor->onContact(other, events, pair)
//   trigger     record->callback(other, record, status)
// An entry left null makes its reports reach nothing.

#include "platform/physx/nx_physics.h"

class GeActor;
class Light;
struct TriggerRecord;

struct ContactTargets {
    void (*setCulled)(GeActor* actor, bool culled) = nullptr;
    void (*setInView)(Light* light, int inView) = nullptr;
    void (*onContact)(GeActor* actor, GeActor* other, NxU32 events, NxContactPair& pair) = nullptr;
    void (*trigger)(TriggerRecord* record, NxActor* other, NxTriggerFlag status) = nullptr;
};

extern ContactTargets contactTargets;
