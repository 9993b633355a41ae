/*
 * Implements the scene's ownership of its objects, the node lookups and the default-take
 * transforms. A scene keeps every object in one owning list and builds a new empty root each time
 * it is cleared, so GetRootNode never returns null. TakeContents moves that list and root across
 * and leaves the source cleared. Node transforms are rebuilt from the stored properties on each
 * call, with nothing cached, and the global one walks the parent chain up to the root.
 */
#include "platform/fbx/kfbx_scene.h"

#include "platform/fbx/kfbx_mesh.h"
#include "platform/fbx/kfbx_sdk_manager.h"
#include "platform/fbx/kfbx_surface.h"

KFbxScene::KFbxScene(std::string name) : KFbxObject(std::move(name)) { Clear(); }

KFbxScene::~KFbxScene() = default;

void KFbxScene::Clear() {
  // Clearing the list destroys every adopted object, so any pointer taken from this scene before
  // the call dangles afterwards.
  objects_.clear();
  root_ = Adopt(std::make_unique<KFbxNode>("RootNode"));
}

void KFbxScene::TakeContents(KFbxScene& other) {
  objects_ = std::move(other.objects_);
  root_ = other.root_;
  // After the move, other.objects_ is valid but unspecified; Clear empties it and gives other a
  // root of its own, so other no longer shares this scene's root.
  other.Clear();
}

void KFbxObject::Destroy() {
  // Objects adopted by a scene have no manager and return here untouched; otherwise DestroyObject
  // frees this object, so nothing may use it after the call.
  if (manager_) manager_->DestroyObject(this);
}

KFbxMesh* KFbxNode::GetMesh() const { return dynamic_cast<KFbxMesh*>(attribute_); }

KFbxLight* KFbxNode::GetLight() const { return dynamic_cast<KFbxLight*>(attribute_); }

KFbxNode* KFbxNode::GetChild(int index) const {
  return index >= 0 && index < GetChildCount() ? children_[index] : nullptr;
}

KFbxSurfaceMaterial* KFbxNode::GetMaterial(int index) const {
  return index >= 0 && index < GetMaterialCount() ? materials_[index] : nullptr;
}

KFbxXMatrix KFbxNode::GetLocalFromDefaultTake() const {
  const Transform& t = transform_;
  auto negate = [](const KFbxVector4& v) { return KFbxVector4(-v[0], -v[1], -v[2], 1.0); };
  // The leftmost factor applies to a point first, which is also why the global composition appends
  // parents on the right; negate gives each pivot's inverse translation while keeping w at 1.
  return KFbxXMatrix::Translation(negate(t.scalingPivot)) * KFbxXMatrix::Scaling(t.scaling) *
         KFbxXMatrix::Translation(t.scalingPivot) * KFbxXMatrix::Translation(t.scalingOffset) *
         KFbxXMatrix::Translation(negate(t.rotationPivot)) *
         KFbxXMatrix::Rotation(t.postRotation).Inverse() * KFbxXMatrix::Rotation(t.rotation, t.rotationOrder) *
         KFbxXMatrix::Rotation(t.preRotation) * KFbxXMatrix::Translation(t.rotationPivot) *
         KFbxXMatrix::Translation(t.rotationOffset) * KFbxXMatrix::Translation(t.translation);
}

KFbxXMatrix KFbxNode::GetGlobalFromDefaultTake() const {
  KFbxXMatrix global = GetLocalFromDefaultTake();
  // Each ancestor's local matrix is multiplied on the right, so for a grandchild the order is its
  // own local, then the parent's, then the grandparent's, up to and including the root node's.
  for (const KFbxNode* n = parent_; n; n = n->parent_) global = global * n->GetLocalFromDefaultTake();
  return global;
}

KFbxVector4& KFbxNode::GetDefaultT(KFbxVector4& translation) const { return translation = transform_.translation; }
KFbxVector4& KFbxNode::GetDefaultR(KFbxVector4& rotation) const { return rotation = transform_.rotation; }
KFbxVector4& KFbxNode::GetDefaultS(KFbxVector4& scaling) const { return scaling = transform_.scaling; }

KFbxVector4 KFbxNode::GetGeometricTranslation(EPivotSet) const { return transform_.geometricTranslation; }
KFbxVector4 KFbxNode::GetGeometricRotation(EPivotSet) const { return transform_.geometricRotation; }
KFbxVector4 KFbxNode::GetGeometricScaling(EPivotSet) const { return transform_.geometricScaling; }
