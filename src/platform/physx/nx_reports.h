#pragma once
// What a step reports back: contact pairs with their contact streams, trigger
// events, and ray-cast hits; and the receivers the game implements.
//
// Reports are delivered inside NxScene::fetchResults on the calling thread.
// Order: every contact report first, sorted by the two actors' creation order;
// then every trigger event, sorted by the trigger shape's and then the other
// shape's creation order. Within a contact pair, actors[0] is the actor of the
// lower actor group (the earlier created on a tie); each patch normal points
// from the shape of actors[0] toward the shape of actors[1]. A step counts two
// shapes as touching while their closest points are within
// NxScene::kTouchDistance; a trigger shape counts as entered while the other
// shape overlaps it (separation below zero).

#include <vector>

#include "platform/physx/nx_math.h"

class NxActor;
class NxShape;

// The contact stream of one pair: shape pairs, each with patches that share a
// normal, each with points. Owned by the scene; valid during the report call.
struct NxContactStreamPoint {
    NxVec3 point;           // world position, midway between the surfaces
    NxReal separation = 0;  // negative: penetration
};
struct NxContactStreamPatch {
    NxVec3 normal;  // unit, from the shape of actors[0] toward the shape of actors[1]
    NxU32 firstPoint = 0, numPoints = 0;
};
struct NxContactStreamShapePair {
    NxShape* shapes[2] = {nullptr, nullptr};  // of actors[0], of actors[1]
    NxU32 firstPatch = 0, numPatches = 0;
};
struct NxContactStreamData {
    std::vector<NxContactStreamShapePair> pairs;
    std::vector<NxContactStreamPatch> patches;
    std::vector<NxContactStreamPoint> points;
    void clear() { pairs.clear(); patches.clear(); points.clear(); }
};
typedef const NxContactStreamData* NxConstContactStream;

class NxContactPair {
public:
    NxActor* actors[2] = {nullptr, nullptr};
    NxConstContactStream stream = nullptr;  // empty for an end-of-touch report
    NxVec3 sumNormalForce;                  // not measured by this layer: zero
    NxVec3 sumFrictionForce;                // not measured by this layer: zero
    bool isDeletedActor[2] = {false, false};
};

// Walks a contact stream:
//   while (it.goNextPair()) while (it.goNextPatch()) { it.getPatchNormal(); while (it.goNextPoint()) it.getPoint(); }
class NxContactStreamIterator {
public:
    explicit NxContactStreamIterator(NxConstContactStream s) : stream(s) {}

    NxU32 getNumPairs() const { return stream ? static_cast<NxU32>(stream->pairs.size()) : 0; }
    bool goNextPair();
    NxShape* getShape(NxU32 index) const;
    NxU32 getNumPatches() const;
    NxU32 getNumPatchesRemaining() const;
    bool goNextPatch();
    const NxVec3& getPatchNormal() const;
    NxU32 getNumPoints() const;
    NxU32 getNumPointsRemaining() const;
    bool goNextPoint();
    const NxVec3& getPoint() const;
    NxReal getSeparation() const;

private:
    NxConstContactStream stream;
    int pair = -1;
    int patch = -1;  // index within the pair
    int point = -1;  // index within the patch
};

class NxUserContactReport {
public:
    // events: the NxContactPairFlag bits that happened and that the actor
    // groups' pair flags ask for.
    virtual void onContactNotify(NxContactPair& pair, NxU32 events) = 0;
    virtual ~NxUserContactReport() = default;
};

class NxUserTriggerReport {
public:
    virtual void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) = 0;
    virtual ~NxUserTriggerReport() = default;
};

class NxRay {
public:
    NxRay() = default;
    NxRay(const NxVec3& origin, const NxVec3& direction) : orig(origin), dir(direction) {}
    NxVec3 orig;
    NxVec3 dir;  // unit length
};

struct NxRaycastHit {
    NxShape* shape = nullptr;
    NxVec3 worldImpact;
    NxVec3 worldNormal;
    NxU32 faceID = 0;
    NxReal distance = 0;
    NxReal u = 0, v = 0;
    NxU32 materialIndex = 0;
    NxU32 flags = 0;  // NxRaycastBit: which fields are valid
};

// Shape-group masks for ray casts beyond the 32-bit group mask: accepted and
// not used by this layer.
struct NxGroupsMask {
    NxU32 bits0 = 0, bits1 = 0, bits2 = 0, bits3 = 0;
};
class NxRaycastCache;
