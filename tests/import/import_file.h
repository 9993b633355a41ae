#pragma once
// Test helpers of the import: one FBX file opened as the import opens it, with
// the shared geometry converter made for the file's lifetime, and a MeshData
// record freed the way MeshGeometry frees it.

#include <gtest/gtest.h>

#include <string>

#include "engine/mesh_data.h"
#include "import/fbx_sdk_objects.h"
#include "platform/fbx/fbxsdk.h"

namespace importtest {

inline std::string fixture(const std::string& name) { return std::string(KUVO_TEST_DATA) + "/" + name; }

class ImportFile {
 public:
  explicit ImportFile(const std::string& path) {
    manager_ = KFbxSdkManager::CreateKFbxSdkManager();
    fbxGeometryConverter = manager_->CreateKFbxGeometryConverter("");
    scene_ = manager_->CreateKFbxScene("");
    KFbxImporter* importer = manager_->CreateKFbxImporter("");
    importer->SetFileFormat(manager_->GetIOPluginRegistry()->DetectReaderFileFormat(path.c_str()));
    ok_ = importer->Initialize(path.c_str()) && importer->Import(scene_);
    error_ = importer->GetLastErrorString();
    importer->Destroy();
  }
  ~ImportFile() {
    fbxGeometryConverter = nullptr;
    manager_->Destroy();
  }
  ImportFile(const ImportFile&) = delete;
  ImportFile& operator=(const ImportFile&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // The top-level node of that name; fails the test when there is none.
  KFbxNode* node(const std::string& name) const {
    KFbxNode* root = scene_->GetRootNode();
    for (int i = 0; i < root->GetChildCount(); ++i)
      if (name == root->GetChild(i)->GetName()) return root->GetChild(i);
    ADD_FAILURE() << "no node " << name;
    return nullptr;
  }
  // The node's mesh after triangulating it in place, as every caller does.
  KFbxMesh* triangulated(const std::string& name) const {
    KFbxNode* n = node(name);
    if (n == nullptr || !fbxGeometryConverter->TriangulateInPlace(n)) {
      ADD_FAILURE() << name << " has no mesh";
      return nullptr;
    }
    return n->GetMesh();
  }

 private:
  KFbxSdkManager* manager_ = nullptr;
  KFbxScene* scene_ = nullptr;
  bool ok_ = false;
  std::string error_;
};

// A record filled by buildMeshData that no MeshGeometry took over.
struct OwnedMeshData {
  MeshData* data = new MeshData{};
  OwnedMeshData() = default;
  OwnedMeshData(const OwnedMeshData&) = delete;
  OwnedMeshData& operator=(const OwnedMeshData&) = delete;
  ~OwnedMeshData() {
    delete[] data->positions;
    delete[] data->normals;
    delete[] data->texCoords;
    delete[] data->edges;
    delete data;
  }
  MeshData* operator->() const { return data; }
};

}  // namespace importtest
