// Meshes from the hand-written ASCII fixtures: triangulation, layer data
// carried through it, mapping and reference modes, and the edge array.

#include <gtest/gtest.h>

#include "fbx_test_util.h"

namespace {

using fbxtest::LoadedFile;
using fbxtest::fixture;

// Signed area of a triangle projected onto the XY plane (positive: counter-clockwise).
double areaXY(KFbxMesh* m, int t) {
  const KFbxVector4 a = m->GetControlPointAt(m->GetPolygonVertex(t, 0));
  const KFbxVector4 b = m->GetControlPointAt(m->GetPolygonVertex(t, 1));
  const KFbxVector4 c = m->GetControlPointAt(m->GetPolygonVertex(t, 2));
  // This is half the 2D cross product of (b − a) and (c − a). For a = (0,0), b = (1,0), c = (0,1):
  // 0.5 × (1×1 − 0×0) = 0.5, positive because the order is counter-clockwise.
  return 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
}

// In polygons.fbx, control points 0-3 form the quad, 4-8 the pentagon, 9-14
// the L-shaped hexagon and 15-17 the triangle; the file's polygon-vertex
// numbers equal the control-point indices.
int sourcePolygon(int controlPoint) {
  // The control-point ranges give the source polygon, e.g. 7 → 1 and 15 → 3. Every corner of a
  // triangle comes from one polygon, so the first corner decides.
  return controlPoint < 4 ? 0 : controlPoint < 9 ? 1 : controlPoint < 15 ? 2 : 3;
}

TEST(FbxTriangulation, PolygonsBecomeTrianglesWithTheirWindingAndArea) {
  LoadedFile file(fixture("polygons.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  KFbxMesh* mesh = file.mesh("Shapes");
  ASSERT_EQ(mesh->GetPolygonCount(), 4);
  EXPECT_EQ(mesh->GetPolygonSize(1), 5);

  // The manager exists only to create the converter. The custom deleter calls Destroy when the
  // test leaves scope, including after a failed ASSERT.
  std::unique_ptr<KFbxSdkManager, void (*)(KFbxSdkManager*)> manager(KFbxSdkManager::CreateKFbxSdkManager(),
                                                                     [](KFbxSdkManager* m) { m->Destroy(); });
  ASSERT_TRUE(manager->CreateKFbxGeometryConverter("")->TriangulateInPlace(file.node("Shapes")));
  EXPECT_EQ(file.node("Shapes")->GetMesh(), mesh) << "triangulated in place";
  // Using n − 2 triangles per polygon, 4→2, 5→3, 6→4 and 3→1 give 10 triangles, with 3 × 10 = 30
  // corners.
  ASSERT_EQ(mesh->GetPolygonCount(), 2 + 3 + 4 + 1);
  ASSERT_EQ(mesh->GetPolygonVertexCount(), 30);

  double area[4] = {0, 0, 0, 0};
  for (int t = 0; t < mesh->GetPolygonCount(); ++t) {
    ASSERT_EQ(mesh->GetPolygonSize(t), 3);
    const double a = areaXY(mesh, t);
    // The source polygons are expected counter-clockwise in XY. A triangle with negative area has
    // had its corner order flipped.
    EXPECT_GT(a, 0.0) << "triangle " << t << " lost the polygon's winding";
    area[sourcePolygon(mesh->GetPolygonVertex(t, 0))] += a;
  }
  // The per-polygon sums must equal each source polygon's area. EXPECT_DOUBLE_EQ allows only a few
  // ulps, so overlapping or missing triangles fail.
  EXPECT_DOUBLE_EQ(area[0], 1.0);
  EXPECT_DOUBLE_EQ(area[1], 2.5);
  EXPECT_DOUBLE_EQ(area[2], 3.0);
  EXPECT_DOUBLE_EQ(area[3], 0.5);

  // Convex polygons are fans from their first corner.
  const int quadFan[2][3] = {{0, 1, 2}, {0, 2, 3}};
  // Triangles follow polygon order, so indices 0 and 1 are the quad's fan (0,1,2) and (0,2,3).
  for (int t = 0; t < 2; ++t)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh->GetPolygonVertex(t, k), quadFan[t][k]);
  // Triangles 2–4 belong to the pentagon, and each starts at its first corner, control point 4.
  for (int t = 2; t < 5; ++t) EXPECT_EQ(mesh->GetPolygonVertex(t, 0), 4);

  // The concave hexagon's triangles stay inside the L (a fan from its first
  // corner would cover the notch x > 7, y > 1).
  for (int t = 5; t < 9; ++t) {
    double cx = 0, cy = 0;
    for (int k = 0; k < 3; ++k) {
      cx += mesh->GetControlPointAt(mesh->GetPolygonVertex(t, k))[0] / 3;
      cy += mesh->GetControlPointAt(mesh->GetPolygonVertex(t, k))[1] / 3;
    }
    // A centroid in the region x > 7, y > 1 means the triangle reaches into the notch the L leaves
    // out.
    EXPECT_FALSE(cx > 7.0 && cy > 1.0) << "triangle " << t << " covers the notch";
  }
}

TEST(FbxTriangulation, LayerDataFollowsCornersAndPolygons) {
  LoadedFile file(fixture("polygons.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  KFbxMesh* mesh = file.mesh("Shapes");
  KFbxGeometryConverter::TriangulateMesh(*mesh);
  const KFbxLayerElementMaterial* materials = mesh->GetLayer(0)->GetMaterials();
  ASSERT_NE(materials, nullptr);
  // Materials are indexed per polygon, so after triangulation the index array must grow to one
  // entry per triangle.
  ASSERT_EQ(materials->GetIndexArray().GetCount(), mesh->GetPolygonCount());
  // Expected material per source polygon: quad 0, pentagon 1, hexagon 0, triangle 1.
  const int materialOfPolygon[4] = {0, 1, 0, 1};
  for (int t = 0; t < mesh->GetPolygonCount(); ++t) {
    const int source = sourcePolygon(mesh->GetPolygonVertex(t, 0));
    EXPECT_EQ(materials->GetIndexArray().GetAt(t), materialOfPolygon[source]) << "triangle " << t;
    for (int k = 0; k < 3; ++k) {
      const int cp = mesh->GetPolygonVertex(t, k);
      KFbxVector4 normal;
      ASSERT_TRUE(mesh->GetPolygonVertexNormal(t, k, normal));
      // In the fixture each corner's normal x equals its control point index. A match shows the
      // normal moved with its corner when corners were regrouped into triangles.
      EXPECT_EQ(normal[0], cp) << "the normal of corner " << k << " of triangle " << t;
      EXPECT_EQ(mesh->GetTextureUVIndex(t, k), cp);
    }
  }
  EXPECT_STREQ(materials->GetDirectArray().GetAt(1)->GetName(), "Blue");
}

KFbxVector4 sub(const KFbxVector4& a, const KFbxVector4& b) { return KFbxVector4(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }
// Standard 3D cross product; w is ignored.
KFbxVector4 crossOf(const KFbxVector4& a, const KFbxVector4& b) {
  return KFbxVector4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}
double dot(const KFbxVector4& a, const KFbxVector4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Is (x, y) inside the outline (even-odd rule)?
bool insideOutline(const std::vector<std::pair<double, double>>& outline, double x, double y) {
  bool inside = false;
  // j trails i, so the pairs (j, i) visit every edge, including the closing edge from the last
  // point to the first.
  for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const auto [xi, yi] = outline[i];
    const auto [xj, yj] = outline[j];
    // Only edges straddling the horizontal line through y count, which also keeps yj − yi nonzero.
    // A crossing to the right of x toggles the flag. For the unit square and (0.5, 0.5), only the
    // edge at x = 1 qualifies, giving one crossing, so the point is inside.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

TEST(FbxTriangulation, ConcaveOutlinesAreCoveredExactlyInAnyPlane) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> outline;  // counter-clockwise
  };
  std::vector<std::pair<double, double>> star;
  for (int i = 0; i < 12; ++i) {
    // The star has 12 points 30° apart, alternating radius 3 and 1, which makes it concave at
    // every other corner.
    const double r = (i % 2) ? 1.0 : 3.0, a = i * 2 * 3.14159265358979 / 12;
    star.emplace_back(r * std::cos(a), r * std::sin(a));
  }
  const Case cases[] = {
      {"star", star},
      {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
      {"C shape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {3, 2}, {3, 3}, {0, 3}}},
      {"notch after corner 0", {{2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}}},
  };
  // Each outline lies in the XY plane facing +Z, in the XZ plane facing -Y,
  // and in a tilted plane; reversed, it faces the other way.
  const KFbxXMatrix planes[] = {KFbxXMatrix(),
                                KFbxXMatrix(KFbxVector4(1, 2, 3), KFbxVector4(90, 0, 0), KFbxVector4(1, 1, 1)),
                                KFbxXMatrix(KFbxVector4(0, 0, 0), KFbxVector4(30, 40, 50), KFbxVector4(1, 1, 1))};
  // 4 outlines × 3 planes × 2 directions = 24 triangulations.
  for (const Case& c : cases)
    for (const KFbxXMatrix& plane : planes)
      for (bool reversed : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (reversed ? " reversed" : ""));
        const int n = static_cast<int>(c.outline.size());
        KFbxMesh mesh("test");
        for (int k = 0; k < n; ++k) {
          // When reversed, control point k is outline point n − 1 − k, so the polygon winds the
          // other way and faces the opposite side.
          const auto [x, y] = c.outline[reversed ? n - 1 - k : k];
          mesh.ControlPoints().push_back(plane.MultT(KFbxVector4(x, y, 0)));
        }
        std::vector<int> corners(n);
        for (int k = 0; k < n; ++k) corners[k] = k;
        // The starts list ends with the total corner count, so {0, n} is one polygon of n corners.
        mesh.SetPolygons(corners, {0, n});
        // The polygon's own normal and area (Newell).
        KFbxVector4 normal;
        // Newell's method sums the cross products of consecutive vertices. The result is twice the
        // vector area: its direction follows the winding and its half-length is the area, in any
        // plane.
        for (int k = 0; k < n; ++k) {
          const KFbxVector4 e = crossOf(mesh.GetControlPointAt(k), mesh.GetControlPointAt((k + 1) % n));
          for (int i = 0; i < 3; ++i) normal[i] += e[i];
        }
        const double area = std::sqrt(dot(normal, normal)) / 2;

        KFbxGeometryConverter::TriangulateMesh(mesh);
        // An n-corner polygon must yield exactly n − 2 triangles.
        ASSERT_EQ(mesh.GetPolygonCount(), n - 2);
        double covered = 0;
        for (int t = 0; t < n - 2; ++t) {
          const int i0 = mesh.GetPolygonVertex(t, 0), i1 = mesh.GetPolygonVertex(t, 1), i2 = mesh.GetPolygonVertex(t, 2);
          const KFbxVector4 a = mesh.GetControlPointAt(i0), b = mesh.GetControlPointAt(i1), d = mesh.GetControlPointAt(i2);
          const KFbxVector4 face = crossOf(sub(b, a), sub(d, a));
          // Every triangle must face the same side as the polygon's own normal.
          EXPECT_GT(dot(face, normal), 0.0) << "triangle " << t << " is turned over";
          covered += std::sqrt(dot(face, face)) / 2;
          // Control point indices are mapped back to outline indices so the centroid can be tested
          // in the outline's own 2D coordinates, whatever the plane.
          const int source[3] = {reversed ? n - 1 - i0 : i0, reversed ? n - 1 - i1 : i1, reversed ? n - 1 - i2 : i2};
          double cx = 0, cy = 0;
          for (int k : source) {
            cx += c.outline[k].first / 3;
            cy += c.outline[k].second / 3;
          }
          EXPECT_TRUE(insideOutline(c.outline, cx, cy)) << "triangle " << t << " lies outside";
        }
        // With every triangle facing correctly, an overlap would add area and a gap would lose it,
        // so the sum must match the Newell area.
        EXPECT_NEAR(covered, area, 1e-9);
      }
}

TEST(FbxTriangulation, DegenerateAndOversizedPolygonsStillGiveTriangles) {
  struct Case {
    const char* what;
    std::vector<KFbxVector4> points;
    int expectedTriangles;
  };
  std::vector<KFbxVector4> star;  // concave, too large to clip: falls back to a fan
  // 600 corners give 600 − 2 = 598 triangles.
  for (int i = 0; i < 600; ++i) {
    const double r = (i % 2) ? 1.0 : 3.0, a = i * 2 * 3.14159265358979 / 600;
    star.emplace_back(r * std::cos(a), r * std::sin(a), 0.0, 1.0);
  }
  const Case cases[] = {
      {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 2},
      {"bow tie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 2, 0}}, 3},
      {"all points equal", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 3},
      {"large concave star", star, 598},
  };
  // Each case expects n − 2 triangles even when the polygon is degenerate.
  for (const Case& c : cases) {
    KFbxMesh mesh("test");
    mesh.ControlPoints() = c.points;
    std::vector<int> corners;
    for (size_t i = 0; i < c.points.size(); ++i) corners.push_back(static_cast<int>(i));
    mesh.SetPolygons(corners, {0, static_cast<int>(corners.size())});
    KFbxGeometryConverter::TriangulateMesh(mesh);
    EXPECT_EQ(mesh.GetPolygonCount(), c.expectedTriangles) << c.what;
  }
}

TEST(FbxTriangulation, PolygonsOfFewerThanThreeCornersAreDropped) {
  KFbxMesh mesh("test");
  mesh.ControlPoints() = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // The starts {0,1,3,4,7} give sizes 1, 2, 1 and 3.
  mesh.SetPolygons({0, 1, 2, 3, 0, 1, 2}, {0, 1, 3, 4, 7});  // a point, a line, a point, a triangle
  KFbxGeometryConverter::TriangulateMesh(mesh);
  // Only the triangle at corners 4–6 remains, and its third corner is control point 2.
  ASSERT_EQ(mesh.GetPolygonCount(), 1);
  EXPECT_EQ(mesh.GetPolygonVertex(0, 2), 2);
}

TEST(FbxMeshEdges, NumberedByFirstAppearanceAndFoundInEitherDirection) {
  LoadedFile file(fixture("polygons.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  KFbxMesh* mesh = file.mesh("Shapes");
  // Before BuildMeshEdgeArray, edge lookups answer −1.
  EXPECT_EQ(mesh->GetMeshEdgeIndexForPolygon(0, 0), -1) << "no edges before they are built";
  mesh->BuildMeshEdgeArray();
  // The four polygons use disjoint control points, so no edge is shared: 4 + 5 + 6 + 3 = 18.
  EXPECT_EQ(mesh->GetMeshEdgeCount(), 4 + 5 + 6 + 3);
  const int quadEdges[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
  for (int k = 0; k < 4; ++k) {
    // Edge k of the quad runs from corner k to corner k + 1, wrapping, and edges are numbered in
    // order of first appearance.
    EXPECT_EQ(mesh->GetMeshEdgeIndexForPolygon(0, k), k);
    int a = -1, b = -1;
    ASSERT_TRUE(mesh->GetMeshEdgeVertices(k, a, b));
    EXPECT_EQ(a, quadEdges[k][0]);
    EXPECT_EQ(b, quadEdges[k][1]);
  }
  EXPECT_EQ(mesh->GetMeshEdgeIndexForPolygon(1, 0), 4) << "the pentagon's first edge follows the quad's";

  KFbxGeometryConverter::TriangulateMesh(*mesh);
  mesh->BuildMeshEdgeArray();
  // The diagonals are quad 1, pentagon 2, hexagon 3 and triangle 0, which adds 6 edges to the 18.
  EXPECT_EQ(mesh->GetMeshEdgeCount(), 18 + 1 + 2 + 3) << "each diagonal adds one edge";
  // The quad's diagonal: 2 -> 0 in the first triangle, 0 -> 2 in the second.
  EXPECT_EQ(mesh->GetMeshEdgeIndexForPolygon(0, 2), mesh->GetMeshEdgeIndexForPolygon(1, 0));
  EXPECT_EQ(mesh->GetMeshEdgeIndexForPolygon(0, 0), 0);
  // Corner 3 of a triangle and polygon 99 do not exist, so both lookups answer −1.
  EXPECT_EQ(mesh->GetMeshEdgeIndexForPolygon(0, 3), -1);
  EXPECT_EQ(mesh->GetMeshEdgeIndexForPolygon(99, 0), -1);
}

TEST(FbxMeshEdges, MeshesOfTrianglesArriveWithTheEdgesTheyWouldBuild) {
  // The reader builds these while loading; they must equal a fresh build.
  LoadedFile file(fbxtest::fixture("blender_cube.fbx"));
  LoadedFile triangles(fbxtest::fixture("modes.fbx"));
  LoadedFile sphere(std::string(KUVO_SOURCE_DIR) + "/bench/data/sphere_50k.fbx");
  ASSERT_TRUE(file.ok() && triangles.ok() && sphere.ok());
  KFbxMesh* cube = file.mesh("Cube");
  // The cube is triangulated first, so all three meshes consist of triangles, as the k < 3 loop
  // assumes.
  KFbxGeometryConverter::TriangulateMesh(*cube);
  for (KFbxMesh* mesh : {triangles.mesh("Indexed"), cube, sphere.mesh("Sphere")}) {
    KFbxMesh fresh("fresh");
    fresh.ControlPoints() = mesh->ControlPoints();
    // The fresh mesh has the same points and polygons but no edges carried over, so its
    // BuildMeshEdgeArray is the reference.
    fresh.SetPolygons(std::vector<int>(mesh->GetPolygonVertices(), mesh->GetPolygonVertices() + mesh->GetPolygonVertexCount()),
                      mesh->PolygonStarts());
    fresh.BuildMeshEdgeArray();
    mesh->BuildMeshEdgeArray();
    ASSERT_EQ(mesh->GetMeshEdgeCount(), fresh.GetMeshEdgeCount());
    for (int t = 0; t < mesh->GetPolygonCount(); ++t)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(mesh->GetMeshEdgeIndexForPolygon(t, k), fresh.GetMeshEdgeIndexForPolygon(t, k));
  }
  EXPECT_EQ(triangles.mesh("Indexed")->GetMeshEdgeCount(), 3);
  // The closed cube has 12 triangles, and 3 × 12 / 2 = 18 edges.
  EXPECT_EQ(cube->GetMeshEdgeCount(), 18);
  // 256 × 99 × 3 is 3/2 of 50,688 triangles.
  EXPECT_EQ(sphere.mesh("Sphere")->GetMeshEdgeCount(), 256 * 99 * 3);  // closed: 3/2 per triangle
}

TEST(FbxLayerElements, MappingAndReferenceModesAndTheirLookups) {
  LoadedFile file(fixture("modes.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  struct Case {
    const char* mesh;
    int layer;
    bool normals;
    int mapping, reference;
  };
  const Case cases[] = {
      {"ByPoint", 0, true, 1, 0},   {"ByPoint", 0, false, 1, 0}, {"Indexed", 0, true, 2, 2},
      {"Indexed", 0, false, 3, 0},  {"NoLayers", 0, true, 5, 0}, {"NoLayers", 1, false, 2, 0},
  };
  for (const Case& c : cases) {
    KFbxMesh* mesh = file.mesh(c.mesh);
    ASSERT_NE(mesh->GetLayer(c.layer), nullptr) << c.mesh;
    // The cast to the base type gives both branches of the conditional one common type.
    const KFbxLayerElement* element = c.normals ? static_cast<KFbxLayerElement*>(mesh->GetLayer(c.layer)->GetNormals())
                                                : mesh->GetLayer(c.layer)->GetUVs();
    ASSERT_NE(element, nullptr) << c.mesh << " layer " << c.layer;
    EXPECT_EQ(element->GetMappingMode(), c.mapping) << c.mesh;
    EXPECT_EQ(element->GetReferenceMode(), c.reference) << c.mesh;
  }

  // By control point: each corner gets its control point's normal, also after triangulation.
  KFbxMesh* byPoint = file.mesh("ByPoint");
  KFbxGeometryConverter::TriangulateMesh(*byPoint);
  for (int t = 0; t < byPoint->GetPolygonCount(); ++t)
    for (int k = 0; k < 3; ++k) {
      KFbxVector4 n;
      ASSERT_TRUE(byPoint->GetPolygonVertexNormal(t, k, n));
      const double expected[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}};
      const int cp = byPoint->GetPolygonVertex(t, k);
      // A tolerance of 0 requires the normals to be copied exactly.
      EXPECT_VEC3_NEAR(n, expected[cp][0], expected[cp][1], expected[cp][2], 0.0);
    }
  EXPECT_EQ(byPoint->GetTextureUVIndex(0, 0), -1) << "UVs by control point have no index";

  // Index to direct: corners 0, 1, 2 use normals 1, 0, 1.
  KFbxMesh* indexed = file.mesh("Indexed");
  // The z values follow from corners 0, 1, 2 using normals 1, 0, 1, so normal 0 has z = 1 and
  // normal 1 has z = −1.
  const double z[3] = {-1, 1, -1};
  for (int k = 0; k < 3; ++k) {
    KFbxVector4 n;
    ASSERT_TRUE(indexed->GetPolygonVertexNormal(0, k, n));
    EXPECT_EQ(n[2], z[k]);
  }

  // Without Layer records, typed index i goes to layer i.
  KFbxMesh* noLayers = file.mesh("NoLayers");
  EXPECT_EQ(noLayers->GetLayerCount(), 2);
  EXPECT_EQ(noLayers->GetLayerIndex(KFbxLayerElement::eNORMAL), 0);
  EXPECT_EQ(noLayers->GetLayerIndex(KFbxLayerElement::eUV), 1);
  EXPECT_EQ(noLayers->GetLayerIndex(KFbxLayerElement::eDIFFUSE_TEXTURES), -1);
  KFbxVector4 n;
  EXPECT_TRUE(noLayers->GetPolygonVertexNormal(0, 2, n));
  EXPECT_EQ(n[2], 1.0) << "one normal for all corners";
  EXPECT_FALSE(noLayers->GetPolygonVertexNormal(0, 3, n)) << "no corner 3";
  // The failed lookup still overwrites n: z goes from 1.0 to 0.
  EXPECT_EQ(n[2], 0.0);
}

}  // namespace
