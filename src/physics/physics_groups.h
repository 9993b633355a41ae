#pragma once
// The game's physics groups, in one place: every module that makes an actor
// or a shape, or tells actors apart in a report, names its group from here,
// and the physics layer's pair and collision tables are written in them.
//
// Actor groups say which pairs are reported and what an actor's userData
// points at; shape groups say which shapes collide.

#include "platform/physx/nx_physics.h"

// Actor groups.
constexpr NxActorGroup kLevelActorGroup = 0;           // level and model meshes: GeActor
constexpr NxActorGroup kVehicleActorGroup = 1;         // the player vehicle: Character (a GeActor)
constexpr NxActorGroup kGravitySurfaceActorGroup = 2;  // surfaces that can turn gravity: GeActor
constexpr NxActorGroup kItemActorGroup = 3;            // items: GeActor
constexpr NxActorGroup kFrustumActorGroup = 4;         // the camera's frustum: GeCamera
constexpr NxActorGroup kLightActorGroup = 5;           // light range spheres: Light
constexpr NxActorGroup kTriggerActorGroup = 6;         // trigger zones: TriggerRecord

// Shape groups (3 is unused).
constexpr NxCollisionGroup kCollisionShapeGroup = 0;   // what things collide with, and the camera's ray stops at
constexpr NxCollisionGroup kBoundingShapeGroup = 1;    // culling spheres, response disabled
constexpr NxCollisionGroup kFrustumShapeGroup = 2;
constexpr NxCollisionGroup kLightShapeGroup = 4;
constexpr NxCollisionGroup kTriggerShapeGroup = 5;

// A ray-cast group mask holding only one shape group.
constexpr NxU32 shapeGroupMask(NxCollisionGroup group) { return 1u << group; }
