// Ray casts, the debug renderable and the contact-stream iterator.

#include <cmath>

#include "platform/physx/nx_scene_impl.h"
#include "platform/physx/nx_sdk.h"

namespace {

// Passes a shape only if raycasting is not disabled on it, its actor is not released, its actor's
// kind (dynamic or static) is among shapeTypes, and the bit for its group is set in groups. For
// example, a shape in group 3 passes with groups 0x8 and fails with groups 0x4.
bool rayEligible(const NxShape* shape, NxU32 shapeTypes, NxU32 groups) {
    if (shape == nullptr || shape->getFlag(NX_SF_DISABLE_RAYCASTING)) return false;
    if (shape->getActor().released) return false;
    NxU32 kind = shape->getActor().isDynamic() ? NX_DYNAMIC_SHAPES : NX_STATIC_SHAPES;
    return (shapeTypes & kind) && ((groups >> shape->getGroup()) & 1u);
}

// The ray filters in two stages: needsCollision makes a cheap broad-phase cut by static or dynamic
// kind alone, and accepts applies the full per-shape test to each hit Bullet reports.
struct ClosestEligible : NxClosestShapeRay {
    NxU32 shapeTypes, groups;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        NxObjectRecord* r = recordOf(object);
        // Objects without a record are skipped, which keeps addSingleResult from ever reading a
        // null record.
        if (r == nullptr) return false;
        // Only the kind is checked here, because one object can carry several shapes with
        // different groups and flags; those are left to accepts once the hit shape is known.
        NxU32 kind = r->isStatic ? NX_STATIC_SHAPES : NX_DYNAMIC_SHAPES;
        return (shapeTypes & kind) != 0;
    }

    bool accepts(const NxShape& candidate) const override { return rayEligible(&candidate, shapeTypes, groups); }
};

}  // namespace

// Bullet calls this for every hit along the ray. Returning the unchanged closest fraction for a
// rejected hit keeps the ray clipped at the best hit so far, and an accepted hit lowers it so that
// farther hits are dropped.
btScalar NxClosestShapeRay::addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) {
    NxObjectRecord* r = recordOf(result.m_collisionObject);
    // Inside a compound Bullet names the child by its index.
    int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
    // A record with a shape stands for a single-shape object; otherwise the actor maps the
    // compound child index to its shape.
    NxShape* s = r->shape != nullptr ? r->shape : r->actor->bodyShapeFor(child);
    // The fraction comparison comes before accepts, so hits that could not win skip the per-shape
    // test.
    if (s == nullptr || result.m_hitFraction >= m_closestHitFraction || !accepts(*s)) return m_closestHitFraction;
    m_closestHitFraction = result.m_hitFraction;
    m_collisionObject = result.m_collisionObject;
    shape = s;
    // A local normal is rotated into world space by the object's basis alone, since a direction
    // needs no translation.
    normal = normalInWorldSpace ? result.m_hitNormalLocal
                                : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    return m_closestHitFraction;
}

// The hit is cleared first, so every refused or missed cast leaves an empty hit behind.
NxShape* NxScene::raycastClosestShape(const NxRay& worldRay, NxShapesType shapeTypes, NxRaycastHit& hit,
                                      NxU32 groups, NxReal maxDist, NxU32 hintFlags, const NxGroupsMask*,
                                      NxRaycastCache**) const {
    hit = NxRaycastHit();
    // During a step in flight the cast is refused with an error and returns null.
    if (!checkWritable("raycastClosestShape")) return nullptr;
    NxVec3 dir = worldRay.dir;
    // normalize() scales dir in place and returns its old length, so a zero direction is rejected
    // here. The unit dir is used below for the end point and the impact point; NaN or negative
    // distances are also refused.
    if (!worldRay.orig.isFinite() || !dir.isFinite() || dir.normalize() == 0 || std::isnan(maxDist) || maxDist < 0) {
        nxReportError(output(), NXE_INVALID_PARAMETER, __FILE__, __LINE__,
                      "raycastClosestShape: invalid ray or distance");
        return nullptr;
    }
    // Bullet needs finite end points: no ray need reach further than the far
    // corner of everything in the world.
    btVector3 lo, hi;
    // The broad phase's bounds cover every object. On each axis the bound farther from the origin
    // is taken, and 1 is added as margin. For example, with bounds x -10..50, y 0..20, z 0..5 and
    // the origin at zero, the far corner is (50,20,5) and reach is about 55.1, so the default
    // NX_MAX_F32 becomes 55.1.
    internal->broadphase.getBroadphaseAabb(lo, hi);
    btVector3 origin = toBt(worldRay.orig);
    btVector3 far((std::fabs(lo.x() - origin.x()) > std::fabs(hi.x() - origin.x()) ? lo : hi).x(),
                  (std::fabs(lo.y() - origin.y()) > std::fabs(hi.y() - origin.y()) ? lo : hi).y(),
                  (std::fabs(lo.z() - origin.z()) > std::fabs(hi.z() - origin.z()) ? lo : hi).z());
    btScalar reach = (far - origin).length() + 1;
    btScalar length = std::min<btScalar>(maxDist, reach);
    // A maxDist of 0 gives a ray of no length, which finds nothing.
    if (!(length > 0)) return nullptr;
    btVector3 to = origin + toBt(dir) * length;

    ClosestEligible callback;
    callback.shapeTypes = shapeTypes;
    callback.groups = groups;
    internal->world.rayTest(origin, to, callback);
    if (callback.shape == nullptr) return nullptr;
    hit.shape = callback.shape;
    // Bullet's fraction runs along the clipped ray, so distance is fraction times length: 0.5 of
    // 40 is 20.
    hit.distance = float(callback.m_closestHitFraction * length);
    // The impact point is rebuilt from the caller's origin and the unit direction rather than
    // taken from Bullet.
    hit.worldImpact = worldRay.orig + dir * hit.distance;
    hit.worldNormal = toNx(callback.normal.normalized());
    hit.materialIndex = callback.shape->getMaterial();
    // NX_RAYCAST_SHAPE is always set; the other fields are filled in every case, but their flags
    // appear only where hintFlags asks for them.
    hit.flags = NX_RAYCAST_SHAPE | ((NX_RAYCAST_IMPACT | NX_RAYCAST_NORMAL | NX_RAYCAST_DISTANCE |
                                     NX_RAYCAST_MATERIAL) & hintFlags);
    return callback.shape;
}

// Debug renderable.

namespace {

constexpr NxU32 kStaticColour = 0x8080FF;
constexpr NxU32 kAwakeColour = 0xFFFFFF;
constexpr NxU32 kAsleepColour = 0x808080;
constexpr NxU32 kSensorColour = 0x00FF80;

void addLine(std::vector<NxDebugLine>& lines, const NxVec3& a, const NxVec3& b, NxU32 colour) {
    lines.push_back({a, b, colour});
}

// A sphere is drawn as three circles of 16 segments, a box as its 12 edges, and a convex or
// triangle mesh as every triangle edge. A shape of any other type adds nothing.
void outline(std::vector<NxDebugLine>& lines, NxShape* shape, const NxMat34& pose, NxU32 colour) {
    if (NxWheelShape* w = shape->isWheel()) {
        w->debugLines(lines, colour);
    } else if (NxSphereShape* s = shape->isSphere()) {
        const int segments = 16;
        const NxReal r = s->getRadius();
        for (int axis = 0; axis < 3; ++axis) {
            NxVec3 prev;
            // Running to i == segments adds a 17th point at the start angle, which closes the
            // circle.
            for (int i = 0; i <= segments; ++i) {
                NxReal a = 2 * 3.14159265f * i / segments;
                NxVec3 local;
                // For axis 0 the circle lies in y and z, in the plane normal to x.
                local[(axis + 1) % 3] = r * std::cos(a);
                local[(axis + 2) % 3] = r * std::sin(a);
                NxVec3 p = pose * local;
                if (i > 0) addLine(lines, prev, p, colour);
                prev = p;
            }
        }
    } else if (NxBoxShape* b = shape->isBox()) {
        NxVec3 d = b->getDimensions();
        NxVec3 corner[8];
        // Bits 0, 1 and 2 of i choose the sign on x, y and z, so the dimensions act as
        // half-extents; i = 5 gives (+x, -y, +z).
        for (int i = 0; i < 8; ++i)
            corner[i] = pose * NxVec3((i & 1) ? d.x : -d.x, (i & 2) ? d.y : -d.y, (i & 4) ? d.z : -d.z);
        // Each edge joins corners that differ in one bit. Drawing only from the corner with that
        // bit clear draws each of the 8×3/2 = 12 edges once.
        for (int i = 0; i < 8; ++i)
            for (int bit = 1; bit < 8; bit <<= 1)
                if (!(i & bit)) addLine(lines, corner[i], corner[i | bit], colour);
    } else {
        const NxMeshGeometry* g = nullptr;
        if (NxConvexShape* c = shape->isConvexMesh()) g = &c->getConvexMesh().geometry();
        if (NxTriangleMeshShape* m = shape->isTriangleMesh()) g = &m->getTriangleMesh().geometry();
        if (g == nullptr) return;
        // A trailing partial triangle is skipped. Edges shared by triangles are drawn once per
        // triangle.
        for (size_t t = 0; t + 2 < g->indices.size(); t += 3) {
            NxVec3 a = pose * g->points[g->indices[t]];
            NxVec3 b2 = pose * g->points[g->indices[t + 1]];
            NxVec3 c2 = pose * g->points[g->indices[t + 2]];
            addLine(lines, a, b2, colour);
            addLine(lines, b2, c2, colour);
            addLine(lines, c2, a, colour);
        }
    }
}

}  // namespace

// Every call marks the debug view as read. The geometry itself is rebuilt only while filled is
// clear, so later calls reuse the lists.
void NxDebugRenderable::fill() const {
    if (scene == nullptr) return;
    scene->impl().debugViewRead = true;
    if (filled) return;
    filled = true;
    points.clear();
    lines.clear();
    triangles.clear();
    const NxPhysicsSDK& sdk = scene->getPhysicsSDK();
    const NxReal scale = sdk.getParameter(NX_VISUALIZATION_SCALE);
    // The lists are cleared before this check, so a scale of zero or less leaves the renderable
    // empty.
    if (scale <= 0) return;
    if (sdk.getParameter(NX_VISUALIZE_COLLISION_SHAPES) > 0) {
        for (NxActor* actor : scene->actorList()) {
            if (actor->released) continue;
            for (NxU32 i = 0; i < actor->getNbShapes(); ++i) {
                NxShape* shape = actor->getShapes()[i];
                if (!shape->getFlag(NX_SF_VISUALIZATION)) continue;
                // A trigger shape, a shape with response disabled, or an actor with response
                // disabled takes the sensor colour whatever its state.
                NxU32 colour = !actor->isDynamic() ? kStaticColour
                               : actor->isSleeping() ? kAsleepColour
                                                     : kAwakeColour;
                if (shape->isTrigger() || shape->responseDisabled() ||
                    actor->readActorFlag(NX_AF_DISABLE_RESPONSE))
                    colour = kSensorColour;
                outline(lines, shape, shape->getGlobalPose(), colour);
            }
        }
    }
    // Axis lines are scale times the parameter long: a scale of 2 and a parameter of 0.5 give
    // lines of 1 unit.
    const NxReal axes = scale * sdk.getParameter(NX_VISUALIZE_ACTOR_AXES);
    if (axes > 0) {
        for (NxActor* actor : scene->actorList()) {
            if (actor->released || !actor->isDynamic()) continue;
            NxMat34 pose = actor->getGlobalPose();
            addLine(lines, pose.t, pose * NxVec3(axes, 0, 0), 0xFF0000);
            addLine(lines, pose.t, pose * NxVec3(0, axes, 0), 0x00FF00);
            addLine(lines, pose.t, pose * NxVec3(0, 0, axes), 0x0000FF);
        }
    }
    // Contact points come from the last completed step.
    const auto& contacts = scene->impl().visContacts;
    if (sdk.getParameter(NX_VISUALIZE_CONTACT_POINT) > 0)
        for (const auto& c : contacts) points.push_back({c.point, 0xFF0000});
    const NxReal normals = scale * sdk.getParameter(NX_VISUALIZE_CONTACT_NORMAL);
    if (normals > 0)
        for (const auto& c : contacts) addLine(lines, c.point, c.point + c.normal * normals, 0xFFFF00);
}

// Contact stream iterator.

bool NxContactStreamIterator::goNextPair() {
    // A null stream or the last pair ends the walk. Patch and point are reset so that goNextPatch
    // must come before any patch or point is read.
    if (stream == nullptr || pair + 1 >= int(stream->pairs.size())) return false;
    ++pair;
    patch = point = -1;
    return true;
}

NxShape* NxContactStreamIterator::getShape(NxU32 index) const {
    // Only the indices 0 and 1 of the current pair are valid.
    if (pair < 0 || index > 1) return nullptr;
    return stream->pairs[pair].shapes[index];
}

NxU32 NxContactStreamIterator::getNumPatches() const {
    return pair < 0 ? 0 : stream->pairs[pair].numPatches;
}

NxU32 NxContactStreamIterator::getNumPatchesRemaining() const {
    // patch + 1 patches have been visited: with 3 patches, on patch 0 the result is 2, and before
    // the first goNextPatch it is 3.
    return pair < 0 ? 0 : getNumPatches() - NxU32(patch + 1);
}

bool NxContactStreamIterator::goNextPatch() {
    if (pair < 0 || patch + 1 >= int(getNumPatches())) return false;
    ++patch;
    point = -1;
    return true;
}

const NxVec3& NxContactStreamIterator::getPatchNormal() const {
    static const NxVec3 none;
    // With no patch selected, a static zero vector is returned so that the reference stays valid.
    if (pair < 0 || patch < 0) return none;
    return stream->patches[stream->pairs[pair].firstPatch + patch].normal;
}

NxU32 NxContactStreamIterator::getNumPoints() const {
    if (pair < 0 || patch < 0) return 0;
    return stream->patches[stream->pairs[pair].firstPatch + patch].numPoints;
}

NxU32 NxContactStreamIterator::getNumPointsRemaining() const {
    // With no patch selected, getNumPoints is 0 and point is -1, so the result is 0.
    return getNumPoints() - NxU32(point + 1);
}

bool NxContactStreamIterator::goNextPoint() {
    // This fails until a patch is selected, because getNumPoints is 0 until then.
    if (point + 1 >= int(getNumPoints())) return false;
    ++point;
    return true;
}

const NxVec3& NxContactStreamIterator::getPoint() const {
    static const NxVec3 none;
    // point can be 0 or more only after goNextPoint succeeded, which needs a current pair and
    // patch, so those indices are valid here.
    if (point < 0) return none;
    const NxContactStreamPatch& p = stream->patches[stream->pairs[pair].firstPatch + patch];
    return stream->points[p.firstPoint + point].point;
}

NxReal NxContactStreamIterator::getSeparation() const {
    // The result is 0 until a point is selected.
    if (point < 0) return 0;
    const NxContactStreamPatch& p = stream->patches[stream->pairs[pair].firstPatch + patch];
    return stream->points[p.firstPoint + point].separation;
}
