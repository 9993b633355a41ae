#pragma once
// Collision shapes cooked from an FBX mesh's shared control points (not the
// per-corner arrays the drawing uses), carried through the same transform as
// the visual mesh so that collision and drawing coincide.

#include "platform/fbx/fbxsdk.h"
#include "platform/physx/nx_physics.h"

// A convex hull computed by the cooking library from the mesh's control
// points, each taken as (x, y, z, 1) x transform and stored in single
// precision. New, owned by the caller; null when cooking fails.
NxConvexShapeDesc* createConvexShapeDesc(KFbxXMatrix transform, KFbxMesh* mesh);

// A triangle mesh over the same transformed control points and the mesh's own
// triangles (three control-point indices each, in its winding); the mesh must
// be triangulated. New, owned by the caller; null when cooking fails.
NxTriangleMeshShapeDesc* createTriangleMeshShapeDesc(KFbxMesh* mesh, KFbxXMatrix transform);
