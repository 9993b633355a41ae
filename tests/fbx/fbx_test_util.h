#pragma once
// Loading fixtures through the reader's public entry points, and small helpers
// shared by the FBX reader's tests.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fbx/fbxsdk.h"

namespace fbxtest {

inline std::string fixture(const std::string& name) { return std::string(KUVO_TEST_DATA) + "/" + name; }

inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One file opened the way the level import opens it: manager, reader chosen by
// extension, Initialize, Import.
class LoadedFile {
 public:
  explicit LoadedFile(const std::string& path) {
    manager_ = KFbxSdkManager::CreateKFbxSdkManager();
    scene_ = manager_->CreateKFbxScene("");
    KFbxImporter* importer = manager_->CreateKFbxImporter("");
    importer->SetFileFormat(manager_->GetIOPluginRegistry()->DetectReaderFileFormat(path.c_str()));
    initialized_ = importer->Initialize(path.c_str());
    errorId_ = importer->GetLastErrorID();
    errorText_ = importer->GetLastErrorString();
    importer->GetFileVersion(version_[0], version_[1], version_[2]);
    imported_ = importer->Import(scene_);
    importer->Destroy();
  }
  ~LoadedFile() { manager_->Destroy(); }
  LoadedFile(const LoadedFile&) = delete;
  LoadedFile& operator=(const LoadedFile&) = delete;

  bool ok() const { return initialized_ && imported_; }
  int errorId() const { return errorId_; }
  const std::string& errorText() const { return errorText_; }
  const int* version() const { return version_; }
  KFbxScene* scene() const { return scene_; }
  KFbxNode* root() const { return scene_->GetRootNode(); }
  // The first node of that name, depth first; fails the test when missing.
  KFbxNode* node(const std::string& name) const {
    KFbxNode* found = find(root(), name);
    EXPECT_NE(found, nullptr) << "no node " << name;
    return found;
  }
  KFbxMesh* mesh(const std::string& name) const {
    KFbxNode* n = node(name);
    KFbxMesh* m = n ? n->GetMesh() : nullptr;
    EXPECT_NE(m, nullptr) << name << " has no mesh";
    return m;
  }

 private:
  static KFbxNode* find(KFbxNode* n, const std::string& name) {
    if (name == n->GetName()) return n;
    for (int i = 0; i < n->GetChildCount(); ++i)
      if (KFbxNode* f = find(n->GetChild(i), name)) return f;
    return nullptr;
  }

  KFbxSdkManager* manager_ = nullptr;
  KFbxScene* scene_ = nullptr;
  bool initialized_ = false, imported_ = false;
  int errorId_ = 0;
  std::string errorText_;
  int version_[3] = {0, 0, 0};
};

// The geometric offset of a node as the import composes it: scaled, then
// rotated (X, Y, Z), then translated.
inline KFbxXMatrix geometricOffset(KFbxNode* node) {
  return KFbxXMatrix(node->GetGeometricTranslation(KFbxNode::eSOURCE_SET),
                     node->GetGeometricRotation(KFbxNode::eSOURCE_SET),
                     node->GetGeometricScaling(KFbxNode::eSOURCE_SET));
}

#define EXPECT_VEC3_NEAR(v, x, y, z, tolerance) \
  do {                                          \
    const auto& v_ = (v);                       \
    EXPECT_NEAR(v_[0], (x), (tolerance));       \
    EXPECT_NEAR(v_[1], (y), (tolerance));       \
    EXPECT_NEAR(v_[2], (z), (tolerance));       \
  } while (0)

}  // namespace fbxtest
