#pragma once
// Mesh records built the way the import builds them: per-corner arrays made
// with new[], and the edge table from the walk over the triangles' corners
// (first time an edge is met: its ends along that triangle's winding and the
// triangle as first; later: the triangle as second).

#include <vector>

#include "engine/mesh_data.h"

struct MeshArrays {
    std::vector<double> positions;   // 3 per corner
    std::vector<double> normals;     // 3 per corner
    std::vector<double> texCoords;   // 2 per corner, or empty
};

// A new record over copies of the arrays, with its edge table.
MeshData* newMeshData(const MeshArrays& arrays);

// Edge table of the triangles, edges found by equal corner positions.
std::vector<SilhouetteEdge> buildEdgeTable(const std::vector<double>& positions);

// An axis-aligned box, twelve triangles wound counter-clockwise seen from
// outside, flat normals, texture coordinates over each face.
MeshArrays boxMesh(double minX, double minY, double minZ, double maxX, double maxY, double maxZ);

// A grid of rows x columns quads (two triangles each) filling the square
// [-size, size]^2 in the plane z = 0, facing +z, with normals tilted across
// the grid so lighting varies, and texture coordinates running 0 to `repeat`.
MeshArrays gridMesh(int rows, int columns, double size, double repeat);
