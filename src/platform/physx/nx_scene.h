#pragma once
// One simulated world. Actors and materials are made and released through it;
// the step runs on the scene's own worker thread between simulate and
// fetchResults:
//
//   main thread:  ... changes ... simulate(dt) flushStream()  reads only  fetchResults() reports ...
//   worker:                          [ Bullet step, reports gathered ]
//
// While a step is in flight every read (poses, velocities, isDynamic,
// isSleeping, the debug renderable) answers from the last completed step, and
// every call that would change the world or query Bullet (creating, changing
// or releasing actors, shapes and materials, ray casts) is refused with an
// NXE_INVALID_OPERATION error on the SDK's output stream. fetchResults waits
// for the step, publishes its state, then delivers the contact and trigger
// reports on the calling thread (see nx_reports.h for their order). A
// blocking fetchResults or checkResults that comes before the worker has
// started the step runs it on the calling thread. releaseScene waits for a
// step still in flight before anything is freed.

#include <memory>
#include <vector>

#include "platform/physx/nx_actor.h"
#include "platform/physx/nx_debug_renderable.h"
#include "platform/physx/nx_material.h"
#include "platform/physx/nx_reports.h"
#include "platform/physx/nx_stream.h"

class NxPhysicsSDK;
struct NxSceneImpl;

class NxScene {
public:
    // Two shapes count as touching while their closest points are at most this far apart.
    static constexpr NxReal kTouchDistance = 0.01f;

    NxScene(const NxScene&) = delete;
    NxScene& operator=(const NxScene&) = delete;

    NxPhysicsSDK& getPhysicsSDK() const { return *sdk; }

    NxActor* createActor(const NxActorDesc& desc);
    void releaseActor(NxActor& actor);
    NxU32 getNbActors() const { return static_cast<NxU32>(actors.size()); }
    NxActor** getActors() { return actors.data(); }

    NxMaterial* createMaterial(const NxMaterialDesc& desc);
    void releaseMaterial(NxMaterial& material);
    // Null for an index that names no material.
    NxMaterial* getMaterialFromIndex(NxMaterialIndex index) const;
    NxU32 getNbMaterials() const;

    // Shape groups 0 to 31; every pair collides until set otherwise.
    void setGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2, bool enable);
    bool getGroupCollisionFlag(NxCollisionGroup group1, NxCollisionGroup group2) const;
    // NxContactPairFlag bits reported for pairs of actors of these groups;
    // every pair has none until set.
    void setActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2, NxU32 flags);
    NxU32 getActorGroupPairFlags(NxActorGroup group1, NxActorGroup group2) const;

    void setUserContactReport(NxUserContactReport* callback);
    NxUserContactReport* getUserContactReport() const { return contactReport; }
    void setUserTriggerReport(NxUserTriggerReport* callback);
    NxUserTriggerReport* getUserTriggerReport() const { return triggerReport; }

    // NX_TIMESTEP_FIXED: simulate(elapsed) runs as many steps of maxTimestep as
    // fit into the elapsed time plus what was left over, at most maxIter.
    // NX_TIMESTEP_VARIABLE: one step of the elapsed time.
    void setTiming(NxReal maxTimestep = 1.0f / 60.0f, NxU32 maxIter = 8,
                   NxTimeStepMethod method = NX_TIMESTEP_FIXED);
    void getTiming(NxReal& maxTimestep, NxU32& maxIter, NxTimeStepMethod& method) const;
    void setGravity(const NxVec3& gravity);
    void getGravity(NxVec3& gravity) const { gravity = gravityValue; }

    void simulate(NxReal elapsedTime);
    // The step already started in simulate; kept for callers that flush after it.
    void flushStream() {}
    // True when the step has finished and its results are published (and its
    // reports delivered); false when none is in flight, or with block false
    // while it still runs.
    bool fetchResults(NxSimulationStatus status, bool block = false, NxU32* errorState = nullptr);
    bool checkResults(NxSimulationStatus status, bool block = false);
    bool isSimulating() const { return simulating; }
    // True while fetchResults hands out reports.
    bool isDelivering() const { return delivering; }

    // The closest shape hit by the ray within maxDist, of the shapes asked for
    // by shapeTypes (NxShapesType) whose group bit is set in groups and which
    // do not have NX_SF_DISABLE_RAYCASTING; null when none. groupsMask and
    // cache are accepted and not used.
    NxShape* raycastClosestShape(const NxRay& worldRay, NxShapesType shapeTypes, NxRaycastHit& hit,
                                 NxU32 groups = 0xffffffff, NxReal maxDist = NX_MAX_F32,
                                 NxU32 hintFlags = 0xffffffff,
                                 const NxGroupsMask* groupsMask = nullptr,
                                 NxRaycastCache** cache = nullptr) const;

    const NxDebugRenderable* getDebugRenderable() const { return &debugRenderable; }

    // Layer-internal.
    NxScene(NxPhysicsSDK* owner, const NxSceneDesc& desc);
    ~NxScene();  // waits for a step in flight
    bool checkWritable(const char* what) const;
    NxU32 nextId() { return idCounter++; }
    NxSceneImpl& impl() const { return *internal; }
    NxUserOutputStream* output() const;
    const std::vector<NxActor*>& actorList() const { return actors; }
    NxU32 collisionRow(NxCollisionGroup g) const { return collisionTable[g]; }
    // Recomputes every object's group masks and lets Bullet find pairs anew.
    void refreshFiltering();
    // Makes a shape of the description's type for the actor; null (with an
    // error) for an invalid description or a type the layer does not make.
    NxShape* makeShape(NxActor* actor, const NxShapeDesc& desc);
    // Drops a shape from the report state before it is deleted.
    void forgetShape(NxShape* shape);
    const NxMaterialDesc& materialFor(NxMaterialIndex index) const;

private:
    void waitForStep();
    void publish();
    void deliverReports();
    void deleteReleased();
    void releaseActorNow(NxActor* actor);

    NxPhysicsSDK* sdk;
    std::unique_ptr<NxSceneImpl> internal;
    std::vector<NxActor*> actors;  // owned, in creation order
    std::vector<std::unique_ptr<NxMaterial>> materials;  // by index; null where released
    NxU32 collisionTable[NX_NUM_SHAPE_GROUPS];  // bit j of row i: groups i and j collide
    NxUserContactReport* contactReport = nullptr;
    NxUserTriggerReport* triggerReport = nullptr;
    NxReal maxTimestepValue = 1.0f / 60.0f;
    NxU32 maxIterValue = 8;
    NxTimeStepMethod timeStepMethod = NX_TIMESTEP_FIXED;
    NxVec3 gravityValue;
    bool simulating = false;
    bool delivering = false;
    std::vector<NxActor*> releasedDuringDelivery;
    NxU32 idCounter = 1;
    NxDebugRenderable debugRenderable;
    friend class NxDebugRenderable;
};
