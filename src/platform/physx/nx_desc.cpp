/*
 * Checks description records before anything is made from them. Each isValid tests its fields for
 * finiteness and range. The shape subclasses add their own tests on top of NxShapeDesc::isValid.
 * NxActorDesc::validityProblem walks the shapes and the body and returns the first problem it
 * finds as a message, or null when none is found. The mesh descriptions check their point and
 * index arrays and the strides over them.
 */
#include "platform/physx/nx_desc.h"

#include <cmath>

namespace {

bool finite(NxReal v) { return std::isfinite(v); }

// A rotation times its transpose is the identity, so each entry of M·Mᵀ may stray from the
// identity by at most 1e-3. For example, a rotation scaled by 1.01 gives diagonal entries of
// 1.0201, which are off by 0.02 and so refused.
bool poseIsRigid(const NxMat34& pose) {
    if (!pose.isFinite()) return false;
    // Accept rounding of single-precision rotations, refuse scaled or sheared ones.
    NxMat33 p = pose.M * pose.M.getTransposed();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(p.M[r][c] - (r == c ? 1.0f : 0.0f)) > 1e-3f) return false;
    // A mirror also passes the M·Mᵀ test, so only the positive determinant refuses reflections.
    return pose.M.determinant() > 0;
}

// This range test relies on the combine modes being the contiguous values 0 to 3.
bool combineModeValid(NxCombineMode m) { return m >= NX_CM_AVERAGE && m <= NX_CM_MAX; }

// Shapes whose volume bears mass on a body. A flat box has none.
bool bearsMass(const NxShapeDesc& s) {
    // The trigger test comes first, so a trigger sphere or trigger box never counts as bearing
    // mass. Every type not named below, such as a mesh or a wheel, returns false.
    if (s.shapeFlags & NX_TRIGGER_ENABLE) return false;
    if (s.getType() == NX_SHAPE_BOX) {
        const NxVec3& d = static_cast<const NxBoxShapeDesc&>(s).dimensions;
        return d.x > 0 && d.y > 0 && d.z > 0;
    }
    return s.getType() == NX_SHAPE_SPHERE || s.getType() == NX_SHAPE_CONVEX;
}

}  // namespace

bool NxMaterialDesc::isValid() const {
    return finite(dynamicFriction) && dynamicFriction >= 0 && finite(staticFriction) &&
           staticFriction >= 0 && finite(restitution) && restitution >= 0 && restitution <= 1 &&
           finite(dynamicFrictionV) && dynamicFrictionV >= 0 && finite(staticFrictionV) &&
           staticFrictionV >= 0 && dirOfAnisotropy.isFinite() &&
           combineModeValid(frictionCombineMode) && combineModeValid(restitutionCombineMode);
}

bool NxShapeDesc::isValid() const {
    return poseIsRigid(localPose) && group < NX_NUM_SHAPE_GROUPS && finite(mass) &&
           finite(density) && density >= 0;
}

bool NxSphereShapeDesc::isValid() const {
    return NxShapeDesc::isValid() && finite(radius) && radius > 0;
}

// A box may be flat (zero along an axis): a single-plane floor or zone.
bool NxBoxShapeDesc::isValid() const {
    return NxShapeDesc::isValid() && dimensions.isFinite() && dimensions.x >= 0 &&
           dimensions.y >= 0 && dimensions.z >= 0;
}

bool NxConvexShapeDesc::isValid() const {
    return NxShapeDesc::isValid() && meshData != nullptr;
}

bool NxTriangleMeshShapeDesc::isValid() const {
    return NxShapeDesc::isValid() && meshData != nullptr;
}

bool NxBodyDesc::isValid() const {
    return massLocalPose.isFinite() && massSpaceInertia.isFinite() && massSpaceInertia.x >= 0 &&
           massSpaceInertia.y >= 0 && massSpaceInertia.z >= 0 && finite(mass) && mass >= 0 &&
           linearVelocity.isFinite() && angularVelocity.isFinite() && finite(wakeUpCounter) &&
           wakeUpCounter >= 0 && finite(linearDamping) && linearDamping >= 0 &&
           finite(angularDamping) && angularDamping >= 0 && finite(maxAngularVelocity) &&
           finite(sleepLinearVelocity) && finite(sleepAngularVelocity);
}

const char* NxActorDesc::validityProblem() const {
    if (!poseIsRigid(globalPose)) return "the global pose is not a finite rigid pose";
    if (!finite(density) || density < 0) return "the density is negative or not finite";
    if (shapes.empty()) return "the actor has no shape";
    bool massBearing = false;
    for (const NxShapeDesc* s : shapes) {
        // The null and validity tests run before the type tests, so a broken shape is reported as
        // invalid rather than as misplaced.
        if (s == nullptr) return "a shape description is null";
        if (!s->isValid()) return "a shape description is invalid";
        if (body != nullptr && s->getType() == NX_SHAPE_MESH)
            return "a triangle mesh shape needs a static actor";
        if (body == nullptr && s->getType() == NX_SHAPE_WHEEL) return "a wheel shape needs a dynamic actor";
        if (bearsMass(*s)) massBearing = true;
    }
    if (body != nullptr) {
        if (!body->isValid()) return "the body description is invalid";
        // With no positive body mass, the mass must come from density. Example: mass 0, density 2
        // and only a trigger sphere yields the "shape with volume" message.
        if (body->mass <= 0) {
            if (density <= 0) return "a dynamic actor needs a positive mass or density";
            if (!massBearing) return "a dynamic actor given by density needs a shape with volume";
        }
    }
    return nullptr;
}

bool NxSceneDesc::isValid() const {
    // Both time step methods are compared explicitly because an enum variable can hold any
    // integer.
    return gravity.isFinite() && finite(maxTimestep) && maxTimestep > 0 && maxIter > 0 &&
           (timeStepMethod == NX_TIMESTEP_FIXED || timeStepMethod == NX_TIMESTEP_VARIABLE);
}

namespace {

bool meshArraysValid(NxU32 numVertices, const void* points, NxU32 pointStride) {
    // A stride of at least 12 bytes holds three floats per point. A wider stride skips any extra
    // data after them.
    return numVertices > 0 && points != nullptr && pointStride >= 3 * sizeof(NxF32);
}

}  // namespace

bool NxConvexMeshDesc::isValid() const {
    if (!meshArraysValid(numVertices, points, pointStrideBytes)) return false;
    if (numVertices < 4) return false;  // a hull with volume needs four points
    // With NX_CF_COMPUTE_CONVEX the hull is built from the points alone, so the triangle arrays go
    // unchecked.
    if (flags & NX_CF_COMPUTE_CONVEX) return true;
    NxU32 indexSize = (flags & NX_CF_16_BIT_INDICES) ? 2 : 4;
    // Four triangles is the fewest a closed hull has. The minimum stride is 6 bytes with 16-bit
    // indices and 12 bytes with 32-bit ones.
    return numTriangles >= 4 && triangles != nullptr && triangleStrideBytes >= 3 * indexSize;
}

bool NxTriangleMeshDesc::isValid() const {
    if (!meshArraysValid(numVertices, points, pointStrideBytes)) return false;
    // Height fields and per-triangle materials are refused outright rather than ignored.
    if (heightFieldVerticalAxis != NX_NOT_HEIGHTFIELD) return false;
    if (materialIndexStride != 0 || materialIndices != nullptr) return false;
    NxU32 indexSize = (flags & NX_MF_16_BIT_INDICES) ? 2 : 4;
    return numTriangles > 0 && triangles != nullptr && triangleStrideBytes >= 3 * indexSize;
}
