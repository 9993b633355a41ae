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
// The list is kept in two sorted parts, a long one and a short one of the
// manifolds made lately, read together in order: a step that makes a few
// manifolds merges them into the short part, and only once that has grown
// (or the long part holds many freed places) are the two merged, so that a
// step does not copy the whole list to add a few.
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

// Asks for the lines of a manifold that a pass reads first: its bodies and
// point count, which follow its points, and its first point's distance. A
// pass over many manifolds waits on little else.
inline void nxPrefetchManifold(const btPersistentManifold* manifold) {
    const char* pastPoints = reinterpret_cast<const char*>(&manifold->getContactPoint(MANIFOLD_CACHE_SIZE - 1) + 1);
    __builtin_prefetch(pastPoints);
    __builtin_prefetch(pastPoints + 16);
    __builtin_prefetch(&manifold->getContactPoint(0).m_distance1);
}

// One manifold on the list.
struct NxReportManifold {
    uint64_t pair;                          // nxPairKey of the two actors' ids
    btPersistentManifold* manifold;         // null once freed, until a merge drops the entry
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
    // Brings the list up to date with the manifolds Bullet holds now.
    void refresh();

    // Reads the list, as refresh left it, in order: by pair; within a pair,
    // in the order the manifolds joined the list (those found by a rebuild
    // from every manifold, in Bullet's order).
    class Reader {
    public:
        explicit Reader(const NxReportDispatcher& d)
            : a(d.listed.data()), aEnd(a + d.listed.size()), b(d.recent.data()), bEnd(b + d.recent.size()) {
            skipFreed();
        }
        // The next manifold, or null after the last.
        const NxReportManifold* peek() const {
            if (a == aEnd) return b == bEnd ? nullptr : b;
            if (b == bEnd) return a;
            return b->pair < a->pair ? b : a;
        }
        void next() {
            if (peek() == a) {
                ++a;
                // The long part is read in order: ask for what comes later.
                if (aEnd - a > kAhead && a[kAhead].manifold != nullptr) nxPrefetchManifold(a[kAhead].manifold);
            } else {
                ++b;
            }
            skipFreed();
        }

    private:
        static constexpr int kAhead = 8;
        void skipFreed() {
            while (a != aEnd && a->manifold == nullptr) ++a;
            while (b != bEnd && b->manifold == nullptr) ++b;
        }
        const NxReportManifold* a;
        const NxReportManifold* aEnd;
        const NxReportManifold* b;
        const NxReportManifold* bEnd;
    };

private:
    // Whether a manifold between objects of these records belongs on the list.
    bool reported(const NxObjectRecord* r0, const NxObjectRecord* r1) const;
    // Fills the list entry of a manifold that belongs on it.
    void describe(btPersistentManifold* manifold, const btCollisionObject* b0, const btCollisionObject* b1,
                  NxReportManifold& entry) const;
    void forget(btPersistentManifold* manifold);

    const NxPairFlagTable& pairFlags;
    // Both sorted by pair (on a tie, in the order they joined), with gaps
    // where manifolds were freed; every manifold in recent joined after those
    // of its pair in listed.
    std::vector<NxReportManifold> listed;
    std::vector<NxReportManifold> recent;
    std::vector<NxReportManifold> added;   // made since the last refresh, in the order made
    std::vector<NxReportManifold> merged;  // the refresh's scratch, kept for its capacity
    size_t listedGaps = 0;
    size_t recentGaps = 0;
    bool stale = true;
};
