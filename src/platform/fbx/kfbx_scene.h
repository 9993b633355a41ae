// The FBX scene: the node tree of one file and every object read with it.
#pragma once

#include <memory>
#include <vector>

#include "platform/fbx/kfbx_node.h"

class KFbxScene : public KFbxObject {
 public:
  explicit KFbxScene(std::string name);
  ~KFbxScene() override;

  // Never null; its children are the file's top-level nodes.
  KFbxNode* GetRootNode() const { return root_; }

  // Takes ownership of an object read into this scene and returns it.
  template <class T>
  T* Adopt(std::unique_ptr<T> object) {
    T* raw = object.get();
    objects_.push_back(std::move(object));
    return raw;
  }
  // Removes everything but an empty root.
  void Clear();
  // Moves every object of `other` into this scene; `other` is left empty.
  void TakeContents(KFbxScene& other);

 private:
  std::vector<std::unique_ptr<KFbxObject>> objects_;
  KFbxNode* root_ = nullptr;
};
