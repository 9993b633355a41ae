/*
 * Implements the shape kinds of an actor. Each shape copies its description's values and owns a
 * Bullet collision shape, built from its geometry and tagged with a pointer back to the shape and
 * its material index. Setters first ask the scene whether writing is allowed and check their
 * input; pose changes go to the actor's moveShape, while geometry, group and structural flag
 * changes rebuild the whole actor. Mesh shapes count themselves on their mesh for as long as they
 * live. volume and unitInertia give the volume and the inertia per unit mass of the shape's own
 * geometry.
 */
#include "platform/physx/nx_shape.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/physx/nx_actor.h"
#include "platform/physx/nx_mesh.h"
#include "platform/physx/nx_scene_impl.h"

namespace {

constexpr NxReal kPi = 3.14159265358979f;
// Bullet's rounding margin. Boxes and spheres keep their exact outer surface;
// convex hulls grow by it, so it is kept small.
constexpr btScalar kConvexMargin = 0.004f;

}  // namespace

NxShape::NxShape(NxActor* owner, const NxShapeDesc& desc, NxU32 id)
    : userData(desc.userData),
      actor(owner),
      type(desc.getType()),
      localPose(desc.localPose),
      group(desc.group),
      flags(desc.shapeFlags),
      material(desc.materialIndex),
      descMass(desc.mass),
      density(desc.density),
      name(desc.name),
      creationId(id) {}

NxShape::~NxShape() = default;

// Downcasts by the stored type tag; null for any other type.
NxSphereShape* NxShape::isSphere() { return type == NX_SHAPE_SPHERE ? static_cast<NxSphereShape*>(this) : nullptr; }
NxBoxShape* NxShape::isBox() { return type == NX_SHAPE_BOX ? static_cast<NxBoxShape*>(this) : nullptr; }
NxConvexShape* NxShape::isConvexMesh() {
    return type == NX_SHAPE_CONVEX ? static_cast<NxConvexShape*>(this) : nullptr;
}
NxTriangleMeshShape* NxShape::isTriangleMesh() {
    return type == NX_SHAPE_MESH ? static_cast<NxTriangleMeshShape*>(this) : nullptr;
}
NxWheelShape* NxShape::isWheel() {
    return type == NX_SHAPE_WHEEL ? static_cast<NxWheelShape*>(this) : nullptr;
}

bool NxShape::writable() const { return actor->getScene().checkWritable("changing a shape"); }

void NxShape::changed() { actor->rebuild(); }

void NxShape::setLocalPose(const NxMat34& pose) {
    if (!writable()) return;
    if (!pose.isFinite()) {
        nxReportError(actor->getScene().output(), NXE_INVALID_PARAMETER, __FILE__, __LINE__,
                      "setLocalPose: the pose is not finite");
        return;
    }
    localPose = pose;
    actor->moveShape(this);
}

// Goes through setLocalPose so it gets the same writability and finiteness checks.
void NxShape::setLocalPosition(const NxVec3& position) {
    NxMat34 p = localPose;
    p.t = position;
    setLocalPose(p);
}

void NxShape::setLocalOrientation(const NxMat33& orientation) {
    NxMat34 p = localPose;
    p.M = orientation;
    setLocalPose(p);
}

NxMat34 NxShape::getGlobalPose() const { return actor->getGlobalPose() * localPose; }

// The global pose becomes a local one through the actor's inverse pose: with the actor at (1,0,0)
// and no rotation, a global position of (3,0,0) stores (2,0,0).
void NxShape::setGlobalPose(const NxMat34& pose) {
    setLocalPose(actor->getGlobalPose().getInverseRT() * pose);
}

void NxShape::setGlobalPosition(const NxVec3& position) {
    NxMat34 p = getGlobalPose();
    p.t = position;
    setGlobalPose(p);
}

void NxShape::setGlobalOrientation(const NxMat33& orientation) {
    NxMat34 p = getGlobalPose();
    p.M = orientation;
    setGlobalPose(p);
}

void NxShape::setGroup(NxCollisionGroup g) {
    if (!writable()) return;
    // Valid groups run from 0 to NX_NUM_SHAPE_GROUPS - 1.
    if (g >= NX_NUM_SHAPE_GROUPS) {
        nxReportError(actor->getScene().output(), NXE_INVALID_PARAMETER, __FILE__, __LINE__,
                      "setGroup: shape group %u is above 31", unsigned(g));
        return;
    }
    group = g;
    changed();
}

void NxShape::setFlag(NxU32 flag, bool value) {
    if (!writable()) return;
    NxU32 before = flags;
    flags = value ? (flags | flag) : (flags & ~flag);
    // Flags read only by queries and the debug view need no rebuild.
    const NxU32 structural = NX_TRIGGER_ENABLE | NX_SF_DISABLE_RESPONSE | NX_SF_DISABLE_COLLISION;
    // XOR keeps only the flags that changed: setting NX_TRIGGER_ENABLE on a shape without it
    // rebuilds, while setting a flag already set rebuilds nothing.
    if ((before ^ flags) & structural) changed();
}

void NxShape::setMaterial(NxMaterialIndex index) {
    if (!writable()) return;
    material = index;  // read per contact: nothing to rebuild
    if (collisionShape) tagCollisionShape();
}

// The Bullet shape's user pointer leads back to this shape and its user index holds the material,
// so both can be read from a Bullet contact.
void NxShape::tagCollisionShape() {
    collisionShape->setUserPointer(this);
    collisionShape->setUserIndex(int(material));
}

// Sphere.

NxSphereShape::NxSphereShape(NxActor* owner, const NxSphereShapeDesc& desc, NxU32 id)
    : NxShape(owner, desc, id), radius(desc.radius) {
    buildCollisionShape();
}

void NxSphereShape::buildCollisionShape() {
    collisionShape = std::make_unique<btSphereShape>(radius);
    tagCollisionShape();
}

void NxSphereShape::setRadius(NxReal r) {
    if (!writable()) return;
    if (!std::isfinite(r) || r <= 0) {
        nxReportError(actor->getScene().output(), NXE_INVALID_PARAMETER, __FILE__, __LINE__,
                      "setRadius: the radius must be positive and finite");
        return;
    }
    radius = r;
    // The world refers to the old Bullet shape until the rebuild lets go of it.
    std::unique_ptr<btCollisionShape> old = std::move(collisionShape);
    buildCollisionShape();
    changed();
}

// A radius of 1 gives about 4.19.
NxReal NxSphereShape::volume() const { return 4.0f / 3.0f * kPi * radius * radius * radius; }
// 0.4 times the radius squared on each axis is a solid sphere's inertia per unit mass.
NxVec3 NxSphereShape::unitInertia() const { return NxVec3(0.4f * radius * radius); }

// Box.

NxBoxShape::NxBoxShape(NxActor* owner, const NxBoxShapeDesc& desc, NxU32 id)
    : NxShape(owner, desc, id), dimensions(desc.dimensions) {
    buildCollisionShape();
}

void NxBoxShape::buildCollisionShape() {
    auto box = std::make_unique<btBoxShape>(toBt(dimensions));
    // Bullet keeps the outer surface exact and rounds the corners by the
    // margin; a thin box needs a thinner margin.
    btScalar smallest = std::min({dimensions.x, dimensions.y, dimensions.z});
    // Half extents (1, 1, 0.05) give a margin of 0.25 × 0.05 = 0.0125; any box whose smallest half
    // extent is at least 0.16 gets 0.04.
    box->setMargin(std::min<btScalar>(0.04f, 0.25f * smallest));
    collisionShape = std::move(box);
    tagCollisionShape();
}

void NxBoxShape::setDimensions(const NxVec3& d) {
    if (!writable()) return;
    // Zero half extents are accepted; negative or non-finite ones are refused.
    if (!d.isFinite() || d.x < 0 || d.y < 0 || d.z < 0) {
        nxReportError(actor->getScene().output(), NXE_INVALID_PARAMETER, __FILE__, __LINE__,
                      "setDimensions: half extents must be finite and not negative");
        return;
    }
    dimensions = d;
    // As in setRadius, old holds the previous Bullet shape until changed() has rebuilt the actor.
    std::unique_ptr<btCollisionShape> old = std::move(collisionShape);
    buildCollisionShape();
    changed();
}

// Dimensions are half extents, hence the factor 8: (1, 2, 3) gives 48.
NxReal NxBoxShape::volume() const { return 8.0f * dimensions.x * dimensions.y * dimensions.z; }
NxVec3 NxBoxShape::unitInertia() const {
    NxReal x2 = dimensions.x * dimensions.x, y2 = dimensions.y * dimensions.y, z2 = dimensions.z * dimensions.z;
    // A solid box's inertia per unit mass from its half extents, e.g. (y squared + z squared) / 3
    // about x.
    return NxVec3((y2 + z2) / 3.0f, (x2 + z2) / 3.0f, (x2 + y2) / 3.0f);
}

// Convex mesh.

NxConvexShape::NxConvexShape(NxActor* owner, const NxConvexShapeDesc& desc, NxU32 id)
    : NxShape(owner, desc, id), mesh(desc.meshData) {
    // Counted here and released in the destructor, this keeps releaseConvexMesh from freeing the
    // mesh while the shape lives.
    ++mesh->referenceCount;
    buildCollisionShape();
}

NxConvexShape::~NxConvexShape() { --mesh->referenceCount; }

void NxConvexShape::buildCollisionShape() {
    const auto& points = mesh->geometry().points;
    auto hull = std::make_unique<btConvexHullShape>();
    // Points are added without updating the bounds each time; recalcLocalAabb then computes them
    // once.
    for (const NxVec3& p : points) hull->addPoint(toBt(p), false);
    hull->recalcLocalAabb();
    hull->setMargin(kConvexMargin);
    collisionShape = std::move(hull);
    tagCollisionShape();
}

NxReal NxConvexShape::volume() const { return mesh->volume(); }
NxVec3 NxConvexShape::localCentre() const { return mesh->centre(); }
NxVec3 NxConvexShape::unitInertia() const {
    // The inertia of the hull's bounding box about the hull's centre: close
    // enough for game bodies and always positive.
    NxVec3 lo = mesh->geometry().points[0], hi = lo;
    for (const NxVec3& p : mesh->geometry().points)
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    // h is the half size of the bounding box; the formula is the one in NxBoxShape::unitInertia.
    NxVec3 h = (hi - lo) * 0.5f;
    return NxVec3((h.y * h.y + h.z * h.z) / 3.0f, (h.x * h.x + h.z * h.z) / 3.0f,
                  (h.x * h.x + h.y * h.y) / 3.0f);
}

// Triangle mesh.

NxTriangleMeshShape::NxTriangleMeshShape(NxActor* owner, const NxTriangleMeshShapeDesc& desc, NxU32 id)
    : NxShape(owner, desc, id), mesh(desc.meshData) {
    ++mesh->referenceCount;
    buildCollisionShape();
}

NxTriangleMeshShape::~NxTriangleMeshShape() {
    // The Bullet shape refers to the mesh's index array and tree, so it is destroyed while the
    // reference count still holds the mesh.
    collisionShape.reset();
    --mesh->referenceCount;
}

void NxTriangleMeshShape::buildCollisionShape() {
    // Each shape has a Bullet shape of its own (its user pointer names the
    // shape) over the mesh's shared index array and tree.
    auto shape = std::make_unique<btBvhTriangleMeshShape>(
        mesh->meshInterface(), mesh->prototype()->usesQuantizedAabbCompression(), false);
    shape->setOptimizedBvh(mesh->prototype()->getOptimizedBvh());
    collisionShape = std::move(shape);
    tagCollisionShape();
}
