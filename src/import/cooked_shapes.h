#pragma once
// Collision shapes cooked from an FBX mesh's shared control points (not the
// per-corner arrays the drawing uses), carried through the same transform as
// the visual mesh so that collision and drawing coincide.

#include "platform/fbx/fbxsdk.h"
#include "platform/physx/nx_physics.h"

class CookedMesh;

// A convex hull computed by the cooking library from the mesh's control
// points, each taken as (x, y, z, 1) x transform and stored in single
// precision. New, owned by the caller; null when cooking fails.
NxConvexShapeDesc* createConvexShapeDesc(KFbxXMatrix transform, KFbxMesh* mesh);

// A triangle mesh over the same transformed control points and the mesh's own
// triangles (three control-point indices each, in its winding); the mesh must
// be triangulated. New, owned by the caller; null when cooking fails.
NxTriangleMeshShapeDesc* createTriangleMeshShapeDesc(KFbxMesh* mesh, KFbxXMatrix transform);

// Both descriptions above take a mesh the level import has cooked ahead
// (prepared_meshes.h) when there is one. These are their cooking halves:
// the same mesh description cooked into a record, on any thread, touching
// nothing but the mesh (read only) and the record.
void cookConvexMesh(const KFbxXMatrix& transform, const KFbxMesh* mesh, CookedMesh& cooked);
void cookTriangleMesh(const KFbxMesh* mesh, const KFbxXMatrix& transform, CookedMesh& cooked);
