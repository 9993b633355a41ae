// Scene contents from the hand-written ASCII fixtures: transforms, templates,
// materials, textures, lights and node attributes; and the reader's matrices.

#include <gtest/gtest.h>

#include <cmath>

#include "fbx_test_util.h"

namespace {

using fbxtest::LoadedFile;
using fbxtest::fixture;

// Each case applies the node's default-take global matrix to a point in the node's own frame and
// compares the result with a world position. For Parent, a 90-degree turn about Z takes (1, 0, 0)
// to (0, 1, 0), so reaching (10, 1, 0) needs a translation of (10, 0, 0).
TEST(FbxTransforms, GlobalTransformFollowsTheFbxRules) {
  LoadedFile file(fixture("transforms.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  struct Case {
    const char* node;
    KFbxVector4 point;
    double x, y, z;
  };
  const Case cases[] = {
      {"Parent", {1, 0, 0}, 10, 1, 0},       // rotated 90 degrees about Z, then moved
      {"Child", {0, 0, 0}, 10, 1, 0},        // its translation turns with the parent
      {"Grandchild", {0, 0, 0}, 10, 1, 1},   // nested twice
      {"Grandchild", {1, 0, 0}, 10, 3, 1},   // scaled by 2 in its own frame
      {"Pivoted", {2, 0, 0}, 11, 1, 0},      // rotation about the pivot (1, 0, 0)
      {"Pivoted", {0, 0, 0}, 11, -1, 0},
      {"ScaledPivot", {0, 2, 0}, 0, 3, 3},   // scaling about (0, 1, 0), then the offset
      {"ScaledPivot", {0, 0, 0}, 0, -1, 3},
      {"PreRotated", {0, 1, 0}, 0, 0, 2},    // rotation first, pre-rotation after, then the offset
      {"PostRotated", {1, 0, 0}, 0, -1, 0},  // post-rotation applies inverted
      {"OrderZYX", {1, 0, 0}, 0, 0, 1},      // Z first, then X
      {"OrderXYZ", {1, 0, 0}, 0, 1, 0},      // X first, then Z
  };
  for (const Case& c : cases) {
    KFbxNode* node = file.node(c.node);
    // node() only records a failed expectation and returns null, so this assertion is what stops
    // the loop before a null node is dereferenced.
    ASSERT_NE(node, nullptr);
    // Grandchild, Pivoted and ScaledPivot each appear twice, so the trace names the node but not
    // which of its points failed.
    SCOPED_TRACE(c.node);
    EXPECT_VEC3_NEAR(node->GetGlobalFromDefaultTake().MultT(c.point), c.x, c.y, c.z, 1e-12);
  }
  EXPECT_EQ(file.node("Grandchild")->GetParent(), file.node("Child"));
  EXPECT_EQ(file.node("Parent")->GetParent(), file.root());
  // Only direct children of the root are counted, so Child and Grandchild, nested under Parent,
  // are not among the 8.
  EXPECT_EQ(file.root()->GetChildCount(), 8);
}

TEST(FbxTransforms, GeometricOffsetIsReadButNotPartOfTheNodeTransform) {
  LoadedFile file(fixture("transforms.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  KFbxNode* node = file.node("Geometric");
  EXPECT_VEC3_NEAR(node->GetGeometricTranslation(KFbxNode::eSOURCE_SET), 0, 0, 5, 0);
  EXPECT_VEC3_NEAR(node->GetGeometricRotation(KFbxNode::eSOURCE_SET), 0, 0, 90, 0);
  EXPECT_VEC3_NEAR(node->GetGeometricScaling(KFbxNode::eSOURCE_SET), 2, 1, 1, 0);
  // The node's own matrix ignores the geometric properties read above.
  EXPECT_VEC3_NEAR(node->GetGlobalFromDefaultTake().MultT(KFbxVector4(1, 0, 0)), 4, 0, 0, 1e-12);
  const KFbxXMatrix geometry = fbxtest::geometricOffset(node) * node->GetGlobalFromDefaultTake();
  // The expected (3, 2, 5) fits the offset acting on the point first: scaling by 2 gives (2, 0,
  // 0), the 90-degree turn about Z gives (0, 2, 0), and moving by (0, 0, 5) gives (0, 2, 5). The
  // node's matrix, which took (1, 0, 0) to (4, 0, 0), then adds 3 along X.
  EXPECT_VEC3_NEAR(geometry.MultT(KFbxVector4(1, 0, 0)), 3, 2, 5, 1e-12);
  // Without the properties: no offset.
  KFbxNode* plain = file.node("Parent");
  // Parent has no geometric properties, so the getters return the neutral values: zero translation
  // and unit scaling.
  EXPECT_VEC3_NEAR(plain->GetGeometricTranslation(KFbxNode::eSOURCE_SET), 0, 0, 0, 0);
  EXPECT_VEC3_NEAR(plain->GetGeometricScaling(KFbxNode::eSOURCE_SET), 1, 1, 1, 0);
}

TEST(FbxTransforms, SharedGeometryGivesEachNodeItsOwnMesh) {
  LoadedFile file(fixture("transforms.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  KFbxMesh* a = file.mesh("Parent");
  KFbxMesh* b = file.mesh("Child");
  // The test's name says the two nodes share one geometry, yet each must get a distinct mesh
  // object. Child's copy still has the three control points, and the polygon's third vertex index
  // is 2.
  ASSERT_NE(a, b);
  EXPECT_EQ(b->GetControlPointsCount(), 3);
  EXPECT_EQ(b->GetPolygonVertex(0, 2), 2);
}

TEST(FbxMatrix, DecompositionIntoTranslationRotationAndScaling) {
  const KFbxXMatrix m(KFbxVector4(1, 2, 3), KFbxVector4(0, 0, 90), KFbxVector4(2, 3, 4));
  EXPECT_VEC3_NEAR(m.GetT(), 1, 2, 3, 1e-12);
  EXPECT_VEC3_NEAR(m.GetR(), 0, 0, 90, 1e-9);
  EXPECT_VEC3_NEAR(m.GetS(), 2, 3, 4, 1e-12);
  // A 90-degree turn about Z is the quaternion (0, 0, sin 45, cos 45), so both nonzero parts are
  // sqrt(0.5), with the scalar part stored last.
  const KFbxQuaternion q = m.GetQ();
  EXPECT_NEAR(q[0], 0, 1e-12);
  EXPECT_NEAR(q[1], 0, 1e-12);
  EXPECT_NEAR(q[2], std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(q[3], std::sqrt(0.5), 1e-12);

  // Rotation and translation removed: only the scaling is left.
  KFbxXMatrix s = m;
  s.SetR(KFbxVector4(0, 0, 0));
  s.SetT(KFbxVector4(0, 0, 0));
  // After SetR and SetT, the scaling must survive unchanged, so (1, 1, 1) maps to exactly (2, 3,
  // 4).
  EXPECT_VEC3_NEAR(s.MultT(KFbxVector4(1, 1, 1)), 2, 3, 4, 1e-12);

  // A general rotation survives Euler angles and the quaternion.
  const KFbxXMatrix r(KFbxVector4(0, 0, 0), KFbxVector4(30, -50, 120), KFbxVector4(1, 1, 1));
  // Y at -50 degrees stays clear of plus or minus 90, so the three Euler angles must come back as
  // given.
  EXPECT_VEC3_NEAR(r.GetR(), 30, -50, 120, 1e-9);
  KFbxXMatrix fromQ;
  // Rebuilding from the quaternion alone must reproduce all 16 entries of r, including its bottom
  // row and translation column.
  fromQ.SetQ(r.GetQ());
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(fromQ.Get(i, j), r.Get(i, j), 1e-12);

  // A mirror negates all three factors; recomposing gives the matrix back.
  const KFbxXMatrix mirror(KFbxVector4(0, 0, 0), KFbxVector4(10, 20, 30), KFbxVector4(-2, 1, 1));
  // Both factor sets have the same sign of product: (-2)(1)(1) = -2 and (-2)(-1)(-1) = -2. The
  // extra sign flip on Y and Z equals a half turn about X, so the rotation part must absorb it.
  EXPECT_VEC3_NEAR(mirror.GetS(), -2, -1, -1, 1e-12);
  KFbxXMatrix again = mirror;
  // Setting the decomposed scaling back must rebuild the original matrix, so decomposition and
  // recomposition round-trip even with a negative determinant.
  again.SetS(mirror.GetS());
  const KFbxXMatrix identity = mirror * mirror.Inverse();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(again.Get(i, j), mirror.Get(i, j), 1e-12);
      EXPECT_NEAR(identity.Get(i, j), i == j ? 1.0 : 0.0, 1e-12);
    }
}

TEST(FbxTemplates, DefaultsComeFromTheTemplateOfTheObjectsClass) {
  LoadedFile file(fixture("templates.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  // Defaulted takes its scaling of 3 from its class's template, while Own sets its own value of 1.
  EXPECT_VEC3_NEAR(file.node("Defaulted")->GetGlobalFromDefaultTake().GetS(), 3, 3, 3, 1e-12);
  EXPECT_VEC3_NEAR(file.node("Own")->GetGlobalFromDefaultTake().GetS(), 1, 1, 1, 1e-12);

  KFbxLight* light = file.node("Own")->GetLight();
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->GetLightType(), KFbxLight::eSPOT);
  EXPECT_EQ(light->GetIntensity(), 50.0) << "the FbxLight template, not the FbxCamera one";
  // The tolerance of 0 requires the template's colour to come through exactly.
  EXPECT_VEC3_NEAR(light->GetColor(), 0.5, 0.5, 1, 0);

  KFbxNode* node = file.node("Defaulted");
  ASSERT_EQ(node->GetMaterialCount(), 2);
  auto* fromTemplate = dynamic_cast<KFbxSurfacePhong*>(node->GetMaterial(0));
  auto* overridden = dynamic_cast<KFbxSurfacePhong*>(node->GetMaterial(1));
  ASSERT_NE(fromTemplate, nullptr) << "the template's ShadingModel makes it Phong";
  ASSERT_NE(overridden, nullptr);
  // Diffuse, specular and shininess all come from the material template, because the object sets
  // none of them.
  EXPECT_VEC3_NEAR(fromTemplate->GetDiffuseColor(), 0.1, 0.2, 0.3, 0);
  EXPECT_EQ(fromTemplate->GetSpecularFactor(), 0.5);
  EXPECT_EQ(fromTemplate->GetShininessExponent(), 12.0);
  // Neither the object nor the template: the FBX default.
  EXPECT_VEC3_NEAR(fromTemplate->GetAmbientColor(), 0.2, 0.2, 0.2, 0);
  EXPECT_VEC3_NEAR(overridden->GetDiffuseColor(), 1, 1, 1, 0);
  // The override replaces only the diffuse colour. The specular factor still comes from the
  // template, so properties merge one by one rather than all or nothing.
  EXPECT_EQ(overridden->GetSpecularFactor(), 0.5);

  // The node's materials appear as a material element even though the mesh has none.
  KFbxMesh* mesh = node->GetMesh();
  ASSERT_EQ(mesh->GetLayerIndex(KFbxLayerElement::eMATERIAL), 0);
  // The layer's direct array holds the same object as GetMaterial(0), not a copy of it.
  EXPECT_EQ(mesh->GetLayer(0)->GetMaterials()->GetDirectArray().GetAt(0), fromTemplate);
}

TEST(FbxSurfaces, LambertAndPhongMaterials) {
  LoadedFile file(fixture("surfaces.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  KFbxMesh* table = file.mesh("Table");
  const int layer = table->GetLayerIndex(KFbxLayerElement::eMATERIAL);
  ASSERT_EQ(layer, 0);
  auto* shiny = dynamic_cast<KFbxSurfacePhong*>(table->GetLayer(layer)->GetMaterials()->GetDirectArray().GetAt(0));
  ASSERT_NE(shiny, nullptr);
  EXPECT_VEC3_NEAR(shiny->GetAmbientColor(), 0.5, 0.5, 0.5, 0);
  EXPECT_EQ(shiny->GetAmbientFactor(), 0.5);
  EXPECT_VEC3_NEAR(shiny->GetDiffuseColor(), 0.8, 0.6, 0.4, 0);
  EXPECT_EQ(shiny->GetDiffuseFactor(), 0.5);
  // The Phong material's transparency must read 0.
  EXPECT_EQ(shiny->GetTransparencyFactor(), 0.0);
  EXPECT_VEC3_NEAR(shiny->GetSpecularColor(), 1, 1, 1, 0);
  EXPECT_EQ(shiny->GetSpecularFactor(), 0.5);
  EXPECT_EQ(shiny->GetShininessExponent(), 20.0);

  KFbxSurfaceMaterial* clay = file.node("Pot")->GetMaterial(0);
  ASSERT_NE(dynamic_cast<KFbxSurfaceLambert*>(clay), nullptr);
  EXPECT_EQ(dynamic_cast<KFbxSurfacePhong*>(clay), nullptr) << "a Lambert material has no specular part";
  // The static_cast is valid only because the assertion above already proved that clay is a
  // Lambert.
  EXPECT_EQ(static_cast<KFbxSurfaceLambert*>(clay)->GetTransparencyFactor(), 0.25);
}

TEST(FbxSurfaces, DiffuseTexturesAppearOnLayerZero) {
  LoadedFile file(fixture("surfaces.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  struct Case {
    const char* mesh;
    const char* fileName;
    double scaleU, scaleV;
  };
  // Pot's path ends in a backslash and is expected back verbatim, so the reader does not trim the
  // stored name.
  const Case cases[] = {{"Table", "C:\\maps\\wood.tga", 2, 3}, {"Pot", "maps\\bark.tga\\", 1, 1}};
  for (const Case& c : cases) {
    KFbxMesh* mesh = file.mesh(c.mesh);
    ASSERT_EQ(mesh->GetLayerIndex(KFbxLayerElement::eDIFFUSE_TEXTURES), 0) << c.mesh;
    const KFbxLayerElementTexture* element = mesh->GetLayer(0)->GetTextures(KFbxLayerElement::eDIFFUSE_TEXTURES);
    // One texture serves the whole mesh, so the direct array must hold exactly one entry.
    EXPECT_EQ(element->GetMappingMode(), KFbxLayerElement::eALL_SAME);
    EXPECT_EQ(element->GetReferenceMode(), KFbxLayerElement::eINDEX_TO_DIRECT);
    ASSERT_EQ(element->GetDirectArray().GetCount(), 1);
    const KFbxTexture* texture = element->GetDirectArray().GetAt(0);
    EXPECT_STREQ(texture->GetFileName().Buffer(), c.fileName) << "FileName, else RelativeFilename";
    EXPECT_EQ(texture->GetScaleU(), c.scaleU);
    EXPECT_EQ(texture->GetScaleV(), c.scaleV);
  }
}

TEST(FbxSurfaces, KStringSplitsAtBackslashesOnly) {
  struct Case {
    const char* name;
    int tokens;
    const char* last;
  };
  const Case cases[] = {
      {"C:\\maps\\wood.tga", 3, "wood.tga"}, {"wood.tga", 1, "wood.tga"}, {"maps\\wood.tga\\", 2, "wood.tga"},
      {"maps/wood.tga", 1, "maps/wood.tga"}, {"", 0, ""},                  {"\\\\", 0, ""},
  };
  for (const Case& c : cases) {
    const KString name(c.name);
    EXPECT_EQ(name.GetTokenCount('\\'), c.tokens) << c.name;
    // With 0 tokens the index is -1, and GetToken must then yield an empty string, so the result
    // is just "textures/". For the first case, GetToken(2) gives "textures/wood.tga".
    EXPECT_STREQ((KString("textures/") + name.GetToken(c.tokens - 1, '\\')).Buffer(),
                 (std::string("textures/") + c.last).c_str());
  }
}

TEST(FbxSurfaces, LightsAndAttributeTypes) {
  LoadedFile file(fixture("surfaces.fbx"));
  ASSERT_TRUE(file.ok()) << file.errorText();
  struct Case {
    const char* node;
    int type;
    double r, g, b, intensity;
  };
  const Case lights[] = {{"Bulb", 0, 1, 0.5, 0.25, 200}, {"Sun", 1, 1, 1, 1, 100}, {"Spot", 2, 1, 1, 1, 1}};
  for (const Case& c : lights) {
    KFbxNode* node = file.node(c.node);
    ASSERT_EQ(node->GetNodeAttribute()->GetAttributeType(), KFbxNodeAttribute::eLIGHT) << c.node;
    const KFbxLight* light = node->GetLight();
    // The light types are compared as plain integers 0, 1 and 2, one for each fixture light.
    EXPECT_EQ(light->GetLightType(), c.type) << c.node;
    EXPECT_VEC3_NEAR(light->GetColor(), c.r, c.g, c.b, 0);
    EXPECT_EQ(light->GetIntensity(), c.intensity);
  }
  EXPECT_VEC3_NEAR(file.node("Bulb")->GetGlobalFromDefaultTake().GetT(), 0, 0, 5, 0);
  EXPECT_EQ(file.node("MSstart")->GetNodeAttribute()->GetAttributeType(), KFbxNodeAttribute::eNULL);
  EXPECT_EQ(file.node("Table")->GetNodeAttribute()->GetAttributeType(), KFbxNodeAttribute::eMESH);
  // Bare has no attribute at all, and GetMesh must then return null instead of failing.
  EXPECT_EQ(file.node("Bare")->GetNodeAttribute(), nullptr);
  EXPECT_EQ(file.node("Bare")->GetMesh(), nullptr);
}

TEST(FbxReaderChoice, ExtensionIgnoresCaseAndFallsBackToTheDefault) {
  KFbxSdkManager* manager = KFbxSdkManager::CreateKFbxSdkManager();
  ASSERT_NE(manager, nullptr);
  KFbxIOPluginRegistry* registry = manager->GetIOPluginRegistry();
  EXPECT_STREQ(registry->GetReaderFormatExtension(0), "fbx");
  for (const char* path : {"levels/level1.FBX", "a.fbx", "a.FbX", "no_extension", "a.obj", "dir.fbx/file"})
    EXPECT_EQ(registry->DetectReaderFileFormat(path), registry->GetNativeReaderFormat()) << path;
  KFbxImporter* importer = manager->CreateKFbxImporter("");
  // An index equal to the count is one past the last reader, so it must be rejected.
  EXPECT_FALSE(importer->SetFileFormat(registry->GetReaderFormatCount()));
  int major = 0, minor = 0, revision = 0;
  KFbxSdkManager::GetFileFormatVersion(major, minor, revision);
  // The three parts pack as major * 1000 + minor * 100 + revision, so 7, 4, 0 would give 7400.
  // This packing is unambiguous only while minor stays below 10 and revision below 100.
  EXPECT_EQ(major * 1000 + minor * 100 + revision, kFbxNewestVersion);
  manager->Destroy();  // takes the importer with it
}

}  // namespace
