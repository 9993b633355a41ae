#pragma once
// The scene's Bullet side and its worker thread; private to the layer.

#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/physx/nx_report_dispatcher.h"
#include "platform/physx/nx_scene.h"
#include "platform/physx/nx_wheel.h"

inline btVector3 toBt(const NxVec3& v) { return btVector3(v.x, v.y, v.z); }
inline NxVec3 toNx(const btVector3& v) {
    return NxVec3(float(v.x()), float(v.y()), float(v.z()));
}
inline btTransform toBt(const NxMat34& m) {
    return btTransform(btMatrix3x3(m.M.M[0][0], m.M.M[0][1], m.M.M[0][2], m.M.M[1][0], m.M.M[1][1],
                                   m.M.M[1][2], m.M.M[2][0], m.M.M[2][1], m.M.M[2][2]),
                       toBt(m.t));
}
inline NxMat34 toNx(const btTransform& t) {
    NxMat34 m;
    const btMatrix3x3& b = t.getBasis();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.M.M[r][c] = float(b[r][c]);
    m.t = toNx(t.getOrigin());
    return m;
}

inline NxObjectRecord* recordOf(const btCollisionObject* object) {
    return static_cast<NxObjectRecord*>(object->getUserPointer());
}

// A trigger event or contact report waiting for delivery.
struct NxPendingContact {
    NxActor* actors[2];
    NxU32 events;
    NxU32 streamIndex;  // into NxSceneImpl::streams; ~0u: empty stream
};
struct NxPendingTrigger {
    NxShape* triggerShape;
    NxShape* otherShape;
    NxTriggerFlag status;
};

// A touching pair as the report state keeps it between steps.
struct NxTouchKey {
    uint64_t key;   // (lower id << 32) | higher id
    NxActor* a0;    // ordered as reported
    NxActor* a1;
    bool operator<(const NxTouchKey& o) const { return key < o.key; }
};

struct NxSceneImpl {
    explicit NxSceneImpl(NxScene* owner);
    ~NxSceneImpl();

    NxScene* scene;
    NxPairFlagTable pairFlags;
    btDefaultCollisionConfiguration configuration;
    NxReportDispatcher dispatcher{&configuration, pairFlags};
    // Bullet offers every overlapping pair of boxes to the filter in every
    // step before it looks the pair up. A pair already held was let through
    // when it formed, and what the filter reads changes only when an actor
    // takes its objects out of the world, which drops their pairs: only a new
    // pair is filtered.
    struct PairCache : btHashedOverlappingPairCache {
        btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override {
            if (btBroadphasePair* held = findPair(p0, p1)) return held;
            return btHashedOverlappingPairCache::addOverlappingPair(p0, p1);
        }
    } pairCache;
    btDbvtBroadphase broadphase{&pairCache};
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    } filter;

    // Dynamic actors, for scene-wide body settings and publishing after a step.
    std::vector<NxActor*> dynamicActors;
    // The dynamic actors with trigger or response-disabled shapes, which
    // follow their bodies after every sub-step; kept by the actors' rebuilds.
    std::vector<NxActor*> sensorActors;
    // The bodies whose velocities each sub-step clamps (a spin limit or a
    // frozen axis), with what the clamp needs, so that the pass reads no
    // actor. Marked stale by every change to a body, its limit or its flags,
    // and made again from dynamicActors before the next step starts.
    struct SpinLimit {
        btRigidBody* body;
        btScalar maxAngularVelocity;  // negative: no limit
        NxU32 frozenFlags;            // the body's NX_BF_FROZEN_POS and NX_BF_FROZEN_ROT bits
    };
    std::vector<SpinLimit> spinLimits;
    bool spinLimitsStale = true;
    void refreshSpinLimits();
    // Live wheel shapes, stepped in every sub-step after the actors' work.
    std::vector<NxWheelShape*> wheels;

    // Worker thread. The flags change under the mutex; each side spins a
    // moment before it sleeps, since a step is usually asked for or finished
    // within microseconds of the other side starting to wait. A requested
    // step is taken by whichever comes first: the worker, or a blocking wait
    // for it on the main thread, which has nothing else to do meanwhile.
    std::thread worker;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::atomic<bool> stepRequested{false};
    std::atomic<bool> stepFinished{false};
    std::atomic<bool> quit{false};
    // Waits until the flag is set, spinning up to spinMicroseconds before
    // sleeping on the condition.
    void waitFor(const std::atomic<bool>& flag, std::condition_variable& condition, int spinMicroseconds);
    // The worker waits briefly for the next step; the main thread, which has
    // nothing else to do in a blocking fetch, waits longer before it sleeps,
    // as a thread woken from sleep may start late on a busy machine.
    static constexpr int kWorkerSpin = 50;
    static constexpr int kFetchSpin = 2000;
    NxReal stepTime = 0;
    void runWorker();
    // Takes the requested step for the calling thread; false when there is
    // none or the other thread has taken it.
    bool takeStep(NxReal& elapsed);
    // Blocks until the requested step is done, running it here when the
    // worker has not started it: waiting would only wait for the worker to
    // be scheduled.
    void awaitStep();
    void step(NxReal elapsed);

    // Report state, touched by the worker during a step and by the main
    // thread only while no step is in flight.
    std::vector<NxTouchKey> touching;         // sorted by key
    std::vector<uint64_t> triggerOverlaps;    // sorted (trigger shape id << 32 | other shape id)
    std::unordered_map<NxU32, NxShape*> shapesById;  // live shapes, for trigger leave events
    std::vector<NxPendingContact> pendingContacts;
    std::vector<NxPendingTrigger> pendingTriggers;
    std::vector<NxContactStreamData> streams;
    NxU32 streamsUsed = 0;
    void gatherReports();
    void gatherVisContacts();
    // Builds the contact stream of one pair from its contact manifolds on the
    // dispatcher's list; returns its index in streams.
    NxU32 buildStream(const std::vector<const NxReportManifold*>& manifolds);
    void forgetActor(NxActor* actor);
    void forgetShape(NxShape* shape);

    // Contact points for the debug view: point and normal, from the last step.
    struct VisContact { NxVec3 point, normal; };
    std::vector<VisContact> visContacts, visContactsNext;
    bool wantVisContacts = false;  // set on the main thread before a step
    bool debugViewRead = false;    // main thread: the debug view was read since the last simulate
};

// The closest hit of a ray among the shapes that `accepts` lets through, with
// the world-space normal there. Subclasses narrow the broad phase with
// needsCollision and the shapes with accepts.
struct NxClosestShapeRay : btCollisionWorld::RayResultCallback {
    NxShape* shape = nullptr;
    btVector3 normal;

    virtual bool accepts(const NxShape& candidate) const = 0;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override;
};

// Bullet's global hooks, installed once by the SDK.
void nxInstallBulletHooks();
