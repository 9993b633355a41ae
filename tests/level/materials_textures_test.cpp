// Materials and textures of the shipped level and models: every mesh's
// material lights the ambient pass, every texture a material names is a
// file directly under data/textures/ that our TGA reader decodes, and every
// texture file there is used.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/material.h"
#include "import/material_conversion.h"
#include "import/texture_lookup.h"
#include "platform/tga/targa.h"
#include "shipped_data.h"

using leveltest::ShippedFile;

namespace {

std::vector<std::string> shippedFiles() {
  std::vector<std::string> files = {leveltest::levelPath()};
  for (const std::string& model : leveltest::shippedModels()) files.push_back(leveltest::modelPath(model));
  return files;
}

// Every mesh node of every shipped file, with the file it came from.
template <class Visit>
void forEachMesh(Visit visit) {
  for (const std::string& path : shippedFiles()) {
    ShippedFile file(path);
    ASSERT_TRUE(file.ok()) << path << ": " << file.error();
    for (KFbxNode* node : file.meshNodes()) visit(path, node);
  }
}

// Decodes a file as the texture loader does (read, then convert to 24-bit
// BGR); header gets the file's own header fields. False when either fails.
bool decode(const std::string& path, targa::Image& header, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open";
    return false;
  }
  targa::Image image;
  const int code = targa::readImage(file, &image);
  std::fclose(file);
  header = image;
  header.imageId = header.colorMap = header.pixels = nullptr;
  if (code == targa::OK) {
    const int converted = targa::convertToBgr24(&image);
    if (converted != targa::OK) error = targa::errorText(converted);
  } else {
    error = targa::errorText(code);
  }
  std::free(image.imageId);
  std::free(image.colorMap);
  std::free(image.pixels);
  return error.empty();
}

// The ambient pass draws every mesh with its ambient colour times the global
// ambient light: a black ambient colour would leave the mesh black there.
TEST(ShippedMaterials, EveryMeshHasAnAmbientColour) {
  int meshes = 0;
  forEachMesh([&](const std::string& path, KFbxNode* node) {
    const std::string name = node->GetName();
    if (name[0] == 'T' || name[0] == 'Z') return;  // zones and compound parts are never drawn
    Material material;
    readMaterial(node->GetMesh(), material);
    EXPECT_GT(material.ambient[0] + material.ambient[1] + material.ambient[2], 0.05f) << path << ": " << name;
    ++meshes;
  });
  EXPECT_GT(meshes, 40);
}

TEST(ShippedTextures, NamedTexturesExistUnderTexturesAndDecode) {
  std::set<std::string> named;
  forEachMesh([&](const std::string& path, KFbxNode* node) {
    const std::string fileName = leveltest::diffuseTextureFileName(*node->GetMesh());
    if (fileName.empty()) return;
    // The import looks for the last part of the name under textures/.
    const std::string relative = texturePath(KString(fileName.c_str()));
    EXPECT_TRUE(std::filesystem::is_regular_file(leveltest::dataPath(relative)))
        << path << ": " << node->GetName() << " names " << fileName;
    named.insert(relative);
  });
  EXPECT_GE(named.size(), 10u);
  for (const std::string& relative : named) {
    targa::Image image;
    std::string error;
    EXPECT_TRUE(decode(leveltest::dataPath(relative), image, error)) << relative << ": " << error;
    EXPECT_GT(image.width, 0);
    EXPECT_GT(image.height, 0);
  }
}

// Every file under data/textures/ is used, and between them they cover the
// kinds the loader reads: 24 and 32 bits, raw and run-length, stored either way up.
TEST(ShippedTextures, EveryTextureFileIsUsedAndTheKindsAreCovered) {
  std::set<std::string> named;
  forEachMesh([&](const std::string&, KFbxNode* node) {
    const std::string fileName = leveltest::diffuseTextureFileName(*node->GetMesh());
    if (!fileName.empty()) named.insert(texturePath(KString(fileName.c_str())).substr(std::string("textures/").size()));
  });
  std::set<std::pair<int, int>> kinds;  // (image type, depth)
  std::set<bool> topFirst;
  for (const auto& entry : std::filesystem::directory_iterator(leveltest::dataPath("textures"))) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(named.count(name), 1u) << name << " is named by no material";
    targa::Image image;
    std::string error;
    ASSERT_TRUE(decode(entry.path().string(), image, error)) << name << ": " << error;
    kinds.insert({image.imageType, image.pixelDepth});
    topFirst.insert((image.descriptor & targa::DESC_TOP_TO_BOTTOM) != 0);
  }
  const std::set<std::pair<int, int>> wanted = {{2, 24}, {2, 32}, {10, 24}, {10, 32}};
  EXPECT_EQ(kinds, wanted);
  EXPECT_EQ(topFirst.size(), 2u);
}

}  // namespace
