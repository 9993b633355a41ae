/*
 * Builds test meshes as flat per-corner arrays and turns them into MeshData records. boxMesh and
 * gridMesh append six corners per quad, and newMeshData copies each array into new[] storage and
 * derives the edge table from the positions alone. Every triangle owns its own three corners, so
 * vertexCount counts corners rather than distinct points, and shared edges are matched by equal
 * coordinates, not by shared indices.
 */
#include "mesh_fixtures.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace {

template <typename T>
T* copyArray(const std::vector<T>& values) {
    // An empty vector gives null instead of a zero-length new[], so a mesh with empty texCoords
    // gets a null texCoords pointer.
    if (values.empty()) return nullptr;
    T* copy = new T[values.size()];
    std::memcpy(copy, values.data(), values.size() * sizeof(T));
    return copy;
}

using Point = std::array<double, 3>;

// The index counts corners, not doubles: corner 2 reads positions[6], [7] and [8].
Point corner(const std::vector<double>& positions, size_t index) {
    return {positions[3 * index], positions[3 * index + 1], positions[3 * index + 2]};
}

void addCorner(MeshArrays& mesh, Point position, Point normal, double s, double t) {
    mesh.positions.insert(mesh.positions.end(), position.begin(), position.end());
    mesh.normals.insert(mesh.normals.end(), normal.begin(), normal.end());
    mesh.texCoords.push_back(s);
    mesh.texCoords.push_back(t);
}

// Quad a, b, c, d counter-clockwise: triangles (a, b, c) and (a, c, d).
void addQuad(MeshArrays& mesh, Point a, Point b, Point c, Point d, Point normal) {
    addCorner(mesh, a, normal, 0, 0);
    addCorner(mesh, b, normal, 1, 0);
    addCorner(mesh, c, normal, 1, 1);
    addCorner(mesh, a, normal, 0, 0);
    addCorner(mesh, c, normal, 1, 1);
    addCorner(mesh, d, normal, 0, 1);
}

}  // namespace

MeshData* newMeshData(const MeshArrays& arrays) {
    auto* record = new MeshData{};
    record->positions = copyArray(arrays.positions);
    record->normals = copyArray(arrays.normals);
    record->texCoords = copyArray(arrays.texCoords);
    const std::vector<SilhouetteEdge> edges = buildEdgeTable(arrays.positions);
    record->edges = copyArray(edges);
    record->edgeCount = static_cast<uint32_t>(edges.size());
    // Three doubles per corner: a box's twelve triangles give 36 corners, and drawCount draws
    // every one of them.
    record->vertexCount = static_cast<uint32_t>(arrays.positions.size() / 3);
    record->drawCount = record->vertexCount;
    return record;
}

std::vector<SilhouetteEdge> buildEdgeTable(const std::vector<double>& positions) {
    std::vector<SilhouetteEdge> edges;
    std::map<std::pair<Point, Point>, size_t> found;
    // A trailing remainder of fewer than nine doubles forms no triangle and is ignored.
    const size_t triangles = positions.size() / 9;
    for (size_t t = 0; t < triangles; ++t) {
        for (size_t k = 0; k < 3; ++k) {
            const size_t start = 3 * t + k;
            // The ends follow the triangle's winding, and k = 2 closes it from the third corner
            // back to the first; for triangle 1 that edge is corner 5 to corner 3.
            const size_t end = 3 * t + (k + 1) % 3;
            Point a = corner(positions, start), b = corner(positions, end);
            // The two positions are ordered, so an edge walked a to b by one triangle and b to a
            // by its neighbour finds the same entry.
            auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
            auto it = found.find(key);
            if (it == found.end()) {
                found.emplace(key, edges.size());
                // start and end are corner indices from the first triangle that met the edge;
                // triangle1 stays -1 until a second triangle shares it.
                edges.push_back({static_cast<int32_t>(start), static_cast<int32_t>(end),
                                 static_cast<int32_t>(t), -1});
            } else {
                // A third triangle on the same edge overwrites triangle1, so only the last one to
                // meet it is kept.
                edges[it->second].triangle1 = static_cast<int32_t>(t);
            }
        }
    }
    return edges;
}

MeshArrays boxMesh(double x0, double y0, double z0, double x1, double y1, double z1) {
    MeshArrays mesh;
    addQuad(mesh, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0});
    addQuad(mesh, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {-1, 0, 0});
    addQuad(mesh, {x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {0, 1, 0});
    addQuad(mesh, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0});
    addQuad(mesh, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1});
    addQuad(mesh, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}, {0, 0, -1});
    return mesh;
}

MeshArrays gridMesh(int rows, int columns, double size, double repeat) {
    MeshArrays mesh;
    auto at = [&](int row, int column, Point* position, Point* normal, double* s, double* t) {
        const double u = static_cast<double>(column) / columns;
        const double v = static_cast<double>(row) / rows;
        *position = {-size + 2 * size * u, -size + 2 * size * v, 0.0};
        // u and v run from 0 to 1. At the centre (0.5, 0.5) the normal is (0, 0, 1). At u = v = 0,
        // nx = ny = -0.4, the length is sqrt(1.32), about 1.149, and the normal is about (-0.348,
        // -0.348, 0.870).
        const double nx = 0.8 * (u - 0.5), ny = 0.8 * (v - 0.5);
        const double length = std::sqrt(nx * nx + ny * ny + 1.0);
        *normal = {nx / length, ny / length, 1.0 / length};
        *s = repeat * u;
        *t = repeat * v;
    };
    auto add = [&](int row, int column) {
        Point position, normal;
        double s, t;
        at(row, column, &position, &normal, &s, &t);
        mesh.positions.insert(mesh.positions.end(), position.begin(), position.end());
        mesh.normals.insert(mesh.normals.end(), normal.begin(), normal.end());
        mesh.texCoords.push_back(s);
        mesh.texCoords.push_back(t);
    };
    // With zero rows or columns no cell is added and `at` is never called, so the mesh stays
    // empty.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Column runs along x and row along y, so both triangles are counter-clockwise seen
            // from +z. Each cell adds six corners, so a 2 x 3 grid has 36.
            add(r, c); add(r, c + 1); add(r + 1, c + 1);
            add(r, c); add(r + 1, c + 1); add(r + 1, c);
        }
    }
    return mesh;
}
