// Mesh conversion without textures: positions and normals through the
// caller's transform, the geometric offset, normal mappings and the edge
// table the shadow silhouettes are built from.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "import/mesh_conversion.h"
#include "import/transforms.h"
#include "import_file.h"

using importtest::fixture;
using importtest::ImportFile;
using importtest::OwnedMeshData;

namespace {

struct Vec3 {
  double x, y, z;
};

Vec3 at(const double* array, int corner) { return {array[3 * corner], array[3 * corner + 1], array[3 * corner + 2]}; }
Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 unit(Vec3 a) {
  const double length = std::sqrt(dot(a, a));
  return {a.x / length, a.y / length, a.z / length};
}

#define EXPECT_VEC3_NEAR(v, ex, ey, ez, tolerance) \
  do {                                             \
    const Vec3 v_ = (v);                           \
    EXPECT_NEAR(v_.x, (ex), (tolerance));          \
    EXPECT_NEAR(v_.y, (ey), (tolerance));          \
    EXPECT_NEAR(v_.z, (ez), (tolerance));          \
  } while (0)

// Converts one mesh of the file with transform; no texture may come of it.
void convert(const ImportFile& file, const char* name, const KFbxXMatrix& transform, OwnedMeshData& out) {
  KFbxMesh* mesh = file.triangulated(name);
  ASSERT_NE(mesh, nullptr);
  Texture* texture = reinterpret_cast<Texture*>(&out);  // must be overwritten
  buildMeshData(transform, texture, out.data, mesh);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(out->texCoords, nullptr);
  EXPECT_EQ(out->vertexCount, static_cast<uint32_t>(mesh->GetPolygonVertexCount()));
  EXPECT_EQ(out->drawCount, out->vertexCount);
}

TEST(GeometricTransform, ScalesThenRotatesXYZThenTranslates) {
  ImportFile file(fixture("transforms.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  KFbxXMatrix matrix;
  matrix.Set(0, 1, 42.0);  // whatever the matrix held before is replaced
  KFbxXMatrix& result = geometricTransform(file.node("Offset"), matrix);
  EXPECT_EQ(&result, &matrix);
  // (1, 1, 1) scaled by (2, 3, 4) is (2, 3, 4); 90 degrees about X makes it
  // (2, -4, 3), then 90 about Z (4, 2, 3); moved by (1, 2, 3): (5, 4, 6). The
  // node's own translation and scaling play no part.
  const KFbxVector4 p = matrix.MultT(KFbxVector4(1, 1, 1, 1));
  EXPECT_NEAR(p[0], 5.0, 1e-12);
  EXPECT_NEAR(p[1], 4.0, 1e-12);
  EXPECT_NEAR(p[2], 6.0, 1e-12);
  // The X-then-Z order shows on (0, 0, 1): X takes it to (0, -1, 0), Z to (1, 0, 0).
  const KFbxVector4 origin = matrix.MultT(KFbxVector4(0, 0, 0, 1));
  const KFbxVector4 q = matrix.MultT(KFbxVector4(0, 0, 1, 1));
  EXPECT_NEAR(q[0] - origin[0], 4.0, 1e-12);
  EXPECT_NEAR(q[1] - origin[1], 0.0, 1e-12);
  EXPECT_NEAR(q[2] - origin[2], 0.0, 1e-12);
}

TEST(GeometricTransform, NodeWithoutOffsetGivesIdentity) {
  ImportFile file(fixture("transforms.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  KFbxXMatrix matrix;
  matrix.Set(3, 0, 9.0);
  geometricTransform(file.node("Plain"), matrix);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(matrix.Get(r, c), r == c ? 1.0 : 0.0) << r << "," << c;
}

TEST(MeshConversion, GeometricOffsetAppliesBeforeTheGlobalTransform) {
  ImportFile file(fixture("transforms.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  KFbxNode* node = file.node("Placed");
  KFbxXMatrix offset;
  geometricTransform(node, offset);
  OwnedMeshData out;
  convert(file, "Placed", offset * node->GetGlobalFromDefaultTake(), out);
  // Lifted by 1, then scaled by 2 and moved by 10 along X.
  EXPECT_VEC3_NEAR(at(out->positions, 0), 10, 0, 2, 1e-12);
  EXPECT_VEC3_NEAR(at(out->positions, 1), 12, 0, 2, 1e-12);
  EXPECT_VEC3_NEAR(at(out->positions, 2), 10, 2, 2, 1e-12);
}

TEST(MeshConversion, PositionsPassThroughSinglePrecision) {
  ImportFile file(fixture("transforms.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  OwnedMeshData out;
  convert(file, "Tilted", KFbxXMatrix::Translation(KFbxVector4(0.1, 0.2, 0.3)), out);
  EXPECT_EQ(out->positions[0], static_cast<double>(0.1f));
  EXPECT_EQ(out->positions[1], static_cast<double>(0.2f));
  EXPECT_EQ(out->positions[2], static_cast<double>(0.3f));
  EXPECT_NE(out->positions[0], 0.1);
  // Corner order is the mesh's: (0, 0, 1) is its second corner.
  EXPECT_EQ(out->positions[5], static_cast<double>(static_cast<float>(1.3)));
}

TEST(MeshConversion, NormalsFollowTheInverseTransposeForExampleTransforms) {
  ImportFile file(fixture("transforms.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  const double r5 = 1.0 / std::sqrt(5.0), r2 = 1.0 / std::sqrt(2.0);
  struct Case {
    const char* what;
    KFbxVector4 scaling;
    Vec3 normal;
  } cases[] = {
      {"x doubled", KFbxVector4(2, 1, 1), {r5, 2 * r5, 0}},
      {"uniform 3", KFbxVector4(3, 3, 3), {r2, r2, 0}},
      {"x mirrored", KFbxVector4(-1, 1, 1), {-r2, r2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnedMeshData out;
    convert(file, "Tilted", KFbxXMatrix::Scaling(c.scaling), out);
    for (int corner = 0; corner < 3; ++corner)
      EXPECT_VEC3_NEAR(at(out->normals, corner), c.normal.x, c.normal.y, c.normal.z, 1e-6);
  }
}

TEST(MeshConversion, NormalsStayPerpendicularToTheTransformedSurface) {
  ImportFile file(fixture("transforms.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  const KFbxXMatrix transforms[] = {
      KFbxXMatrix(KFbxVector4(5, -3, 2), KFbxVector4(30, 45, 60), KFbxVector4(1, 2, 3)),
      KFbxXMatrix(KFbxVector4(0, 0, 0), KFbxVector4(90, 0, 0), KFbxVector4(0.5, 4, 1)),
      KFbxXMatrix(KFbxVector4(1, 1, 1), KFbxVector4(10, 20, 30), KFbxVector4(-1, 1, 1)),
      KFbxXMatrix(KFbxVector4(0, 7, 0), KFbxVector4(-70, 5, 120), KFbxVector4(-2, -1, 3)),
  };
  for (const KFbxXMatrix& m : transforms) {
    OwnedMeshData out;
    convert(file, "Tilted", m, out);
    const Vec3 p0 = at(out->positions, 0), e1 = minus(at(out->positions, 1), p0), e2 = minus(at(out->positions, 2), p0);
    // The file's normal agrees with the triangle's winding, and still does
    // after a mirroring transform: the conversion winds the triangle the
    // other way round.
    const Vec3 expected = unit(cross(e1, e2));
    for (int corner = 0; corner < 3; ++corner) {
      const Vec3 n = at(out->normals, corner);
      EXPECT_NEAR(dot(n, n), 1.0, 1e-6);
      EXPECT_VEC3_NEAR(n, expected.x, expected.y, expected.z, 1e-5);
    }
  }
}

TEST(MeshConversion, FlatteningTransformGivesFiniteNormals) {
  ImportFile file(fixture("transforms.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  OwnedMeshData out;
  convert(file, "Tilted", KFbxXMatrix::Scaling(KFbxVector4(0, 1, 1)), out);
  for (int corner = 0; corner < 3; ++corner) EXPECT_VEC3_NEAR(at(out->normals, corner), 0, 1, 0, 1e-6);
}

TEST(MeshConversion, NormalsByControlPointByIndexMissingAndTooFew) {
  ImportFile file(fixture("normals.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  struct Case {
    const char* mesh;
    Vec3 normals[3];
  } cases[] = {
      // Corners are control points 2, 0, 1.
      {"ByPoint", {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
      {"Indexed", {{0, 0, -1}, {0, 0, 1}, {0, 0, -1}}},
      {"Bare", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      // Two normals for three corners, each brought back to unit length.
      {"Short", {{0, 0, 1}, {0, 1, 0}, {0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    OwnedMeshData out;
    convert(file, c.mesh, KFbxXMatrix(), out);
    for (int corner = 0; corner < 3; ++corner)
      EXPECT_VEC3_NEAR(at(out->normals, corner), c.normals[corner].x, c.normals[corner].y, c.normals[corner].z, 0.0);
  }
}

// Edge tables.

bool sameEdge(const SilhouetteEdge& e, int end0, int end1, int triangle0, int triangle1) {
  return e.end0 == end0 && e.end1 == end1 && e.triangle0 == triangle0 && e.triangle1 == triangle1;
}

TEST(MeshConversion, ClosedCubeSharesEveryEdgeBetweenTwoTriangles) {
  ImportFile file(fixture("edges.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  KFbxMesh* mesh = file.triangulated("Cube");
  ASSERT_NE(mesh, nullptr);
  OwnedMeshData out;
  Texture* texture = nullptr;
  buildMeshData(KFbxXMatrix(), texture, out.data, mesh);
  ASSERT_EQ(out->vertexCount, 36u);
  ASSERT_EQ(out->edgeCount, 18u);  // twelve sides and a diagonal per face

  const int* corners = mesh->GetPolygonVertices();
  std::set<std::pair<int, int>> seen;
  for (uint32_t i = 0; i < out->edgeCount; ++i) {
    const SilhouetteEdge& e = out->edges[i];
    SCOPED_TRACE(i);
    ASSERT_GE(e.triangle0, 0);
    ASSERT_GE(e.triangle1, 0);
    EXPECT_NE(e.triangle0, e.triangle1);
    // The ends are consecutive corners of the first triangle, in its winding.
    EXPECT_EQ(e.end0 / 3, e.triangle0);
    EXPECT_EQ(e.end1, 3 * e.triangle0 + (e.end0 % 3 + 1) % 3);
    // The second triangle holds the same two points, in the other direction
    // (both faces wound outwards).
    const int a = corners[e.end0], b = corners[e.end1];
    bool reversed = false;
    for (int k = 0; k < 3; ++k)
      reversed |= corners[3 * e.triangle1 + k] == b && corners[3 * e.triangle1 + (k + 1) % 3] == a;
    EXPECT_TRUE(reversed);
    EXPECT_TRUE(seen.insert({std::min(a, b), std::max(a, b)}).second) << "edge listed twice";
  }
}

TEST(MeshConversion, OpenEdgesKeepNoSecondTriangle) {
  ImportFile file(fixture("edges.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  struct Case {
    const char* mesh;
    std::vector<SilhouetteEdge> edges;
  } cases[] = {
      {"Single", {{0, 1, 0, -1}, {1, 2, 0, -1}, {2, 0, 0, -1}}},
      // Triangles (0 1 2) and (2 1 3) share 1-2, met first as corners 1 to 2.
      {"Pair", {{0, 1, 0, -1}, {1, 2, 0, 1}, {2, 0, 0, -1}, {4, 5, 1, -1}, {5, 3, 1, -1}}},
      // Three triangles on edge 0-1: the last one met is the second triangle.
      {"Fin", {{0, 1, 0, 2}, {1, 2, 0, -1}, {2, 0, 0, -1}, {4, 5, 1, -1}, {5, 3, 1, -1}, {7, 8, 2, -1}, {8, 6, 2, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    KFbxMesh* mesh = file.triangulated(c.mesh);
    ASSERT_NE(mesh, nullptr);
    OwnedMeshData out;
    Texture* texture = nullptr;
    buildMeshData(KFbxXMatrix(), texture, out.data, mesh);
    ASSERT_EQ(out->edgeCount, c.edges.size());
    for (size_t i = 0; i < c.edges.size(); ++i) {
      const SilhouetteEdge& want = c.edges[i];
      const SilhouetteEdge& got = out->edges[i];
      EXPECT_TRUE(sameEdge(got, want.end0, want.end1, want.triangle0, want.triangle1))
          << "edge " << i << ": " << got.end0 << " " << got.end1 << " " << got.triangle0 << " " << got.triangle1;
    }
  }
}

}  // namespace
