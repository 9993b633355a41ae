#pragma once
// The scene's Bullet dispatcher, which also keeps the list of contact
// manifolds that a step's reports are read from; private to the layer.
//
// A manifold belongs on the list when one of its two objects is a trigger
// shape's, or when the actor-group pair flags of its two actors ask for any
// contact report. As Bullet makes and frees manifolds the list follows, kept
// in report order (by actor pair), so that the pass at the end of a step
// visits only these manifolds and needs no sort, where the world may hold
// many times as many that are never reported. A change of an actor's group or
// of the pair flags marks the list stale; the next refresh rebuilds it from
// every manifold.
//
// Threads: Bullet makes and frees manifolds during a step, on the thread that
// runs it, and while actors change between steps, on the main thread; the
// list is read by the pass at the end of a step. The scene's step hand-over
// keeps these apart.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/physx/nx_actor.h"

// Actor-group pair flags: dense for the low groups, a map above.
struct NxPairFlagTable {
    static constexpr int kDenseGroups = 32;
    NxU32 dense[kDenseGroups][kDenseGroups] = {};
    std::unordered_map<NxU32, NxU32> high;

    NxU32 get(NxActorGroup a, NxActorGroup b) const {
        if (a < kDenseGroups && b < kDenseGroups) return dense[a][b];
        if (a > b) std::swap(a, b);
        auto it = high.find((NxU32(a) << 16) | b);
        return it == high.end() ? 0 : it->second;
    }
    void set(NxActorGroup a, NxActorGroup b, NxU32 flags) {
        if (a < kDenseGroups && b < kDenseGroups) {
            dense[a][b] = dense[b][a] = flags;
        } else {
            if (a > b) std::swap(a, b);
            high[(NxU32(a) << 16) | b] = flags;
        }
    }
};

// (lower id << 32) | higher id: the order in which pairs are reported.
inline uint64_t nxPairKey(NxU32 a, NxU32 b) {
    return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}

// One manifold on the list.
struct NxReportManifold {
    uint64_t pair;                          // nxPairKey of the two actors' ids
    btPersistentManifold* manifold;         // null once freed, until the next refresh drops it
    const btCollisionObject* object0;       // the object of actors[0]
    NxActor* actors[2];                     // a contact pair: as reported (lower group first, the
                                            // earlier made on a tie); a trigger: the zone's first
    NxShape* shapes[2];                     // each side's shape; null for a body of several shapes,
                                            // whose contact points name their part
    NxU32 flags;                            // the pair flags of the actors' groups; 0 for a trigger
    bool trigger;

    // The shape of actors[side] at a contact point's part index on that side.
    NxShape* shapeAt(int side, int part) const {
        return shapes[side] != nullptr ? shapes[side] : actors[side]->bodyShapeFor(part);
    }
};

class NxReportDispatcher : public btCollisionDispatcher {
public:
    NxReportDispatcher(btCollisionConfiguration* configuration, const NxPairFlagTable& pairFlags);

    btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
    void releaseManifold(btPersistentManifold* manifold) override;

    // After a change of an actor's group or of the pair flags.
    void markStale() { stale = true; }
    // The list as it stands now, sorted by pair; within a pair, the older
    // manifold first.
    const std::vector<NxReportManifold>& refresh();

private:
    // Whether a manifold between objects of these records belongs on the list.
    bool reported(const NxObjectRecord* r0, const NxObjectRecord* r1) const;
    // Fills the list entry of a manifold that belongs on it.
    void describe(btPersistentManifold* manifold, const btCollisionObject* b0, const btCollisionObject* b1,
                  NxReportManifold& entry) const;
    void forget(btPersistentManifold* manifold);

    const NxPairFlagTable& pairFlags;
    std::vector<NxReportManifold> listed;  // sorted by pair, with gaps where manifolds were freed
    std::vector<NxReportManifold> added;   // made since the last refresh, in the order made
    std::vector<NxReportManifold> merged;  // the refresh's scratch, kept for its capacity
    size_t gaps = 0;
    bool stale = true;
};
