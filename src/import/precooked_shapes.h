#pragma once
// Cooking a level's meshes side by side.
//
// Cooking convex hulls and triangle meshes is most of the work of importing a
// level, and each mesh's cooking depends on nothing but that mesh. So before
// the level walk, the mesh nodes it will meet are triangulated, given their
// edge tables and, when the walk will cook them, cooked, one job per node on
// worker threads. The walk then finds each cooked mesh where it would have
// cooked it on the spot (createConvexShapeDesc, createTriangleMeshShapeDesc),
// and the cooking's console lines appear at that point, as if the mesh had
// been cooked then. A job touches only its own node's mesh and its own
// result; the SDK meshes, the scene, OpenGL and the console stay with the
// main thread, and precookShapes returns only once every job is done.

#include <memory>
#include <vector>

#include "platform/fbx/fbxsdk.h"

class CookedMesh;

struct PrecookRequest {
    KFbxNode* node;          // its mesh is triangulated in place
    KFbxXMatrix transform;   // the transform the walk will cook the mesh in
    char shape;              // 'C' a convex hull, 'M' a triangle mesh, any other: cook nothing
};

// Runs the requests (each node's mesh at most once) and keeps their results
// until they are taken or dropped. Main thread.
void precookShapes(const std::vector<PrecookRequest>& requests);

// The mesh cooked for exactly this mesh, transform and shape, handed over;
// null when there is none (the caller cooks it itself). Main thread.
std::unique_ptr<CookedMesh> takePrecooked(const KFbxMesh* mesh, const KFbxXMatrix& transform, char shape);

// Forgets every result not taken. Main thread.
void dropPrecooked();
