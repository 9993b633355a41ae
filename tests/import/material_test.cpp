// Materials read from the first material of a mesh: Lambert and Phong
// colours times their factors, the alpha from the transparency, the defaults.

#include <gtest/gtest.h>

#include "import/material_conversion.h"
#include "import_file.h"

using importtest::fixture;
using importtest::ImportFile;

namespace {

struct Rgba {
  float r, g, b, a;
};

void expectColor(const float* got, Rgba want) {
  EXPECT_FLOAT_EQ(got[0], want.r);
  EXPECT_FLOAT_EQ(got[1], want.g);
  EXPECT_FLOAT_EQ(got[2], want.b);
  EXPECT_FLOAT_EQ(got[3], want.a);
}

TEST(ReadMaterial, LambertAndPhongColoursFactorsAndDefaults) {
  ImportFile file(fixture("materials.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  struct Case {
    const char* mesh;
    Rgba ambient, diffuse, specular;
    float shininess;
  } cases[] = {
      // A Lambert's specular values in the file are not its own: default specular, shininess 0.
      {"Clay", {0.25f, 0.125f, 0.5f, 1}, {0.6f * 0.7f, 0.3f * 0.7f, 0.1f * 0.7f, 0.75f}, {0, 0, 0, 1}, 0},
      {"Shiny", {0, 0, 0, 1}, {0.4f, 0.3f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 1}, 20},
      // The reader's FBX defaults for a Lambert: ambient 0.2, diffuse 0.8, opaque.
      {"Plain", {0.2f, 0.2f, 0.2f, 1}, {0.8f, 0.8f, 0.8f, 1}, {0, 0, 0, 1}, 0},
      // No material at all: the Material defaults.
      {"Bare", {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, 0},
      // Two materials: the first serves the whole mesh.
      {"Two", {0, 0, 0, 1}, {0.4f, 0.3f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 1}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    KFbxMesh* mesh = file.triangulated(c.mesh);
    ASSERT_NE(mesh, nullptr);
    Material material;
    material.ambient[0] = material.diffuse[1] = material.specular[2] = 0.123f;  // overwritten
    material.shininess = 99;
    Material& result = readMaterial(mesh, material);
    EXPECT_EQ(&result, &material);
    expectColor(material.ambient, c.ambient);
    expectColor(material.diffuse, c.diffuse);
    expectColor(material.specular, c.specular);
    EXPECT_FLOAT_EQ(material.shininess, c.shininess);
  }
}

TEST(ReadMaterial, OpaqueMaterialsGiveExactlyOneAndOthersDoNot) {
  ImportFile file(fixture("materials.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  Material material;
  // Exactly 1.0 is what keeps an actor opaque; anything else makes it blendable.
  EXPECT_EQ(readMaterial(file.triangulated("Shiny"), material).diffuse[3], 1.0f);
  EXPECT_EQ(readMaterial(file.triangulated("Plain"), material).diffuse[3], 1.0f);
  EXPECT_EQ(readMaterial(file.triangulated("Clay"), material).diffuse[3], 0.75f);
}

TEST(ReadMaterial, ColourTimesFactorIsFormedInSinglePrecision) {
  ImportFile file(fixture("materials.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  Material material;
  readMaterial(file.triangulated("Clay"), material);
  // Both values rounded to float before the product, not the double product rounded.
  EXPECT_EQ(material.diffuse[0], 0.6f * 0.7f);
  EXPECT_EQ(material.diffuse[2], 0.1f * 0.7f);
}

TEST(ReadMaterial, MaterialElementWithoutMaterialsGivesTheDefaults) {
  ImportFile file(fixture("materials.fbx"));
  ASSERT_TRUE(file.ok()) << file.error();
  KFbxMesh* mesh = file.triangulated("Shiny");
  ASSERT_NE(mesh, nullptr);
  mesh->GetLayer(0)->GetMaterials()->GetDirectArray().Items().clear();
  Material material;
  material.diffuse[3] = 0.5f;
  readMaterial(mesh, material);
  expectColor(material.ambient, {1, 1, 1, 1});
  expectColor(material.diffuse, {1, 1, 1, 1});
  expectColor(material.specular, {0, 0, 0, 1});
  EXPECT_EQ(material.shininess, 0.0f);
}

}  // namespace
