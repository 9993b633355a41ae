// Meshes prepared ahead of the level walk on worker threads, in a real
// physics world and OpenGL context: each node's mesh triangulated with its
// edge table, its drawing arrays the same as converting on the spot, its
// texture looked up and loaded only when the walk uses the arrays, results
// found only for the mesh, shape and transform they were made for and only
// once, the same hull as cooking on the spot, and a failed cooking's console
// line passed on when its result is used, not before.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/texture.h"
#include "import/cooked_shapes.h"
#include "import/fbx_sdk_objects.h"
#include "import/mesh_conversion.h"
#include "import/prepared_meshes.h"
#include "import_file.h"
#include "import_world.h"
#include "physics/cooked_mesh.h"
#include "physics/physx_wrapper.h"

namespace importtest {
namespace {

KFbxXMatrix scaling(double s) { return KFbxXMatrix(KFbxVector4(0, 0, 0), KFbxVector4(0, 0, 0), KFbxVector4(s, s, s)); }

bool sameDoubles(const double* a, const double* b, size_t n) {
  return (a == nullptr) == (b == nullptr) && (a == nullptr || std::memcmp(a, b, n * sizeof(double)) == 0);
}

class PreparedMeshes : public ImportWorld {
 protected:
  void TearDown() override {
    dropPreparedMeshes();
    ImportWorld::TearDown();
  }
  // The arrays buildMeshData gives, with what it printed.
  // The path the texture cache holds texture under; empty for none.
  static std::string cachedPath(const Texture* texture) {
    if (texture == nullptr) return "";
    for (const auto& [path, cached] : textureCache)
      if (cached == texture) return path;
    return "(not in the cache)";
  }
  std::string convert(KFbxMesh* mesh, const KFbxXMatrix& transform, Texture*& texture, MeshData* data) {
    testing::internal::CaptureStdout();
    buildMeshData(transform, texture, data, mesh);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(PreparedMeshes, EachNodeIsPreparedForItsShapeAndTransformOnce) {
  ImportFile file(fixture("actors.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  auto node = [&file](const char* name) { return file.node(name); };
  // Many requests, so that the work is shared out over threads.
  std::vector<PrepareRequest> requests = {
      {node("XCconvex"), scaling(2), 'C'},
      {node("XMmesh"), scaling(2), 'M'},
      {node("XBplain"), scaling(1), 'B'},
      {node("XCconvex"), scaling(3), 'C'},  // a second request for a mesh: ignored
  };
  for (const char* name : {"WBox01", "SBshadow", "XSball", "XNghost", "XBglass", "XBopaque"})
    requests.push_back({node(name), scaling(1), 'C'});
  prepareMeshes(requests);

  // Every requested mesh is triangulated, with its edges: the walk finds
  // nothing left to do.
  for (const PrepareRequest& r : requests) {
    KFbxMesh* mesh = r.node->GetMesh();
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) ASSERT_EQ(mesh->GetPolygonSize(p), 3) << r.node->GetName();
    EXPECT_EQ(mesh->GetMeshEdgeCount(), 18) << r.node->GetName();
  }

  KFbxMesh* convex = node("XCconvex")->GetMesh();
  KFbxMesh* triangles = node("XMmesh")->GetMesh();
  EXPECT_EQ(takeCookedShape(convex, scaling(3), 'C'), nullptr) << "not the transform it was cooked for";
  EXPECT_EQ(takeCookedShape(convex, scaling(2), 'M'), nullptr) << "not the shape it was cooked for";
  EXPECT_EQ(takeCookedShape(node("XBplain")->GetMesh(), scaling(1), 'B'), nullptr) << "a box is not cooked";
  std::unique_ptr<CookedMesh> hull = takeCookedShape(convex, scaling(2), 'C');
  ASSERT_NE(hull, nullptr);
  EXPECT_TRUE(hull->ok);
  EXPECT_TRUE(hull->reports.empty());
  EXPECT_EQ(takeCookedShape(convex, scaling(2), 'C'), nullptr) << "taken once";

  // The same hull as cooking on the spot.
  CookedMesh here;
  cookConvexMesh(scaling(2), convex, here);
  ASSERT_TRUE(here.ok);
  ASSERT_EQ(hull->bytes.size, here.bytes.size);
  EXPECT_EQ(std::memcmp(hull->bytes.bytes, here.bytes.bytes, here.bytes.size), 0);

  // The triangle mesh comes read back, its tree built; the SDK takes it over.
  std::unique_ptr<CookedMesh> mesh = takeCookedShape(triangles, scaling(2), 'M');
  ASSERT_NE(mesh, nullptr);
  ASSERT_NE(mesh->triangleMesh, nullptr);
  EXPECT_EQ(mesh->triangleMesh->geometry().triangleCount(), 12u);
  const NxU32 before = physXWrapper.sdk->getNbTriangleMeshes();
  NxTriangleMeshShapeDesc* shape = physXWrapper.triangleMeshShapeFromCooked(*mesh);
  ASSERT_NE(shape, nullptr);
  EXPECT_NE(shape->meshData, nullptr);
  EXPECT_EQ(physXWrapper.sdk->getNbTriangleMeshes(), before + 1);
  delete shape;

  // The drawing arrays, once, for the transform they were made in.
  EXPECT_EQ(takePreparedArrays(triangles, scaling(1)), nullptr);
  EXPECT_NE(takePreparedArrays(triangles, scaling(2)), nullptr);
  EXPECT_EQ(takePreparedArrays(triangles, scaling(2)), nullptr);

  // Results not taken are forgotten.
  dropPreparedMeshes();
  EXPECT_EQ(takeCookedShape(node("WBox01")->GetMesh(), scaling(1), 'C'), nullptr);
  EXPECT_EQ(takePreparedArrays(node("WBox01")->GetMesh(), scaling(1)), nullptr);
}

// buildMeshData takes arrays made ahead and gives exactly what it would have
// made itself, lines and texture included: a textured mesh, one whose
// texture does not load (its coordinates are dropped), one whose UV mapping
// is reported, and one without texture.
TEST_F(PreparedMeshes, ArraysMadeAheadAreTheArraysMadeOnTheSpot) {
  install("textures/wood.tga", "textures/wood.tga");
  const KFbxXMatrix moved(KFbxVector4(1, 2, 3), KFbxVector4(0, 0, 30), KFbxVector4(2, 2, 2));
  for (const char* name : {"ByCorner", "Missing", "ByFace", "Plain"}) {
    SCOPED_TRACE(name);
    ImportFile spot(fixture("textures.fbx"));
    ImportFile ahead(fixture("textures.fbx"));
    ASSERT_NE(spot.triangulated(name), nullptr);
    prepareMeshes({{ahead.node(name), moved, 'B'}});

    OwnedMeshData expected, got;
    Texture* expectedTexture = nullptr;
    Texture* gotTexture = nullptr;
    const std::string expectedLines = convert(spot.node(name)->GetMesh(), moved, expectedTexture, expected.data);
    const std::string expectedPath = cachedPath(expectedTexture);
    // The texture cache remembers what it loaded and what it failed to: the
    // second conversion starts from the same empty cache as the first.
    releaseTextures();
    const std::string gotLines = convert(ahead.node(name)->GetMesh(), moved, gotTexture, got.data);
    EXPECT_EQ(takePreparedArrays(ahead.node(name)->GetMesh(), moved), nullptr) << "the conversion took them";
    EXPECT_EQ(gotLines, expectedLines);
    EXPECT_EQ(cachedPath(gotTexture), expectedPath);
    ASSERT_EQ(got->vertexCount, expected->vertexCount);
    ASSERT_EQ(got->edgeCount, expected->edgeCount);
    EXPECT_EQ(got->drawCount, expected->drawCount);
    const size_t corners = expected->vertexCount;
    EXPECT_TRUE(sameDoubles(got->positions, expected->positions, 3 * corners));
    EXPECT_TRUE(sameDoubles(got->normals, expected->normals, 3 * corners));
    EXPECT_TRUE(sameDoubles(got->texCoords, expected->texCoords, 2 * corners));
    EXPECT_EQ(std::memcmp(got->edges, expected->edges, expected->edgeCount * sizeof(SilhouetteEdge)), 0);
    dropPreparedMeshes();
  }
}

// A cooking that fails on a worker says so only when the walk uses it, and
// then as if it had cooked it there.
TEST_F(PreparedMeshes, FailedCookingReportsWhenItsResultIsUsed) {
  ImportFile file(fixture("actors.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  testing::internal::CaptureStdout();
  prepareMeshes({{file.node("XMstray"), scaling(1), 'M'}, {file.node("XCflat"), scaling(1), 'C'}});
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing printed on the workers";

  testing::internal::CaptureStdout();
  EXPECT_EQ(createTriangleMeshShapeDesc(file.node("XMstray")->GetMesh(), scaling(1)), nullptr);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "PhysX OutputStream: cooking: point 8 is not finite\n");

  testing::internal::CaptureStdout();
  EXPECT_EQ(createConvexShapeDesc(scaling(1), file.node("XCflat")->GetMesh()), nullptr);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "PhysX OutputStream: cooking: invalid convex mesh description\n");
  EXPECT_EQ(takeCookedShape(file.node("XCflat")->GetMesh(), scaling(1), 'C'), nullptr) << "the description took it";
}

}  // namespace
}  // namespace importtest
