#pragma once
// Actors: a static actor (no body) or a dynamic one (a Bullet rigid body made
// of its solid shapes). Made and released by NxScene. Reads answer from the
// last completed step, also while the scene simulates; every change is
// refused with an NXE_INVALID_OPERATION error while it simulates.
//
// Layer conventions: moving an actor (setGlobalPose and friends) wakes a
// dynamic one, so that its contacts are looked at again; NX_IMPULSE and
// NX_VELOCITY_CHANGE change the velocity at once, NX_FORCE and
// NX_ACCELERATION act over the next step.

#include <memory>
#include <vector>

#include "platform/physx/nx_shape.h"

class btRigidBody;
class btCollisionShape;
class btCompoundShape;

class NxActor {
public:
    NxActor(const NxActor&) = delete;
    NxActor& operator=(const NxActor&) = delete;

    NxScene& getScene() const { return *scene; }
    bool isDynamic() const { return dynamic; }

    void setName(const char* n) { name = n; }
    const char* getName() const { return name; }
    void setGroup(NxActorGroup group);
    NxActorGroup getGroup() const { return actorGroup; }
    void* userData = nullptr;

    void setGlobalPose(const NxMat34& pose);
    void setGlobalPosition(const NxVec3& position);
    void setGlobalOrientation(const NxMat33& orientation);
    void setGlobalOrientationQuat(const NxQuat& orientation);
    NxMat34 getGlobalPose() const { return pose; }
    NxVec3 getGlobalPosition() const { return pose.t; }
    NxMat33 getGlobalOrientation() const { return pose.M; }
    NxQuat getGlobalOrientationQuat() const;

    NxShape* createShape(const NxShapeDesc& desc);
    void releaseShape(NxShape& shape);
    NxU32 getNbShapes() const { return static_cast<NxU32>(shapes.size()); }
    NxShape* const* getShapes() const { return shapes.data(); }

    void raiseActorFlag(NxActorFlag flag);
    void clearActorFlag(NxActorFlag flag);
    bool readActorFlag(NxActorFlag flag) const { return (actorFlags & flag) != 0; }
    // Body flags and everything below: dynamic actors only (an error otherwise).
    void raiseBodyFlag(NxBodyFlag flag);
    void clearBodyFlag(NxBodyFlag flag);
    bool readBodyFlag(NxBodyFlag flag) const { return (bodyFlags & flag) != 0; }

    void setMass(NxReal mass);
    NxReal getMass() const { return mass; }
    NxVec3 getMassSpaceInertiaTensor() const { return inertia; }
    NxVec3 getCMassGlobalPosition() const { return pose * massFrame.t; }
    void setLinearDamping(NxReal damping);
    NxReal getLinearDamping() const { return linearDamping; }
    void setAngularDamping(NxReal damping);
    NxReal getAngularDamping() const { return angularDamping; }
    void setMaxAngularVelocity(NxReal maxAngularVelocity);
    NxReal getMaxAngularVelocity() const { return maxAngularVelocity; }

    void setLinearVelocity(const NxVec3& velocity);
    NxVec3 getLinearVelocity() const { return linearVelocity; }
    void setAngularVelocity(const NxVec3& velocity);
    NxVec3 getAngularVelocity() const { return angularVelocity; }
    void addForce(const NxVec3& force, NxForceMode mode = NX_FORCE, bool wakeup = true);
    void addTorque(const NxVec3& torque, NxForceMode mode = NX_FORCE, bool wakeup = true);

    // The body may fall asleep once the counter (seconds) has run out while it rests.
    void wakeUp(NxReal wakeCounterValue = NX_SLEEP_INTERVAL);
    void putToSleep();
    // A static actor never moves and counts as asleep.
    bool isSleeping() const { return dynamic ? sleeping : true; }

    // Layer-internal.
    NxActor(NxScene* owner, const NxActorDesc& desc, NxU32 creationId);
    ~NxActor();
    NxU32 id() const { return creationId; }
    // Rebuilds the Bullet objects from the shapes; keeps pose, velocities,
    // pending forces and sleep.
    void rebuild();
    // Follows a change of the shape's local pose. The body's mass and centre
    // stay as they are (a shape moved within its actor carries no mass with it),
    // except for a body of one shape, which is rebuilt around it.
    void moveShape(NxShape* shape);
    // Body → cached state (after a step). Passes over a body that slept
    // through the step unchanged: its cached state already holds.
    void publish();
    // Moves the own objects of a dynamic actor's sensor shapes to the body
    // and gives them its sleep.
    void syncSensors();
    // syncSensors after a sub-step, for a body that was awake in it or has
    // just fallen asleep; a body that sleeps on has not moved.
    void followBody();
    // The body's NX_BF_FROZEN_POS and NX_BF_FROZEN_ROT bits.
    NxU32 frozenFlags() const { return bodyFlags & (NX_BF_FROZEN_POS | NX_BF_FROZEN_ROT); }
    btRigidBody* rigidBody() const { return body.get(); }
    bool hasSensors() const { return sensorCount > 0; }
    // The solid shape of the rigid body at a compound child index (the
    // single solid shape when the body is not a compound), or null.
    NxShape* bodyShapeFor(int childIndex) const;
    // The rigid body's shape when it is made of exactly one, else null.
    NxShape* soleBodyShape() const { return directBodyShape; }
    // The body's frame (centre of mass, principal axes) in the actor's frame.
    const NxMat34& getMassFrame() const { return massFrame; }
    // The wake counter as Bullet's deactivation clock counts it.
    void applyWakeCounter(NxReal counter);
    NxObjectRecord bodyRecord;
    bool released = false;  // released during report delivery, deleted after it

private:
    friend class NxScene;
    bool writable(const char* what) const;
    bool needsBody(const char* what) const;
    void addObjects();
    void removeObjects();
    void computeMassProperties();
    void applyPoseToBullet();
    void applyBodySettings();
    void applyResponseFlags();

    NxScene* scene;
    NxU32 creationId;
    bool dynamic;
    const char* name;
    NxActorGroup actorGroup;
    NxU32 actorFlags;
    NxU32 bodyFlags = 0;
    NxReal density;
    std::vector<NxShape*> shapes;  // owned

    // Cached state, read by the main thread at any time.
    NxMat34 pose;
    NxVec3 linearVelocity, angularVelocity;
    bool sleeping = false;
    // The main thread changed the body's velocities since the last publish.
    bool velocitiesChanged = false;

    // Body (dynamic actors only).
    NxReal descMass = 0;  // NxBodyDesc::mass (0: from density)
    NxReal mass = 0;
    NxVec3 inertia;
    NxMat34 massFrame;  // the body's frame (centre of mass, principal axes) in the actor's frame
    NxMat34 bodyToActor;  // its inverse
    bool massFrameIsIdentity = true;
    NxMat34 givenMassFrame;
    NxVec3 givenInertia;
    NxReal linearDamping = 0, angularDamping = 0;
    NxReal maxAngularVelocity = 7;
    NxReal sleepLinear = 0.15f, sleepAngular = 0.14f;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> emptyShape;
    NxShape* directBodyShape = nullptr;
    std::vector<NxShape*> compoundChildren;
    int sensorCount = 0;
    bool sensorsAsleep = false;  // the sleep last given to the sensor objects
    NxReal initialWakeCounter = NX_SLEEP_INTERVAL;
};
