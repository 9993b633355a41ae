#pragma once
// The extent of a converted mesh, from which an actor's culling sphere and
// its box shape are made.

#include "engine/mesh_data.h"
#include "platform/physx/nx_physics.h"

struct MeshBounds {
    float min[3] = {0, 0, 0};     // per axis, each coordinate in single precision
    float max[3] = {0, 0, 0};
    float centre[3] = {0, 0, 0};  // (min + max) x 0.5
    float half[3] = {0, 0, 0};    // max - centre
    double radius = 0;            // farthest corner from the mesh's origin, not from the centre
};

// Over the data's drawCount corners. A mesh without corners has no extent:
// everything stays zero.
MeshBounds meshBounds(const MeshData& data);

// A box over the bounds: half extents `half`, centred on `centre`, turned a
// half turn about X (which maps the box onto itself). New, owned by the
// caller; shape group 0, every other value at the description's defaults.
NxBoxShapeDesc* createBoundsBoxDesc(const MeshBounds& bounds);
