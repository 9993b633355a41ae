#pragma once
// Test helpers of the import: one FBX file opened as the import opens it
// (openFbxScene, with the FBX objects made for the file's lifetime when no
// one else made them), and a MeshData record freed the way MeshGeometry
// frees it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/mesh_data.h"
#include "import/fbx_sdk_objects.h"
#include "platform/fbx/fbxsdk.h"

namespace importtest {

inline std::string fixture(const std::string& name) { return std::string(KUVO_TEST_DATA) + "/" + name; }

class ImportFile {
 public:
  // What openFbxScene prints is kept: it prints only when the file cannot be read.
  explicit ImportFile(const std::string& path) : ownsSdk_(fbxManager == nullptr) {
    if (ownsSdk_) createFbxSdk();
    testing::internal::CaptureStdout();
    scene_ = openFbxScene(path.c_str());
    std::fflush(stdout);
    error_ = testing::internal::GetCapturedStdout();
  }
  ~ImportFile() {
    scene_->Destroy();
    if (ownsSdk_) destroyFbxSdk();
  }
  ImportFile(const ImportFile&) = delete;
  ImportFile& operator=(const ImportFile&) = delete;

  bool ok() const { return error_.empty(); }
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
  bool ownsSdk_;
  KFbxScene* scene_ = nullptr;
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
