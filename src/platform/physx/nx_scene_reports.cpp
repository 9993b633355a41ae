// Turning Bullet's contact manifolds into the layer's reports. Runs on the
// worker thread at the end of a step; fetchResults delivers what it gathered.

#include <algorithm>

#include "platform/physx/nx_scene_impl.h"

namespace {

uint64_t pairKey(NxU32 a, NxU32 b) {
    return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}

// The shape of one side of a manifold point.
NxShape* shapeOnSide(const NxObjectRecord* record, int childIndex) {
    return record->shape != nullptr ? record->shape : record->actor->bodyShapeFor(childIndex);
}

struct Hit {
    uint64_t key;
    NxActor* a0;
    NxActor* a1;
    int manifold;
};

struct StreamPoint {
    NxShape* s0;
    NxShape* s1;
    NxVec3 normal;
    NxContactStreamPoint point;
    NxU32 order;  // the order in which the points were found
};

}  // namespace

void NxSceneImpl::gatherReports() {
    const bool wantContacts = scene->getUserContactReport() != nullptr;
    const bool wantTriggers = scene->getUserTriggerReport() != nullptr;
    pendingContacts.clear();
    pendingTriggers.clear();
    streamsUsed = 0;
    visContactsNext.clear();

    // Scratch kept between steps, so a step allocates nothing once warm.
    static thread_local std::vector<Hit> hits;
    static thread_local std::vector<uint64_t> overlaps;
    static thread_local std::vector<NxTouchKey> now;
    static thread_local std::vector<StreamPoint> points;
    static thread_local std::vector<NxU32> patchOf;
    static thread_local std::vector<NxVec3> patchNormals;
    hits.clear();
    overlaps.clear();
    now.clear();
    btDispatcher* d = world.getDispatcher();
    const int manifolds = d->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* manifold = d->getManifoldByIndexInternal(m);
        const int n = manifold->getNumContacts();
        if (n == 0) continue;
        NxObjectRecord* r0 = recordOf(manifold->getBody0());
        NxObjectRecord* r1 = recordOf(manifold->getBody1());
        if (r0 == nullptr || r1 == nullptr) continue;
        if (r0->trigger || r1->trigger) {
            if (!wantTriggers) continue;
            const bool firstIsTrigger = r0->trigger;
            const NxObjectRecord* trigger = firstIsTrigger ? r0 : r1;
            const NxObjectRecord* other = firstIsTrigger ? r1 : r0;
            for (int i = 0; i < n; ++i) {
                const btManifoldPoint& p = manifold->getContactPoint(i);
                if (p.getDistance() >= 0) continue;
                NxShape* otherShape = shapeOnSide(other, firstIsTrigger ? p.m_index1 : p.m_index0);
                if (otherShape == nullptr) continue;
                overlaps.push_back((uint64_t(trigger->shape->id()) << 32) | otherShape->id());
            }
            continue;
        }
        if (wantVisContacts) {
            for (int i = 0; i < n; ++i) {
                const btManifoldPoint& p = manifold->getContactPoint(i);
                if (p.getDistance() <= NxScene::kTouchDistance)
                    visContactsNext.push_back({toNx((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f),
                                               toNx(p.m_normalWorldOnB)});
            }
        }
        if (!wantContacts) continue;
        if (pairFlags(r0->actorGroup, r1->actorGroup) == 0) continue;
        NxActor* a = r0->actor;
        NxActor* b = r1->actor;
        bool touching = false;
        for (int i = 0; i < n && !touching; ++i)
            touching = manifold->getContactPoint(i).getDistance() <= NxScene::kTouchDistance;
        if (!touching) continue;
        // Lower actor group first, the earlier made on a tie.
        if (b->getGroup() < a->getGroup() || (b->getGroup() == a->getGroup() && b->id() < a->id()))
            std::swap(a, b);
        hits.push_back({pairKey(a->id(), b->id()), a, b, m});
    }

    // Contacts: compare this step's touching pairs with the last step's.
    // Within a pair, its manifolds keep Bullet's order.
    std::sort(hits.begin(), hits.end(),
              [](const Hit& x, const Hit& y) { return x.key != y.key ? x.key < y.key : x.manifold < y.manifold; });
    for (const Hit& h : hits)
        if (now.empty() || now.back().key != h.key) now.push_back({h.key, h.a0, h.a1});

    auto buildStream = [&](uint64_t key, NxActor* a0) -> NxU32 {
        points.clear();
        auto first = std::lower_bound(hits.begin(), hits.end(), key,
                                      [](const Hit& h, uint64_t k) { return h.key < k; });
        for (auto it = first; it != hits.end() && it->key == key; ++it) {
            btPersistentManifold* manifold = d->getManifoldByIndexInternal(it->manifold);
            NxObjectRecord* r0 = recordOf(manifold->getBody0());
            NxObjectRecord* r1 = recordOf(manifold->getBody1());
            const bool body0IsActor0 = r0->actor == a0;
            for (int i = 0; i < manifold->getNumContacts(); ++i) {
                const btManifoldPoint& p = manifold->getContactPoint(i);
                if (p.getDistance() > NxScene::kTouchDistance) continue;
                NxShape* on0 = shapeOnSide(r0, p.m_index0);
                NxShape* on1 = shapeOnSide(r1, p.m_index1);
                if (on0 == nullptr || on1 == nullptr) continue;
                // Bullet's normal points from body 1 toward body 0.
                NxVec3 normal = toNx(p.m_normalWorldOnB);
                StreamPoint sp;
                sp.s0 = body0IsActor0 ? on0 : on1;
                sp.s1 = body0IsActor0 ? on1 : on0;
                sp.normal = body0IsActor0 ? -normal : normal;
                sp.point.point = toNx((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
                sp.point.separation = p.getDistance();
                sp.order = NxU32(points.size());
                points.push_back(sp);
            }
        }
        // By shape pair; within one, in the order found.
        std::sort(points.begin(), points.end(), [](const StreamPoint& x, const StreamPoint& y) {
            if (x.s0->id() != y.s0->id()) return x.s0->id() < y.s0->id();
            if (x.s1->id() != y.s1->id()) return x.s1->id() < y.s1->id();
            return x.order < y.order;
        });
        if (streamsUsed == streams.size()) streams.emplace_back();
        NxContactStreamData& stream = streams[streamsUsed];
        stream.clear();
        for (size_t i = 0; i < points.size();) {
            size_t end = i;
            while (end < points.size() && points[end].s0 == points[i].s0 && points[end].s1 == points[i].s1) ++end;
            NxContactStreamShapePair pair;
            pair.shapes[0] = points[i].s0;
            pair.shapes[1] = points[i].s1;
            pair.firstPatch = NxU32(stream.patches.size());
            // Points whose normals agree share a patch.
            patchNormals.clear();
            patchOf.resize(end - i);
            for (size_t k = i; k < end; ++k) {
                NxU32 patch = 0;
                while (patch < patchNormals.size() && patchNormals[patch].dot(points[k].normal) < 0.999f) ++patch;
                if (patch == patchNormals.size()) patchNormals.push_back(points[k].normal);
                patchOf[k - i] = patch;
            }
            for (NxU32 patch = 0; patch < patchNormals.size(); ++patch) {
                NxContactStreamPatch out;
                out.normal = patchNormals[patch];
                out.firstPoint = NxU32(stream.points.size());
                for (size_t k = i; k < end; ++k)
                    if (patchOf[k - i] == patch) stream.points.push_back(points[k].point);
                out.numPoints = NxU32(stream.points.size()) - out.firstPoint;
                stream.patches.push_back(out);
            }
            pair.numPatches = NxU32(stream.patches.size()) - pair.firstPatch;
            stream.pairs.push_back(pair);
            i = end;
        }
        return NxU32(streamsUsed++);
    };

    size_t i = 0, j = 0;
    while (i < touching.size() || j < now.size()) {
        NxU32 events;
        const NxTouchKey* pair;
        if (j == now.size() || (i < touching.size() && touching[i].key < now[j].key)) {
            pair = &touching[i++];
            events = NX_NOTIFY_ON_END_TOUCH;
        } else if (i == touching.size() || now[j].key < touching[i].key) {
            pair = &now[j++];
            events = NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH;
        } else {
            pair = &now[j++];
            ++i;
            events = NX_NOTIFY_ON_TOUCH;
        }
        events &= pairFlags(pair->a0->getGroup(), pair->a1->getGroup());
        if (events == 0) continue;
        NxU32 stream = (events & (NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH)) ? buildStream(pair->key, pair->a0) : ~0u;
        pendingContacts.push_back({{pair->a0, pair->a1}, events, stream});
    }
    touching.swap(now);

    // Triggers: the same comparison per pair of trigger shape and other shape.
    std::sort(overlaps.begin(), overlaps.end());
    overlaps.erase(std::unique(overlaps.begin(), overlaps.end()), overlaps.end());
    auto emit = [&](uint64_t key, NxTriggerFlag status) {
        NxShape* trigger = shapesById.at(NxU32(key >> 32));
        NxShape* other = shapesById.at(NxU32(key));
        if (trigger->getFlag(status)) pendingTriggers.push_back({trigger, other, status});
    };
    i = j = 0;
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

void NxSceneImpl::forgetActor(NxActor* actor) {
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [&](const NxTouchKey& k) { return k.a0 == actor || k.a1 == actor; }),
                   touching.end());
}

void NxSceneImpl::forgetShape(NxShape* shape) {
    const NxU32 id = shape->id();
    triggerOverlaps.erase(std::remove_if(triggerOverlaps.begin(), triggerOverlaps.end(),
                                         [&](uint64_t k) { return NxU32(k >> 32) == id || NxU32(k) == id; }),
                          triggerOverlaps.end());
    shapesById.erase(id);
    wheels.erase(std::remove(wheels.begin(), wheels.end(), shape), wheels.end());
    for (NxWheelShape* w : wheels) w->forgetShape(shape);
}
