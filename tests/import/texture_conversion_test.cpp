// Mesh conversion with textures, in a real OpenGL context (the test
// program's one window; Xvfb and Mesa under ./test): the texture lookup,
// texture coordinates by polygon vertex and by control point, the rule for
// which texture element counts, the console lines, and a Blender file end to end.

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/mesh_geometry.h"
#include "engine/texture.h"
#include "import/material_conversion.h"
#include "import/mesh_conversion.h"
#include "import/transforms.h"
#include "gl_test.h"
#include "import_file.h"

using importtest::fixture;
using importtest::ImportFile;
using importtest::OwnedMeshData;

namespace {

class TextureConversionTest : public GlTest {
 protected:
  // Texture paths are relative to the working directory, as in the game:
  // the test data holds textures/wood.tga. Rows of texels are byte-packed,
  // as the game's fixed state leaves them.
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(KUVO_TEST_DATA);
  }
  void TearDown() override {
    releaseTextures();
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    GlTest::TearDown();
  }

  // Converts a mesh with the identity transform and returns what it printed.
  static std::string convert(KFbxMesh* mesh, Texture*& texture, MeshData* data) {
    testing::internal::CaptureStdout();
    buildMeshData(KFbxXMatrix(), texture, data, mesh);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  }

  static GLint bufferBytes(const MeshData* data) {
    GLint size = 0;
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, data->vbo);
    glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return size;
  }

 private:
  std::filesystem::path previous_;
};


TEST_F(TextureConversionTest, CoordinatesByPolygonVertexAndControlPointScaledByTheTexture) {
  ImportFile file(fixture("textures.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  struct Case {
    const char* mesh;
    double uv[6];
  } cases[] = {
      // "Scaling" (2, 3): UV indices 1, 0, 2 into (0.5 0.5) (0.25 0.75) (1 0).
      {"ByCorner", {0.5, 2.25, 1.0, 1.5, 2.0, 0.0}},
      // UVs stored in corner order without an index array.
      {"DirectCorners", {2 * 0.1, 0.2 * 3, 2 * 0.3, 0.4 * 3, 2 * 0.5, 0.6 * 3}},
      // Corners at control points 2, 0, 1: (0 1) (0 0) (1 0); v is not flipped.
      {"ByPoint", {0.0, 3.0, 0.0, 0.0, 2.0, 0.0}},
  };
  Texture* first = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    OwnedMeshData out;
    Texture* texture = nullptr;
    EXPECT_EQ(convert(file.triangulated(c.mesh), texture, out.data), "");
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->loaded);
    EXPECT_EQ(texture->width, 2);
    if (first == nullptr) first = texture;
    EXPECT_EQ(texture, first) << "one cached texture for one path";
    ASSERT_NE(out->texCoords, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(out->texCoords[i], c.uv[i]) << i;
  }
  EXPECT_EQ(textureCache.size(), 1u);
  EXPECT_EQ(textureCache.count("textures/wood.tga"), 1u);
}

TEST_F(TextureConversionTest, ForwardSlashFileNameFindsTheTextureByItsLastPart) {
  ImportFile file(fixture("textures.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  OwnedMeshData out;
  Texture* texture = nullptr;
  EXPECT_EQ(convert(file.triangulated("Slashed"), texture, out.data), "");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(textureCache.count("textures/wood.tga"), 1u);
  ASSERT_NE(out->texCoords, nullptr);
  EXPECT_DOUBLE_EQ(out->texCoords[2], 1.0);  // "Scaling" left at 1
}

// A relative name with forward slashes names a folder under textures/; a
// name that climbs out of textures/ is refused like a missing file, though
// from here it would reach a real texture.
TEST_F(TextureConversionTest, RelativeFoldersStayUnderTexturesAndDotDotIsRefused) {
  ImportFile file(fixture("textures.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  {
    OwnedMeshData out;
    Texture* texture = nullptr;
    EXPECT_EQ(convert(file.triangulated("Subfolder"), texture, out.data), "");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(textureCache.count("textures/maps/wood.tga"), 1u);
    EXPECT_NE(out->texCoords, nullptr);
  }
  OwnedMeshData out;
  Texture* texture = nullptr;
  EXPECT_EQ(convert(file.triangulated("Escaping"), texture, out.data),
            "Unable to load Texture textures/../../data/textures/wood.tga: the name leads outside textures/\n");
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(out->texCoords, nullptr);
  EXPECT_EQ(textureCache.size(), 1u) << "nothing else was loaded";
}

TEST_F(TextureConversionTest, UnsupportedUVMappingPrintsItsModeAndLeavesTheMeshUntextured) {
  ImportFile file(fixture("textures.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  struct Case {
    const char* mesh;
    const char* line;
  } cases[] = {
      {"ByFace", "Unable to handle Mapping Mode: 3!\n"},
      {"AllSameUV", "Unable to handle Mapping Mode: 5!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    OwnedMeshData out;
    Texture* texture = nullptr;
    EXPECT_EQ(convert(file.triangulated(c.mesh), texture, out.data), c.line);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(out->texCoords, nullptr);
    // The mesh itself is still converted.
    ASSERT_EQ(out->vertexCount, 3u);
    EXPECT_EQ(out->positions[3], 1.0);
    EXPECT_EQ(out->edgeCount, 3u);
  }
  EXPECT_TRUE(textureCache.empty());
}

TEST_F(TextureConversionTest, MeshesWithoutUsableTexturesStayUntexturedSilently) {
  ImportFile file(fixture("textures.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  // No UV set for the texture, a UV index past the UV array, UVs but no texture.
  for (const char* name : {"NoUV", "BadIndex", "Plain"}) {
    SCOPED_TRACE(name);
    OwnedMeshData out;
    Texture* texture = nullptr;
    EXPECT_EQ(convert(file.triangulated(name), texture, out.data), "");
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(out->texCoords, nullptr);
    EXPECT_EQ(out->vertexCount, 3u);
  }
  EXPECT_TRUE(textureCache.empty());
}

TEST_F(TextureConversionTest, OnlyOneTextureForTheWholeMeshCounts) {
  struct Case {
    const char* what;
    KFbxLayerElement::EMappingMode mapping;
    KFbxLayerElement::EReferenceMode reference;
    bool empty;
    bool textured;
  } cases[] = {
      {"all same, index to direct", KFbxLayerElement::eALL_SAME, KFbxLayerElement::eINDEX_TO_DIRECT, false, true},
      {"all same, direct", KFbxLayerElement::eALL_SAME, KFbxLayerElement::eDIRECT, false, true},
      {"all same, index", KFbxLayerElement::eALL_SAME, KFbxLayerElement::eINDEX, false, false},
      {"by polygon", KFbxLayerElement::eBY_POLYGON, KFbxLayerElement::eINDEX_TO_DIRECT, false, false},
      {"no texture in the element", KFbxLayerElement::eALL_SAME, KFbxLayerElement::eINDEX_TO_DIRECT, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportFile file(fixture("textures.fbx"));
    ASSERT_TRUE(file.ok()) << file.error();
    KFbxMesh* mesh = file.triangulated("ByCorner");
    ASSERT_NE(mesh, nullptr);
    KFbxLayerElementTexture* element = mesh->GetLayer(0)->GetTextures(KFbxLayerElement::eDIFFUSE_TEXTURES);
    ASSERT_NE(element, nullptr);
    element->SetMappingMode(c.mapping);
    element->SetReferenceMode(c.reference);
    if (c.empty) element->GetDirectArray().Items().clear();
    OwnedMeshData out;
    Texture* texture = nullptr;
    EXPECT_EQ(convert(mesh, texture, out.data), "");
    EXPECT_EQ(texture != nullptr, c.textured);
    EXPECT_EQ(out->texCoords != nullptr, c.textured);
  }
}

TEST_F(TextureConversionTest, MissingTextureFileGivesAnUntexturedMeshAndTheShortVertexLayout) {
  ImportFile file(fixture("textures.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  Texture* texture = nullptr;
  auto* missing = new MeshData{};
  const std::string printed = convert(file.triangulated("Missing"), texture, missing);
  EXPECT_EQ(printed.rfind("Unable to load Texture textures/missing.tga: ", 0), 0u) << printed;
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(missing->texCoords, nullptr);
  MeshGeometry untextured(missing);  // takes the record over
  EXPECT_EQ(bufferBytes(missing), 48 * 3);

  auto* wood = new MeshData{};
  convert(file.triangulated("ByCorner"), texture, wood);
  ASSERT_NE(texture, nullptr);
  MeshGeometry textured(wood);
  EXPECT_EQ(bufferBytes(wood), 64 * 3);
}

// A file exported by Blender: its floor has a texture named by an absolute
// path with forward slashes, normals per polygon vertex, an object scale in
// its global transform, and a transparent box.
TEST_F(TextureConversionTest, BlenderSceneConvertsEndToEnd) {
  ImportFile file(std::string(KUVO_SOURCE_DIR) + "/tests/fbx/data/blender_scene.fbx");
  ASSERT_TRUE(file.ok()) << file.error();
  KFbxNode* floor = file.node("Wfloor");
  ASSERT_NE(floor, nullptr);
  KFbxXMatrix offset;
  geometricTransform(floor, offset);
  const KFbxXMatrix transform = offset * floor->GetGlobalFromDefaultTake();
  OwnedMeshData out;
  Texture* texture = nullptr;
  testing::internal::CaptureStdout();
  buildMeshData(transform, texture, out.data, file.triangulated("Wfloor"));
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(textureCache.count("textures/wood.tga"), 1u);
  ASSERT_NE(out->texCoords, nullptr);

  // A box scaled (4, 4, 0.5) about (0, 0, -1): every corner on its surface,
  // every normal of unit length pointing out of it, every edge shared.
  ASSERT_EQ(out->vertexCount, 36u);
  const KFbxVector4 centre = floor->GetGlobalFromDefaultTake().GetT();
  for (uint32_t c = 0; c < out->vertexCount; ++c) {
    const double* p = &out->positions[3 * c];
    const double* n = &out->normals[3 * c];
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0, 1e-6);
    const double outward = n[0] * (p[0] - centre[0]) + n[1] * (p[1] - centre[1]) + n[2] * (p[2] - centre[2]);
    EXPECT_GT(outward, 0.0) << "corner " << c;
  }
  ASSERT_EQ(out->edgeCount, 18u);
  for (uint32_t i = 0; i < out->edgeCount; ++i) EXPECT_GE(out->edges[i].triangle1, 0) << i;

  Material glass;
  readMaterial(file.triangulated("Ibox07"), glass);
  EXPECT_NEAR(glass.diffuse[3], 0.5f, 1e-6);
  EXPECT_NE(glass.diffuse[3], 1.0f);
  Material floorMaterial;
  EXPECT_EQ(readMaterial(file.triangulated("Wfloor"), floorMaterial).diffuse[3], 1.0f);
}

}  // namespace
