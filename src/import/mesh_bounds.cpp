/*
 * Finds a mesh's per-axis box and its farthest corner from the origin, then makes a PhysX box
 * shape description from the centre and half extents that meshBounds derives.
 */
#include "import/mesh_bounds.h"

#include <cmath>

#include "physics/physics_groups.h"

MeshBounds meshBounds(const MeshData& data) {
    MeshBounds b;
    if (data.drawCount == 0) return b;
    double radiusSquared = 0;
    for (uint32_t c = 0; c < data.drawCount; ++c) {
        const double* p = data.positions + 3 * c;
        for (int axis = 0; axis < 3; ++axis) {
            float v = static_cast<float>(p[axis]);
            // Corner 0 seeds min and max, so the zero defaults never enter: corners at x = 2 and 5
            // give min 2, not 0.
            if (c == 0 || v < b.min[axis]) b.min[axis] = v;
            if (c == 0 || v > b.max[axis]) b.max[axis] = v;
        }
        // The squared length is kept in double and rooted once, after the loop.
        radiusSquared = std::fmax(radiusSquared, p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    }
    for (int axis = 0; axis < 3; ++axis) {
        b.centre[axis] = (b.min[axis] + b.max[axis]) * 0.5f;
        b.half[axis] = b.max[axis] - b.centre[axis];
    }
    b.radius = std::sqrt(radiusSquared);
    return b;
}

// The half turn is built from the single-precision half angle, as the
// engine's own angle-axis rotation builds it.
NxBoxShapeDesc* createBoundsBoxDesc(const MeshBounds& bounds) {
    auto* box = new NxBoxShapeDesc();
    box->dimensions = NxVec3(bounds.half[0], bounds.half[1], bounds.half[2]);
    const float halfAngle = 3.14159265358979f * 0.5f;
    const NxQuat halfTurn(std::sin(halfAngle), 0.0f, 0.0f, std::cos(halfAngle));
    box->localPose = NxMat34(NxMat33(halfTurn), NxVec3(bounds.centre[0], bounds.centre[1], bounds.centre[2]));
    box->group = kCollisionShapeGroup;
    return box;
}
