// Meshes cooked ahead of the level walk on worker threads, in a real physics
// world (no OpenGL: nothing here draws): each node's mesh triangulated with
// its edge table, results found only for the mesh, shape and transform they
// were cooked for and only once, the same hull as cooking on the spot, and a
// failed cooking's console line passed on when its result is used, not
// before.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "import/cooked_shapes.h"
#include "import/fbx_sdk_objects.h"
#include "import/precooked_shapes.h"
#include "import_file.h"
#include "physics/cooked_mesh.h"
#include "physics/physx_wrapper.h"

namespace importtest {
namespace {

KFbxXMatrix scaling(double s) { return KFbxXMatrix(KFbxVector4(0, 0, 0), KFbxVector4(0, 0, 0), KFbxVector4(s, s, s)); }

class Precooking : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::internal::CaptureStdout();
    const bool started = physXWrapper.init();
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started);
    ASSERT_TRUE(createFbxSdk());
    file_ = std::make_unique<ImportFile>(fixture("actors.fbx"));
    ASSERT_TRUE(file_->ok()) << file_->error();
  }
  void TearDown() override {
    dropPrecooked();
    file_.reset();
    destroyFbxSdk();
    physXWrapper.release();
    physXWrapper.gravityDirection = NxVec3();
  }
  KFbxNode* node(const char* name) const { return file_->node(name); }

  std::unique_ptr<ImportFile> file_;
};

TEST_F(Precooking, EachNodeIsTriangulatedAndCookedForItsShapeAndTransformOnce) {
  // Many requests, so that the work is shared out over threads.
  std::vector<PrecookRequest> requests = {
      {node("XCconvex"), scaling(2), 'C'},
      {node("XMmesh"), scaling(2), 'M'},
      {node("XBplain"), scaling(1), 'B'},
      {node("XCconvex"), scaling(3), 'C'},  // a second request for a mesh: ignored
  };
  for (const char* name : {"WBox01", "SBshadow", "XSball", "XNghost", "XBglass", "XBopaque"})
    requests.push_back({node(name), scaling(1), 'C'});
  precookShapes(requests);

  // Every requested mesh is triangulated, with its edges: the walk finds
  // nothing left to do.
  for (const PrecookRequest& r : requests) {
    KFbxMesh* mesh = r.node->GetMesh();
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) ASSERT_EQ(mesh->GetPolygonSize(p), 3) << r.node->GetName();
    EXPECT_EQ(mesh->GetMeshEdgeCount(), 18) << r.node->GetName();
  }

  KFbxMesh* convex = node("XCconvex")->GetMesh();
  KFbxMesh* triangles = node("XMmesh")->GetMesh();
  EXPECT_EQ(takePrecooked(convex, scaling(3), 'C'), nullptr) << "not the transform it was cooked for";
  EXPECT_EQ(takePrecooked(convex, scaling(2), 'M'), nullptr) << "not the shape it was cooked for";
  EXPECT_EQ(takePrecooked(node("XBplain")->GetMesh(), scaling(1), 'B'), nullptr) << "a box is not cooked";
  std::unique_ptr<CookedMesh> hull = takePrecooked(convex, scaling(2), 'C');
  ASSERT_NE(hull, nullptr);
  EXPECT_TRUE(hull->ok);
  EXPECT_TRUE(hull->reports.empty());
  EXPECT_EQ(takePrecooked(convex, scaling(2), 'C'), nullptr) << "taken once";

  // The same hull as cooking on the spot.
  CookedMesh here;
  cookConvexMesh(scaling(2), convex, here);
  ASSERT_TRUE(here.ok);
  ASSERT_EQ(hull->bytes.size, here.bytes.size);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(hull->bytes.bytes), hull->bytes.size),
            std::string(reinterpret_cast<const char*>(here.bytes.bytes), here.bytes.size));

  // The triangle mesh comes read back, its tree built; the SDK takes it over.
  std::unique_ptr<CookedMesh> mesh = takePrecooked(triangles, scaling(2), 'M');
  ASSERT_NE(mesh, nullptr);
  ASSERT_NE(mesh->triangleMesh, nullptr);
  EXPECT_EQ(mesh->triangleMesh->geometry().triangleCount(), 12u);
  const NxU32 before = physXWrapper.sdk->getNbTriangleMeshes();
  NxTriangleMeshShapeDesc* shape = physXWrapper.triangleMeshShapeFromCooked(*mesh);
  ASSERT_NE(shape, nullptr);
  EXPECT_NE(shape->meshData, nullptr);
  EXPECT_EQ(physXWrapper.sdk->getNbTriangleMeshes(), before + 1);
  delete shape;

  // Results not taken are forgotten.
  dropPrecooked();
  EXPECT_EQ(takePrecooked(node("WBox01")->GetMesh(), scaling(1), 'C'), nullptr);
}

// A cooking that fails on a worker says so only when the walk uses it, and
// then as if it had cooked it there; a shape description asks for the
// precooked result first.
TEST_F(Precooking, FailedCookingReportsWhenItsResultIsUsed) {
  testing::internal::CaptureStdout();
  precookShapes({{node("XMstray"), scaling(1), 'M'}, {node("XCflat"), scaling(1), 'C'}});
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing printed on the workers";

  testing::internal::CaptureStdout();
  EXPECT_EQ(createTriangleMeshShapeDesc(node("XMstray")->GetMesh(), scaling(1)), nullptr);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "PhysX OutputStream: cooking: point 8 is not finite\n");

  testing::internal::CaptureStdout();
  EXPECT_EQ(createConvexShapeDesc(scaling(1), node("XCflat")->GetMesh()), nullptr);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "PhysX OutputStream: cooking: invalid convex mesh description\n");
  EXPECT_EQ(takePrecooked(node("XCflat")->GetMesh(), scaling(1), 'C'), nullptr) << "the description took it";
}

}  // namespace
}  // namespace importtest
