#include "platform/physx/nx_report_dispatcher.h"

#include <algorithm>

namespace {

const NxObjectRecord* recordOf(const btCollisionObject* object) {
    return static_cast<const NxObjectRecord*>(object->getUserPointer());
}

bool byPair(const NxReportManifold& x, const NxReportManifold& y) { return x.pair < y.pair; }

// The shape that every contact point on this object's side names, or null
// when the object is a body whose points name their part. A body's shapes
// stay as they are while its object is in the world, and its manifolds go
// with it.
NxShape* fixedShape(const NxObjectRecord& record) {
    return record.shape != nullptr ? record.shape : record.actor->soleBodyShape();
}

}  // namespace

NxReportDispatcher::NxReportDispatcher(btCollisionConfiguration* configuration, const NxPairFlagTable& flags)
    : btCollisionDispatcher(configuration), pairFlags(flags) {}

bool NxReportDispatcher::reported(const NxObjectRecord* r0, const NxObjectRecord* r1) const {
    if (r0 == nullptr || r1 == nullptr) return false;
    return r0->trigger || r1->trigger || pairFlags.get(r0->actorGroup, r1->actorGroup) != 0;
}

void NxReportDispatcher::describe(btPersistentManifold* manifold, const btCollisionObject* b0,
                                  const btCollisionObject* b1, NxReportManifold& entry) const {
    const NxObjectRecord* r0 = recordOf(b0);
    const NxObjectRecord* r1 = recordOf(b1);
    const bool trigger = r0->trigger || r1->trigger;
    // Which object comes first: a trigger zone's; else the lower actor group,
    // the earlier made actor on a tie.
    const bool swap = trigger ? !r0->trigger
                              : (r1->actorGroup < r0->actorGroup ||
                                 (r1->actorGroup == r0->actorGroup && r1->actorId < r0->actorId));
    const NxObjectRecord& first = swap ? *r1 : *r0;
    const NxObjectRecord& second = swap ? *r0 : *r1;
    entry.pair = nxPairKey(r0->actorId, r1->actorId);
    entry.manifold = manifold;
    entry.object0 = swap ? b1 : b0;
    entry.actors[0] = first.actor;
    entry.actors[1] = second.actor;
    entry.shapes[0] = fixedShape(first);
    entry.shapes[1] = fixedShape(second);
    entry.flags = trigger ? 0 : pairFlags.get(r0->actorGroup, r1->actorGroup);
    entry.trigger = trigger;
}

btPersistentManifold* NxReportDispatcher::getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) {
    btPersistentManifold* manifold = btCollisionDispatcher::getNewManifold(b0, b1);
    if (!stale && reported(recordOf(b0), recordOf(b1))) {
        added.emplace_back();
        describe(manifold, b0, b1, added.back());
    }
    return manifold;
}

void NxReportDispatcher::releaseManifold(btPersistentManifold* manifold) {
    if (!stale) forget(manifold);
    btCollisionDispatcher::releaseManifold(manifold);
}

namespace {

// Frees the place of manifold on a sorted part of the list; false when it is
// not there.
bool freePlace(std::vector<NxReportManifold>& part, uint64_t pair, const btPersistentManifold* manifold,
               size_t& gaps) {
    NxReportManifold key;
    key.pair = pair;
    auto it = std::lower_bound(part.begin(), part.end(), key, byPair);
    for (; it != part.end() && it->pair == pair; ++it) {
        if (it->manifold == manifold) {
            it->manifold = nullptr;
            ++gaps;
            return true;
        }
    }
    return false;
}

// Merges two sorted parts into out, leaving out freed places; on a tie of
// pairs, first's entries come first.
void mergeParts(const std::vector<NxReportManifold>& first, const std::vector<NxReportManifold>& second,
                std::vector<NxReportManifold>& out) {
    out.clear();
    out.reserve(first.size() + second.size());
    auto next = second.begin();
    for (const NxReportManifold& entry : first) {
        if (entry.manifold == nullptr) continue;
        for (; next != second.end() && next->pair < entry.pair; ++next)
            if (next->manifold != nullptr) out.push_back(*next);
        out.push_back(entry);
    }
    for (; next != second.end(); ++next)
        if (next->manifold != nullptr) out.push_back(*next);
}

}  // namespace

void NxReportDispatcher::forget(btPersistentManifold* manifold) {
    // Groups and flags are as they were when the manifold was made (a change
    // marks the list stale), so it is on the list exactly when it was then.
    // Only the two objects' records are read: an actor being deleted still
    // has them, but may have let go of its shapes.
    const NxObjectRecord* r0 = recordOf(manifold->getBody0());
    const NxObjectRecord* r1 = recordOf(manifold->getBody1());
    if (!reported(r0, r1)) return;
    const uint64_t pair = nxPairKey(r0->actorId, r1->actorId);
    if (freePlace(listed, pair, manifold, listedGaps)) return;
    if (freePlace(recent, pair, manifold, recentGaps)) return;
    for (size_t i = added.size(); i-- > 0;) {
        if (added[i].manifold == manifold) {
            added.erase(added.begin() + long(i));
            return;
        }
    }
}

void NxReportDispatcher::refresh() {
    if (stale) {
        listed.clear();
        recent.clear();
        added.clear();
        listedGaps = recentGaps = 0;
        for (int i = 0; i < getNumManifolds(); ++i) {
            btPersistentManifold* manifold = getManifoldByIndexInternal(i);
            const btCollisionObject* b0 = manifold->getBody0();
            const btCollisionObject* b1 = manifold->getBody1();
            if (!reported(recordOf(b0), recordOf(b1))) continue;
            listed.emplace_back();
            describe(manifold, b0, b1, listed.back());
        }
        std::stable_sort(listed.begin(), listed.end(), byPair);
        stale = false;
        return;
    }
    if (!added.empty()) {
        std::stable_sort(added.begin(), added.end(), byPair);
        mergeParts(recent, added, merged);
        recent.swap(merged);
        recentGaps = 0;
        added.clear();
    }
    // The long part is copied only once the short one, or the freed places,
    // come to an eighth of it: a copy per so many made or freed manifolds.
    const size_t limit = listed.size() / 8 + 64;
    if (recent.size() > limit || listedGaps > limit) {
        mergeParts(listed, recent, merged);
        listed.swap(merged);
        recent.clear();
        listedGaps = recentGaps = 0;
    }
}
