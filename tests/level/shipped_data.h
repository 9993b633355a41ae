#pragma once
// The game's shipped data as the level tests read it: data/levels/level1.FBX,
// the model files of data/models/ and the textures of data/textures/, each
// FBX file opened the way the import opens it, and the roles the level walk
// gives the top-level nodes by their names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fbx/fbxsdk.h"

namespace leveltest {

// A file under data/.
inline std::string dataPath(const std::string& relative) {
  return std::string(KUVO_SOURCE_DIR) + "/data/" + relative;
}
inline std::string levelPath() { return dataPath("levels/level1.FBX"); }
inline std::string modelPath(const std::string& name) { return dataPath("models/" + name + ".FBX"); }

// The models the level places and the vehicle's tire, each a file under data/models/.
const std::vector<std::string>& shippedModels();

// One FBX file read into a scene of its own (manager, reader chosen by the
// extension, Initialize, Import), released with the object.
class ShippedFile {
 public:
  explicit ShippedFile(const std::string& path);
  ~ShippedFile();
  ShippedFile(const ShippedFile&) = delete;
  ShippedFile& operator=(const ShippedFile&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  const int* version() const { return version_; }
  KFbxNode* root() const;
  // The direct children of the root, in file order.
  std::vector<KFbxNode*> topLevel() const;
  // The top-level node of that name; fails the test when there is none.
  KFbxNode* node(const std::string& name) const;
  // The first top-level node with a mesh: the model of a model file.
  KFbxNode* firstMesh() const;
  // Every node with a mesh, depth first (children of meshes included).
  std::vector<KFbxNode*> meshNodes() const;

 private:
  KFbxSdkManager* manager_ = nullptr;
  KFbxScene* scene_ = nullptr;
  bool ok_ = false;
  std::string error_;
  int version_[3] = {0, 0, 0};
};

// What the level walk makes of a top-level node.
enum class Role {
  Skipped,     // no attribute
  Start,       // 'M', 'S': the vehicle's start
  Placement,   // 'M', 'L': a model placement
  Marker,      // any other 'M' node
  Trigger,     // a mesh whose name begins with 'T'
  MeshActor,   // any other mesh
  Light,       // a light node
  Other,       // any other attribute: printed and ignored
};
Role roleOf(KFbxNode* node);

// The last two characters of a name: the tag of an actor, placement or zone.
std::string tagOf(const std::string& name);

// The diffuse texture's "FileName" of a mesh's first layer that has one, or "".
std::string diffuseTextureFileName(const KFbxMesh& mesh);

// The mesh's control points through a transform, as world points.
std::vector<KFbxVector4> worldPoints(KFbxNode* node);

}  // namespace leveltest
