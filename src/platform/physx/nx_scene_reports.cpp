// Turning Bullet's contact manifolds into the layer's reports. Runs on the
// worker thread at the end of a step; fetchResults delivers what it gathered.

#include <algorithm>
#include <vector>

#include "platform/physx/nx_scene_impl.h"

namespace {

// A touching point with its shapes in actor order; order, its index when found, is the sort's last
// key.
struct StreamPoint {
    NxShape* s0;
    NxShape* s1;
    NxVec3 normal;
    NxContactStreamPoint point;
    NxU32 order;  // the order in which the points were found
};

// How many manifolds ahead gatherVisContacts prefetches while it walks the dispatcher's list.
constexpr int kPrefetchAhead = 8;

// True once any contact point lies within NxScene::kTouchDistance; false for an empty manifold.
bool touches(const btPersistentManifold& manifold) {
    for (int i = 0; i < manifold.getNumContacts(); ++i)
        if (manifold.getContactPoint(i).getDistance() <= NxScene::kTouchDistance) return true;
    return false;
}

}  // namespace

// Appends a midpoint and Bullet's normal for every touching point of pairs whose bodies both have
// records and neither is a trigger; gatherReports clears visContactsNext before calling this.
void NxSceneImpl::gatherVisContacts() {
    btDispatcher* d = world.getDispatcher();
    const int manifolds = d->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        // Prefetching the manifold kPrefetchAhead places on overlaps its memory load with the work
        // on this one; the bound keeps the index inside the list.
        if (m + kPrefetchAhead < manifolds) nxPrefetchManifold(d->getManifoldByIndexInternal(m + kPrefetchAhead));
        btPersistentManifold* manifold = d->getManifoldByIndexInternal(m);
        const int n = manifold->getNumContacts();
        if (n == 0) continue;
        const NxObjectRecord* r0 = recordOf(manifold->getBody0());
        const NxObjectRecord* r1 = recordOf(manifold->getBody1());
        if (r0 == nullptr || r1 == nullptr || r0->trigger || r1->trigger) continue;
        for (int i = 0; i < n; ++i) {
            const btManifoldPoint& p = manifold->getContactPoint(i);
            // A kept point sits halfway between the two surface points, so (0,0,0) and (0,-0.01,0)
            // give (0,-0.005,0).
            if (p.getDistance() <= NxScene::kTouchDistance)
                visContactsNext.push_back({toNx((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f),
                                           toNx(p.m_normalWorldOnB)});
        }
    }
}

// The contact stream of one pair from its contact manifolds on the list.
NxU32 NxSceneImpl::buildStream(const std::vector<const NxReportManifold*>& manifolds) {
    // Scratch kept between steps, so a step allocates nothing once warm.
    static thread_local std::vector<StreamPoint> points;
    static thread_local std::vector<NxU32> patchOf;
    static thread_local std::vector<NxVec3> patchNormals;
    points.clear();
    // Stays true while every point has the first point's shapes, letting the sort be skipped.
    bool oneShapePair = true;
    for (const NxReportManifold* e : manifolds) {
        const btPersistentManifold& manifold = *e->manifold;
        // Bullet's body order need not match the actors', so this flag swaps the part indices and
        // the normal to keep s0 on actor 0.
        const bool body0IsActor0 = manifold.getBody0() == e->object0;
        for (int i = 0; i < manifold.getNumContacts(); ++i) {
            const btManifoldPoint& p = manifold.getContactPoint(i);
            if (p.getDistance() > NxScene::kTouchDistance) continue;
            NxShape* s0 = e->shapeAt(0, body0IsActor0 ? p.m_index0 : p.m_index1);
            NxShape* s1 = e->shapeAt(1, body0IsActor0 ? p.m_index1 : p.m_index0);
            // A point whose part index maps to no shape is dropped.
            if (s0 == nullptr || s1 == nullptr) continue;
            // Bullet's normal points from body 1 toward body 0.
            const NxVec3 normal = toNx(p.m_normalWorldOnB);
            StreamPoint sp;
            sp.s0 = s0;
            sp.s1 = s1;
            // After this the normal points from actor 0 toward actor 1, whichever body Bullet put
            // first.
            sp.normal = body0IsActor0 ? -normal : normal;
            sp.point.point = toNx((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
            sp.point.separation = p.getDistance();
            sp.order = NxU32(points.size());
            if (!points.empty() && (s0 != points.front().s0 || s1 != points.front().s1)) oneShapePair = false;
            points.push_back(sp);
        }
    }
    // By shape pair; within one, in the order found.
    if (!oneShapePair) {
        // std::sort is not stable; comparing order last keeps each shape pair's points in the
        // order they were found.
        std::sort(points.begin(), points.end(), [](const StreamPoint& x, const StreamPoint& y) {
            if (x.s0->id() != y.s0->id()) return x.s0->id() < y.s0->id();
            if (x.s1->id() != y.s1->id()) return x.s1->id() < y.s1->id();
            return x.order < y.order;
        });
    }
    // Stream slots are reused across steps; a new one is added only when all existing ones are
    // taken.
    if (streamsUsed == streams.size()) streams.emplace_back();
    NxContactStreamData& stream = streams[streamsUsed];
    stream.clear();
    for (size_t i = 0; i < points.size();) {
        size_t pairEnd = i;
        while (pairEnd < points.size() && points[pairEnd].s0 == points[i].s0 && points[pairEnd].s1 == points[i].s1)
            ++pairEnd;
        NxContactStreamShapePair pair;
        pair.shapes[0] = points[i].s0;
        pair.shapes[1] = points[i].s1;
        pair.firstPatch = NxU32(stream.patches.size());
        // Points whose normals agree share a patch.
        patchNormals.clear();
        patchOf.resize(pairEnd - i);
        for (size_t k = i; k < pairEnd; ++k) {
            NxU32 patch = 0;
            while (patch < patchNormals.size() && patchNormals[patch].dot(points[k].normal) < 0.999f) ++patch;
            if (patch == patchNormals.size()) patchNormals.push_back(points[k].normal);
            patchOf[k - i] = patch;
        }
        // Each patch's points are written together, in run order, so they are contiguous in
        // stream.points.
        for (NxU32 patch = 0; patch < patchNormals.size(); ++patch) {
            NxContactStreamPatch out;
            out.normal = patchNormals[patch];
            out.firstPoint = NxU32(stream.points.size());
            for (size_t k = i; k < pairEnd; ++k)
                if (patchOf[k - i] == patch) stream.points.push_back(points[k].point);
            out.numPoints = NxU32(stream.points.size()) - out.firstPoint;
            stream.patches.push_back(out);
        }
        pair.numPatches = NxU32(stream.patches.size()) - pair.firstPatch;
        stream.pairs.push_back(pair);
        i = pairEnd;
    }
    // The index stays meaningful until gatherReports resets streamsUsed and the slot is cleared
    // for reuse.
    return NxU32(streamsUsed++);
}

// Builds contact and trigger reports by comparing this step's touches and overlaps with the last
// step's, kept in touching and triggerOverlaps; each kind is gathered only if the scene has a user
// report for it.
void NxSceneImpl::gatherReports() {
    const bool wantContacts = scene->getUserContactReport() != nullptr;
    const bool wantTriggers = scene->getUserTriggerReport() != nullptr;
    pendingContacts.clear();
    pendingTriggers.clear();
    streamsUsed = 0;
    visContactsNext.clear();
    if (wantVisContacts) gatherVisContacts();

    static thread_local std::vector<uint64_t> overlaps;
    static thread_local std::vector<NxTouchKey> now;
    overlaps.clear();
    now.clear();

    // The listed manifolds come grouped by actor pair, in report order; the
    // last step's touching pairs are in the same order, so one pass over both
    // finds every start, touch and end.
    static thread_local std::vector<const NxReportManifold*> pairContacts;
    // The merge relies on both touching and the list running in ascending key order.
    size_t before = 0;  // into touching
    // Ending touches are masked by the pair flags of the two actors' groups and carry ~0u in place
    // of a stream index.
    auto endTouch = [&](const NxTouchKey& pair) {
        const NxU32 events = NX_NOTIFY_ON_END_TOUCH & pairFlags.get(pair.a0->getGroup(), pair.a1->getGroup());
        if (events != 0) pendingContacts.push_back({{pair.a0, pair.a1}, events, ~0u});
    };
    dispatcher.refresh();
    NxReportDispatcher::Reader list(dispatcher);
    while (const NxReportManifold* first = list.peek()) {
        const uint64_t key = first->pair;
        pairContacts.clear();
        bool touchesNow = false;
        for (const NxReportManifold* entry = first; entry != nullptr && entry->pair == key;
             list.next(), entry = list.peek()) {
            const btPersistentManifold& manifold = *entry->manifold;
            if (entry->trigger) {
                if (!wantTriggers) continue;
                const bool body0IsTrigger = manifold.getBody0() == entry->object0;
                for (int i = 0; i < manifold.getNumContacts(); ++i) {
                    const btManifoldPoint& p = manifold.getContactPoint(i);
                    // Only penetration, a distance below zero, counts as a trigger overlap.
                    if (p.getDistance() >= 0) continue;
                    NxShape* other = entry->shapeAt(1, body0IsTrigger ? p.m_index1 : p.m_index0);
                    if (other == nullptr) continue;
                    // Trigger shape's id in the high 32 bits, the other's in the low: ids 2 and 7
                    // give 0x0000000200000007.
                    overlaps.push_back((uint64_t(entry->shapes[0]->id()) << 32) | other->id());
                }
                continue;
            }
            if (!wantContacts) continue;
            pairContacts.push_back(entry);
            if (!touchesNow) touchesNow = touches(manifold);
        }
        while (before < touching.size() && touching[before].key < key) endTouch(touching[before++]);
        const bool wasTouching = before < touching.size() && touching[before].key == key;
        if (touchesNow) {
            // Not empty here: touchesNow is set only after a push. The first entry's actors and
            // flags stand for the whole pair.
            const NxReportManifold* contact = pairContacts.front();
            NxActor* a0 = contact->actors[0];
            NxActor* a1 = contact->actors[1];
            now.push_back({key, a0, a1});
            // A new touch gives start and touch, a continuing one touch only; a stream is built
            // only when some event survives the mask.
            const NxU32 events = (wasTouching ? NX_NOTIFY_ON_TOUCH : NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH) &
                                 contact->flags;
            if (events != 0) pendingContacts.push_back({{a0, a1}, events, buildStream(pairContacts)});
        } else if (wasTouching) {
            endTouch(touching[before]);
        }
        // A matched last-step pair is consumed whether or not it still touches.
        if (wasTouching) ++before;
    }
    while (before < touching.size()) endTouch(touching[before++]);
    // The swapped-out buffer comes back as now and is cleared on the next call.
    touching.swap(now);

    // Triggers: the same comparison per pair of trigger shape and other shape.
    std::sort(overlaps.begin(), overlaps.end());
    overlaps.erase(std::unique(overlaps.begin(), overlaps.end()), overlaps.end());
    auto emit = [&](uint64_t key, NxTriggerFlag status) {
        NxShape* trigger = shapesById.at(NxU32(key >> 32));
        NxShape* other = shapesById.at(NxU32(key));
        if (trigger->getFlag(status)) pendingTriggers.push_back({trigger, other, status});
    };
    size_t i = 0, j = 0;
    // A merge of two sorted lists: last {A,B} and now {B,C} make A leave, B stay and C enter.
    while (i < triggerOverlaps.size() || j < overlaps.size()) {
        if (j == overlaps.size() || (i < triggerOverlaps.size() && triggerOverlaps[i] < overlaps[j])) {
            emit(triggerOverlaps[i++], NX_TRIGGER_ON_LEAVE);
        } else if (i == triggerOverlaps.size() || overlaps[j] < triggerOverlaps[i]) {
            emit(overlaps[j++], NX_TRIGGER_ON_ENTER);
        } else {
            emit(overlaps[j++], NX_TRIGGER_ON_STAY);
            ++i;
        }
    }
    triggerOverlaps.swap(overlaps);
}

// Dropping its touches means no later end of touch names the actor.
void NxSceneImpl::forgetActor(NxActor* actor) {
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [&](const NxTouchKey& k) { return k.a0 == actor || k.a1 == actor; }),
                   touching.end());
}

// Removing the shape's keys, from either half, keeps emit from looking up an id that has left
// shapesById.
void NxSceneImpl::forgetShape(NxShape* shape) {
    const NxU32 id = shape->id();
    triggerOverlaps.erase(std::remove_if(triggerOverlaps.begin(), triggerOverlaps.end(),
                                         [&](uint64_t k) { return NxU32(k >> 32) == id || NxU32(k) == id; }),
                          triggerOverlaps.end());
    shapesById.erase(id);
    wheels.erase(std::remove(wheels.begin(), wheels.end(), shape), wheels.end());
    for (NxWheelShape* w : wheels) w->forgetShape(shape);
}
