// Binary FBX 7.4 files exported by Blender 3.4 (tests/fbx/make_blender_fixtures.py):
// compressed and raw arrays, Blender's conventions, the same expectations as
// the hand-written fixtures.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "fbx_binary_walk.h"
#include "fbx_test_util.h"
#include "platform/fbx/fbx_load.h"

namespace {

using fbxtest::LoadedFile;
using fbxtest::fixture;

TEST(FbxBlender, NodeTreeTypesAndPlacement) {
  LoadedFile file(fixture("blender_scene.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  EXPECT_EQ(file.version()[0], 7);
  EXPECT_EQ(file.version()[1], 4);
  EXPECT_EQ(file.version()[2], 0);
  const char* topLevel[] = {"Wfloor", "Ibox07", "Concave", "Sphere", "MSstart", "Lamp", "Sun", "Spot"};
  ASSERT_EQ(file.root()->GetChildCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(file.root()->GetChild(i)->GetName(), topLevel[i]);

  struct Case {
    const char* node;
    int type;
    double x, y, z;
  };
  // Each case pairs a node with the attribute type code it must report and its translation.
  // MARXwheel is nested, so the lookup by name has to find nodes below the top level too.
  const Case cases[] = {{"Wfloor", 4, 0, 0, -1}, {"Ibox07", 4, 2, 3, 1}, {"MARXwheel", 4, 2, 3, 2},
                        {"MSstart", 1, 1, 2, 3},  {"Lamp", 9, 0, 0, 5},  {"Spot", 9, 3, 0, 9}};
  for (const Case& c : cases) {
    KFbxNode* node = file.node(c.node);
    ASSERT_NE(node->GetNodeAttribute(), nullptr) << c.node;
    EXPECT_EQ(node->GetNodeAttribute()->GetAttributeType(), c.type) << c.node;
    // These are global translations from the default take, so MARXwheel's (2, 3, 2) already
    // includes the transform of its parent Ibox07.
    EXPECT_VEC3_NEAR(node->GetGlobalFromDefaultTake().GetT(), c.x, c.y, c.z, 1e-6);
  }
  EXPECT_EQ(file.node("MARXwheel")->GetParent(), file.node("Ibox07"));
  // Wfloor's non-uniform scale (4, 4, 0.5) must come back out of the global matrix unchanged.
  EXPECT_VEC3_NEAR(file.node("Wfloor")->GetGlobalFromDefaultTake().GetS(), 4, 4, 0.5, 1e-6);
  const KFbxQuaternion q = file.node("Ibox07")->GetGlobalFromDefaultTake().GetQ();
  // Taking the quaternion in x, y, z, w order, a turn by θ about Z is (0, 0, sin θ/2, cos θ/2). A
  // half angle of 15° therefore expects a 30° turn about Z, with q[2] ≈ 0.2588 and q[3] ≈ 0.9659.
  const double half = 15.0 * 3.14159265358979323846 / 180.0;
  EXPECT_NEAR(q[2], std::sin(half), 1e-6);
  EXPECT_NEAR(q[3], std::cos(half), 1e-6);
}

TEST(FbxBlender, LightsAndMaterials) {
  LoadedFile file(fixture("blender_scene.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  const KFbxLight* lamp = file.node("Lamp")->GetLight();
  ASSERT_NE(lamp, nullptr);
  // The Lamp object carries no light type of its own, so the expected point type is the template's
  // default.
  EXPECT_EQ(lamp->GetLightType(), KFbxLight::ePOINT) << "left to the template";
  EXPECT_VEC3_NEAR(lamp->GetColor(), 1, 0.5, 0.25, 1e-6);
  // The streamed message records where 200 comes from: the file's 100 multiplied by 2.
  EXPECT_NEAR(lamp->GetIntensity(), 200.0, 1e-9) << "100 x 2 W";
  EXPECT_EQ(file.node("Sun")->GetLight()->GetLightType(), KFbxLight::eDIRECTIONAL);
  EXPECT_EQ(file.node("Spot")->GetLight()->GetLightType(), KFbxLight::eSPOT);

  // dynamic_cast yields null if the material is not a Phong surface. The ASSERT stops the test
  // before any of the Phong getters below dereference it.
  auto* floor = dynamic_cast<KFbxSurfacePhong*>(file.node("Wfloor")->GetMaterial(0));
  ASSERT_NE(floor, nullptr);
  EXPECT_VEC3_NEAR(floor->GetDiffuseColor(), 0.2, 0.4, 0.6, 1e-6);
  EXPECT_EQ(floor->GetDiffuseFactor(), 1.0) << "from the template";
  EXPECT_EQ(floor->GetAmbientFactor(), 0.0);
  EXPECT_EQ(floor->GetTransparencyFactor(), 0.0) << "from the template";
  EXPECT_NEAR(floor->GetSpecularFactor(), 0.25, 1e-9);
  // The shininess check uses a looser tolerance (1e-5) than the other factors.
  EXPECT_NEAR(floor->GetShininessExponent(), 49.0, 1e-5);
  auto* glass = dynamic_cast<KFbxSurfaceLambert*>(file.node("Ibox07")->GetMaterial(0));
  ASSERT_NE(glass, nullptr);
  EXPECT_NEAR(glass->GetTransparencyFactor(), 0.5, 1e-9);
}

TEST(FbxBlender, MeshLayersAndTexture) {
  LoadedFile file(fixture("blender_scene.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  // Wfloor is checked untriangulated here: 8 control points and 6 polygons.
  KFbxMesh* floor = file.mesh("Wfloor");
  EXPECT_EQ(floor->GetControlPointsCount(), 8);
  EXPECT_EQ(floor->GetPolygonCount(), 6);
  const KFbxLayer* layer = floor->GetLayer(0);
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(layer->GetNormals(), nullptr);
  EXPECT_EQ(layer->GetNormals()->GetMappingMode(), KFbxLayerElement::eBY_POLYGON_VERTEX);
  EXPECT_EQ(layer->GetNormals()->GetReferenceMode(), KFbxLayerElement::eDIRECT);
  ASSERT_NE(layer->GetUVs(), nullptr);
  EXPECT_EQ(layer->GetUVs()->GetMappingMode(), KFbxLayerElement::eBY_POLYGON_VERTEX);
  // UVs are index-to-direct, so each corner stores an index into the UV array, which the loop at
  // the end bounds.
  EXPECT_EQ(layer->GetUVs()->GetReferenceMode(), KFbxLayerElement::eINDEX_TO_DIRECT);
  EXPECT_STREQ(layer->GetUVs()->GetName(), "UVMap");
  ASSERT_NE(layer->GetMaterials(), nullptr);
  EXPECT_EQ(layer->GetMaterials()->GetMappingMode(), KFbxLayerElement::eALL_SAME);

  const KFbxLayerElementTexture* textures = layer->GetTextures(KFbxLayerElement::eDIFFUSE_TEXTURES);
  ASSERT_NE(textures, nullptr);
  EXPECT_EQ(textures->GetMappingMode(), KFbxLayerElement::eALL_SAME);
  EXPECT_EQ(textures->GetReferenceMode(), KFbxLayerElement::eINDEX_TO_DIRECT);
  ASSERT_EQ(textures->GetDirectArray().GetCount(), 1);
  const KFbxTexture* wood = textures->GetDirectArray().GetAt(0);
  EXPECT_STREQ(wood->GetRelativeFileName().Buffer(), "wood.tga");
  const std::string fileName = wood->GetFileName().Buffer();
  // substr(size − 9) keeps the last nine characters. The check holds for whatever absolute
  // directory precedes the name, but it throws std::out_of_range if the name is shorter than nine.
  EXPECT_EQ(fileName.substr(fileName.size() - 9), "/wood.tga") << "Blender writes the absolute path";
  EXPECT_EQ(wood->GetScaleU(), 1.0);
  // −1 means no layer of Ibox07 holds diffuse textures.
  EXPECT_EQ(file.mesh("Ibox07")->GetLayerIndex(KFbxLayerElement::eDIFFUSE_TEXTURES), -1);

  // Every UV index of a corner lies in the UV array.
  for (int p = 0; p < floor->GetPolygonCount(); ++p)
    for (int k = 0; k < floor->GetPolygonSize(p); ++k) {
      // For corner k of polygon p, this returns the index into the UV direct array. Lying in [0,
      // count) means no corner points outside the array.
      const int uv = floor->GetTextureUVIndex(p, k);
      EXPECT_GE(uv, 0);
      EXPECT_LT(uv, layer->GetUVs()->GetDirectArray().GetCount());
    }
}

TEST(FbxBlender, TriangulatedSphereIsClosedWithOutwardNormals) {
  LoadedFile file(fixture("blender_scene.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  struct Case {
    const char* node;
    int triangles;
  };
  // Each n-gon gives n − 2 triangles. 12 fits Wfloor's six quads, 8 * 2 + 2 * 6 = 28 fits eight
  // quads plus two octagons, and 32 * 14 * 2 + 64 = 960 fits 32 × 14 quads plus 64 single
  // triangles.
  const Case cases[] = {{"Wfloor", 12}, {"MARXwheel", 8 * 2 + 2 * 6}, {"Concave", 4}, {"Sphere", 32 * 14 * 2 + 64}};
  for (const Case& c : cases) {
    KFbxGeometryConverter::TriangulateMesh(*file.mesh(c.node));
    EXPECT_EQ(file.mesh(c.node)->GetPolygonCount(), c.triangles) << c.node;
  }
  KFbxMesh* sphere = file.mesh("Sphere");
  // 32 * 15 + 2 = 482 control points.
  EXPECT_EQ(sphere->GetControlPointsCount(), 32 * 15 + 2);
  sphere->BuildMeshEdgeArray();
  // In a closed triangle mesh every edge borders exactly two triangles, so the edge count is 3T/2.
  // For 960 triangles that is 1440.
  EXPECT_EQ(sphere->GetMeshEdgeCount(), 3 * sphere->GetPolygonCount() / 2);
  std::map<int, int> uses;
  for (int t = 0; t < sphere->GetPolygonCount(); ++t)
    for (int k = 0; k < 3; ++k) {
      // uses counts how many triangle sides map to each edge index. Side k runs from corner k to
      // the next corner.
      ++uses[sphere->GetMeshEdgeIndexForPolygon(t, k)];
      KFbxVector4 normal;
      // The lookup returns false when a corner has no normal, so a missing normal fails here
      // rather than reading garbage.
      ASSERT_TRUE(sphere->GetPolygonVertexNormal(t, k, normal));
      const KFbxVector4 p = sphere->GetControlPointAt(sphere->GetPolygonVertex(t, k));
      // A smooth unit sphere: each corner's normal is about its position.
      EXPECT_NEAR(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 1.0, 1e-5);
      // For unit normals on a unit sphere at the origin, this dot product is the cosine of the
      // angle between normal and position. Exceeding 0.99 allows about 8° and rejects inward
      // normals.
      EXPECT_GT(normal[0] * p[0] + normal[1] * p[1] + normal[2] * p[2], 0.99);
    }
  // Exactly two uses per edge rules out both holes (one use) and edges shared by three or more
  // faces.
  for (const auto& [edge, count] : uses) EXPECT_EQ(count, 2) << "edge " << edge;
}

TEST(FbxBlender, SixtyFourBitRecordHeadersReadTheSame) {
  const std::vector<uint8_t> bytes = fbxtest::readBytes(fixture("blender_cube.fbx"));
  // widenTo7500 copies the first 27 bytes unchecked, so the file must be at least that long.
  ASSERT_GT(bytes.size(), 27u);
  KFbxScene narrow(""), wide("");
  const fbxfile::LoadResult a = fbxfile::loadFromBytes(bytes, narrow);
  // The same bytes are loaded once as they are and once rewritten with 64-bit record headers and
  // version 7500. Both scenes must load without error.
  const fbxfile::LoadResult b = fbxfile::loadFromBytes(fbxtest::widenTo7500(bytes), wide);
  ASSERT_EQ(a.errorId, 0) << a.errorText;
  ASSERT_EQ(b.errorId, 0) << b.errorText;
  EXPECT_EQ(a.version, 7400);
  EXPECT_EQ(b.version, 7500);
  ASSERT_EQ(wide.GetRootNode()->GetChildCount(), 1);
  KFbxNode* cube = wide.GetRootNode()->GetChild(0);
  EXPECT_STREQ(cube->GetName(), "Cube");
  EXPECT_VEC3_NEAR(cube->GetGlobalFromDefaultTake().GetT(), 1, 2, 3, 1e-9);
  ASSERT_NE(cube->GetMesh(), nullptr);
  EXPECT_EQ(cube->GetMesh()->GetControlPointsCount(), 8);
  EXPECT_EQ(cube->GetMesh()->GetPolygonCount(), 6);
}

}  // namespace
