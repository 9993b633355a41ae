#pragma once
// Turns one triangulated FBX mesh into the engine's triangle data: per-corner
// positions and normals in a given transform, texture coordinates when the
// mesh has a usable diffuse texture, and the edge table the shadow
// silhouettes are found from. Main thread, during import; loading a texture
// needs the game's OpenGL context.

#include "engine/mesh_data.h"
#include "platform/fbx/fbxsdk.h"

struct Texture;

// Fills data from mesh, whose polygons must all be triangles (the callers
// triangulate with fbxGeometryConverter first). transform takes the mesh's
// control points to where the mesh is drawn (row vectors, see transforms.h).
// Writes positions, normals, texCoords (null without a texture), edges and
// the vertex, draw and edge counts; the arrays are new[] allocations that the
// record's MeshGeometry takes over with it. texture receives the mesh's
// texture, owned by the texture cache, or null. Corner 3t + k of the arrays
// is corner k of triangle t, in the mesh's own order and winding; under a
// mirroring transform (negative determinant) corners 1 and 2 trade places,
// so that each triangle keeps the side the author wound as its front.
void buildMeshData(KFbxXMatrix transform, Texture*& texture, MeshData* data, KFbxMesh* mesh);

struct DiffuseLayout;

// The arrays of buildMeshData alone, for the texture the layout names as if
// it loaded (texture coordinates when the layout is usable). It touches
// nothing but the mesh (read, and its edge table built) and the record, so
// it may run on any thread; the level import converts its meshes ahead this
// way (prepared_meshes.h), and buildMeshData takes such arrays when there are.
void fillMeshArrays(const KFbxXMatrix& transform, const DiffuseLayout& layout, MeshData* data, KFbxMesh* mesh);
