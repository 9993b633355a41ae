#include "import/mesh_bounds.h"

#include <cmath>

MeshBounds meshBounds(const MeshData& data) {
    MeshBounds b;
    if (data.drawCount == 0) return b;
    double radiusSquared = 0;
    for (uint32_t c = 0; c < data.drawCount; ++c) {
        const double* p = data.positions + 3 * c;
        for (int axis = 0; axis < 3; ++axis) {
            float v = static_cast<float>(p[axis]);
            if (c == 0 || v < b.min[axis]) b.min[axis] = v;
            if (c == 0 || v > b.max[axis]) b.max[axis] = v;
        }
        radiusSquared = std::fmax(radiusSquared, p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    }
    for (int axis = 0; axis < 3; ++axis) {
        b.centre[axis] = (b.min[axis] + b.max[axis]) * 0.5f;
        b.half[axis] = b.max[axis] - b.centre[axis];
    }
    b.radius = std::sqrt(radiusSquared);
    return b;
}
