#pragma once
// Preparing a level's meshes side by side.
//
// Converting meshes into drawing arrays and cooking convex hulls and triangle
// meshes is most of the work of importing a level, and each mesh's share
// depends on nothing but that mesh. So before the level walk, the mesh nodes
// it will meet are prepared on worker threads, one job per node: the mesh
// triangulated and given its edge table, its drawing arrays filled
// (fillMeshArrays) and, when the walk will cook it, its collision shape
// cooked. The walk then finds each result where it would have made it on the
// spot (buildMeshData, createConvexShapeDesc, createTriangleMeshShapeDesc),
// and the console lines come at that point, as if the work had been done
// then: the texture is looked up and loaded there, a cooking's reports
// passed on there. A job touches only its own node's mesh and its own
// results; textures, the SDK meshes, the scene, OpenGL and the console stay
// with the main thread, and prepareMeshes returns once every job is done.
// Main thread for every call.

#include <memory>
#include <vector>

#include "engine/mesh_data.h"
#include "import/texture_lookup.h"
#include "platform/fbx/fbxsdk.h"

class CookedMesh;

struct PrepareRequest {
    KFbxNode* node;          // its mesh is triangulated in place
    KFbxXMatrix transform;   // the transform the walk will convert and cook the mesh in
    char shape;              // 'C' cook a convex hull, 'M' a triangle mesh, any other: nothing
};

// A mesh's drawing arrays made ahead, with the texture layout they were made
// for. Arrays not handed over are freed with the record.
struct PreparedArrays {
    DiffuseLayout layout;
    MeshData data{};   // the arrays and counts fillMeshArrays writes
    PreparedArrays() = default;
    PreparedArrays(const PreparedArrays&) = delete;
    PreparedArrays& operator=(const PreparedArrays&) = delete;
    ~PreparedArrays();
    // Moves the arrays and counts into the caller's record.
    void handOver(MeshData& into);
};

// Runs the requests (each node's mesh at most once) and keeps their results
// until they are taken or dropped.
void prepareMeshes(const std::vector<PrepareRequest>& requests);

// The result made for exactly this mesh and transform (and shape), handed
// over; null when there is none (the caller does the work itself).
std::unique_ptr<PreparedArrays> takePreparedArrays(const KFbxMesh* mesh, const KFbxXMatrix& transform);
std::unique_ptr<CookedMesh> takeCookedShape(const KFbxMesh* mesh, const KFbxXMatrix& transform, char shape);

// Forgets every result not taken.
void dropPreparedMeshes();
