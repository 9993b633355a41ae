#pragma once
// The triangle data of one drawable mesh, as the level and model import fills
// it: flat arrays of doubles, three corners per triangle, plus the edge table
// the shadow silhouettes are found from. The arrays are allocated with new[]
// and the record with new; from the moment a record is handed to a
// MeshGeometry, the handles that share it own it jointly and the last one
// frees it (mesh_geometry.h).

#include <GL/glew.h>

#include <cstdint>

// One edge of the mesh with the triangles on either side of it. It runs from
// end0 to end1 along the winding of triangle0. The per-light silhouette lists
// reuse the record and only set the two ends.
struct SilhouetteEdge {
    int32_t end0;        // corner index of the first end
    int32_t end1;        // corner index of the second end
    int32_t triangle0;   // first triangle having this edge, -1 for none
    int32_t triangle1;   // second triangle having this edge, -1 for none (an open border)
};

struct MeshData {
    double* positions;          // 3 per corner; corner 3t + k is corner k of triangle t
    double* normals;            // 3 per corner
    double* texCoords;          // 2 per corner, or null for a mesh without texture
    SilhouetteEdge* edges;      // edgeCount records
    uint32_t vertexCount;       // corners held in the arrays; sizes the vertex buffer
    uint32_t drawCount;         // corners drawn and walked by the shadow code
    uint32_t refCount;          // MeshGeometry handles sharing this record
    uint32_t edgeCount;
    GLuint vbo;                 // positions, normals, then texture coordinates
    int32_t normalsOffset;      // byte offset of the normals in the buffer: 24 per corner
    GLuint displayList;
    uint8_t compiledRenderMode; // 255 until the list is first compiled, then the mode it was compiled in
};

// Frees the record's four arrays and clears their pointers; the record
// itself, and whatever OpenGL holds of it, are the caller's.
inline void deleteMeshArrays(MeshData& data) {
    delete[] data.positions;
    delete[] data.normals;
    delete[] data.texCoords;
    delete[] data.edges;
    data.positions = nullptr;
    data.normals = nullptr;
    data.texCoords = nullptr;
    data.edges = nullptr;
}
