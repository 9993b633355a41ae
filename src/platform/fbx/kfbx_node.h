// Scene objects of the FBX reader: the object base, node attributes and nodes.
//
// A KFbxScene owns every node, attribute, material and texture read from a
// file; pointers between them are plain and stay valid until the scene is
// destroyed. Nodes keep their transform properties as the file gives them and
// compose the global transform on request (no animation: the default state).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/fbx/kfbx_math.h"

namespace fbxfile {
class SceneBuilder;
}
class KFbxSdkManager;
class KFbxMesh;
class KFbxLight;
class KFbxSurfaceMaterial;

class KFbxObject {
 public:
  explicit KFbxObject(std::string name) : name_(std::move(name)) {}
  virtual ~KFbxObject() = default;
  KFbxObject(const KFbxObject&) = delete;
  KFbxObject& operator=(const KFbxObject&) = delete;

  const char* GetName() const { return name_.c_str(); }
  // Objects made by the SDK manager (scene, importer, converter, reader
  // options) are destroyed by this call; objects of a scene go with it and
  // ignore the call.
  void Destroy();

 protected:
  std::string name_;

 private:
  friend class KFbxSdkManager;
  KFbxSdkManager* manager_ = nullptr;
};

class KFbxNodeAttribute : public KFbxObject {
 public:
  // The numbers are the ones the level import prints and tests.
  enum EAttributeType {
    eUNIDENTIFIED = 0,
    eNULL = 1,
    eMARKER = 2,
    eSKELETON = 3,
    eMESH = 4,
    eNURB = 5,
    ePATCH = 6,
    eCAMERA = 7,
    eCAMERA_SWITCHER = 8,
    eLIGHT = 9,
    eOPTICAL_REFERENCE = 10,
    eOPTICAL_MARKER = 11,
    eCONSTRAINT = 12,
    eNURBS_CURVE = 13,
    eTRIM_NURBS_SURFACE = 14,
    eBOUNDARY = 15,
  };
  KFbxNodeAttribute(std::string name, EAttributeType type) : KFbxObject(std::move(name)), type_(type) {}
  EAttributeType GetAttributeType() const { return type_; }

 private:
  EAttributeType type_;
};

class KFbxNode : public KFbxObject {
 public:
  enum EPivotSet { eSOURCE_SET = 0, eDESTINATION_SET = 1 };

  explicit KFbxNode(std::string name) : KFbxObject(std::move(name)) {}

  // Null when the node has none.
  KFbxNodeAttribute* GetNodeAttribute() const { return attribute_; }
  KFbxMesh* GetMesh() const;    // the attribute when it is a mesh, else null
  KFbxLight* GetLight() const;  // the attribute when it is a light, else null

  KFbxNode* GetParent() const { return parent_; }
  int GetChildCount() const { return static_cast<int>(children_.size()); }
  KFbxNode* GetChild(int index) const;  // null outside 0 .. count - 1

  // Materials connected to the node, in file order.
  int GetMaterialCount() const { return static_cast<int>(materials_.size()); }
  KFbxSurfaceMaterial* GetMaterial(int index) const;

  // The node's transform in its parent's frame and in the scene's frame, in
  // the default (unanimated) state. FBX composes a node's local transform,
  // applied to a point in this order, from: the inverse scaling pivot,
  // "Lcl Scaling", the scaling pivot, "ScalingOffset", the inverse rotation
  // pivot, the inverse of "PostRotation", "Lcl Rotation" (in "RotationOrder"),
  // "PreRotation", the rotation pivot, "RotationOffset" and "Lcl Translation".
  // The global transform applies the local one first, then the parent's.
  KFbxXMatrix GetLocalFromDefaultTake() const;
  KFbxXMatrix GetGlobalFromDefaultTake() const;

  // The node's own "Lcl Translation", "Lcl Rotation" (degrees) and "Lcl
  // Scaling" in the default state; each fills its argument and returns it.
  KFbxVector4& GetDefaultT(KFbxVector4& translation) const;
  KFbxVector4& GetDefaultR(KFbxVector4& rotation) const;
  KFbxVector4& GetDefaultS(KFbxVector4& scaling) const;

  // The geometric offset: applied to the node's geometry only. The reader has
  // one pivot set; both sets give the file's values.
  KFbxVector4 GetGeometricTranslation(EPivotSet set) const;
  KFbxVector4 GetGeometricRotation(EPivotSet set) const;
  KFbxVector4 GetGeometricScaling(EPivotSet set) const;

 private:
  friend class fbxfile::SceneBuilder;

  struct Transform {
    KFbxVector4 translation, rotation, scaling{1, 1, 1, 1};
    KFbxVector4 preRotation, postRotation;
    KFbxVector4 rotationPivot, rotationOffset, scalingPivot, scalingOffset;
    int rotationOrder = 0;
    KFbxVector4 geometricTranslation, geometricRotation, geometricScaling{1, 1, 1, 1};
  };

  KFbxNodeAttribute* attribute_ = nullptr;  // not owned: the scene owns it
  KFbxNode* parent_ = nullptr;
  std::vector<KFbxNode*> children_;
  std::vector<KFbxSurfaceMaterial*> materials_;
  Transform transform_;
};
