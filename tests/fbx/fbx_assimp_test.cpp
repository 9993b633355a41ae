// Differential test against Assimp, an independent FBX reader: for every
// fixture, both give the same node names, and for each mesh node the same
// triangle count and the same vertex positions in the scene's frame.

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fbx_test_util.h"

namespace {

using Point = std::array<double, 3>;

// Keyed by node name. Both summarize functions accumulate into one entry, so nodes sharing a name
// add their triangles and corners together.
struct NodeSummary {
  int triangles = 0;
  std::vector<Point> positions;  // of every corner, in the scene's frame
};
using Summary = std::map<std::string, NodeSummary>;

// Triangulates the mesh in place first, so its polygon count is a triangle count. Each corner is
// brought into the scene's frame through the node's geometric offset combined with its
// default-take global transform. The function then recurses into every child.
void summarizeOurs(KFbxNode* node, Summary& out) {
  NodeSummary& s = out[node->GetName()];
  if (KFbxMesh* mesh = node->GetMesh()) {
    KFbxGeometryConverter::TriangulateMesh(*mesh);
    const KFbxXMatrix toScene = fbxtest::geometricOffset(node) * node->GetGlobalFromDefaultTake();
    s.triangles += mesh->GetPolygonCount();
    for (int t = 0; t < mesh->GetPolygonCount(); ++t)
      for (int k = 0; k < 3; ++k) {
        const KFbxVector4 p = toScene.MultT(mesh->GetControlPointAt(mesh->GetPolygonVertex(t, k)));
        s.positions.push_back({p[0], p[1], p[2]});
      }
  }
  for (int i = 0; i < node->GetChildCount(); ++i) summarizeOurs(node->GetChild(i), out);
}

// Carries the product of parent transforms down the tree, starting from the root's own
// transformation. A node may reference several meshes by index into the scene's mesh array.
void summarizeAssimp(const aiScene* scene, const aiNode* node, const aiMatrix4x4& parent, Summary& out) {
  const aiMatrix4x4 global = parent * node->mTransformation;
  NodeSummary& s = out[node->mName.C_Str()];
  for (unsigned m = 0; m < node->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[node->mMeshes[m]];
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      // Triangulate leaves point and line faces with one or two indices; skipping them keeps the
      // counts to triangles only.
      if (face.mNumIndices != 3) continue;
      ++s.triangles;
      for (unsigned k = 0; k < 3; ++k) {
        const aiVector3D p = global * mesh->mVertices[face.mIndices[k]];
        s.positions.push_back({p.x, p.y, p.z});
      }
    }
  }
  for (unsigned i = 0; i < node->mNumChildren; ++i) summarizeAssimp(scene, node->mChildren[i], global, out);
}

// Every position of `a` has one in `b` within the tolerance.
bool covers(const std::vector<Point>& a, const std::vector<Point>& b, std::string& missing) {
  // For each point this is a linear search with a per-axis tolerance of 1e-4. It does not pair
  // points one to one, so repeated points are not counted; the triangle counts are compared
  // separately.
  for (const Point& p : a) {
    bool found = false;
    for (const Point& q : b)
      if (std::fabs(p[0] - q[0]) < 1e-4 && std::fabs(p[1] - q[1]) < 1e-4 && std::fabs(p[2] - q[2]) < 1e-4) {
        found = true;
        break;
      }
    if (!found) {
      // Keeps the first unmatched point for the failure message.
      missing = std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]);
      return false;
    }
  }
  return true;
}

class FbxAgainstAssimp : public ::testing::TestWithParam<const char*> {};

TEST_P(FbxAgainstAssimp, SameNodesTrianglesAndPositions) {
  const std::string path = fbxtest::fixture(GetParam());
  fbxtest::LoadedFile ours(path);
  ASSERT_TRUE(ours.ok()) << ours.errorText();
  Summary mine;
  // Only the root's children are summarized, on both sides, so neither root name enters the maps.
  for (int i = 0; i < ours.root()->GetChildCount(); ++i) summarizeOurs(ours.root()->GetChild(i), mine);

  Assimp::Importer importer;
  // With pivots not preserved, Assimp folds pivot transforms into the nodes instead of inserting
  // extra helper nodes, which keeps the two name sets comparable.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
  const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  Summary theirs;
  for (unsigned i = 0; i < scene->mRootNode->mNumChildren; ++i)
    summarizeAssimp(scene, scene->mRootNode->mChildren[i], scene->mRootNode->mTransformation, theirs);

  std::set<std::string> myNames, theirNames;
  for (const auto& [name, s] : mine) myNames.insert(name);
  for (const auto& [name, s] : theirs) theirNames.insert(name);
  // Names present on only one side show up in this set comparison; the loop below skips them.
  EXPECT_EQ(myNames, theirNames);
  for (const auto& [name, s] : mine) {
    auto it = theirs.find(name);
    if (it == theirs.end()) continue;
    // Assimp 5.2 applies "PostRotation" as it stands; FBX applies its inverse
    // (checked against the rule by FbxTransforms.GlobalTransformFollowsTheFbxRules).
    if (name == "PostRotated") {
      // Only the triangle count is checked for this node.
      EXPECT_EQ(s.triangles, it->second.triangles) << name;
      continue;
    }
    EXPECT_EQ(s.triangles, it->second.triangles) << name;
    std::string missing;
    // covers checks one direction only, so it is run both ways to catch points that exist on just
    // one side.
    EXPECT_TRUE(covers(s.positions, it->second.positions, missing)) << name << ": Assimp lacks " << missing;
    EXPECT_TRUE(covers(it->second.positions, s.positions, missing)) << name << ": we lack " << missing;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FbxAgainstAssimp,
                         ::testing::Values("polygons.fbx", "modes.fbx", "transforms.fbx", "templates.fbx",
                                           "surfaces.fbx", "blender_scene.fbx", "blender_cube.fbx"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // The test name is the file name up to its first dot, e.g.
                           // blender_scene.fbx becomes blender_scene.
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
