// Layers of a mesh and their elements: per-mesh data (normals, UVs, materials,
// diffuse textures) with the mapping and reference modes that say how the
// data attaches to the mesh.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/fbx/kfbx_math.h"

class KFbxSurfaceMaterial;
class KFbxTexture;

// Read access to one array of an element. GetAt outside 0 .. count - 1 gives
// a zero value (a null pointer for materials and textures).
template <class T>
class KFbxLayerElementArrayTemplate {
 public:
  int GetCount() const { return static_cast<int>(items_.size()); }
  T GetAt(int index) const { return (index >= 0 && index < GetCount()) ? items_[index] : T(); }
  std::vector<T>& Items() { return items_; }
  const std::vector<T>& Items() const { return items_; }
  // Entry i becomes the old entry from[i] (a zero value when out of range).
  void Remap(const std::vector<int>& from) {
    std::vector<T> out(from.size());
    for (size_t i = 0; i < from.size(); ++i) out[i] = GetAt(from[i]);
    items_.swap(out);
  }

 private:
  std::vector<T> items_;
};

// Vectors keep the file's flat layout (three doubles per normal, two per UV),
// so large arrays are inflated straight into place.
template <class V, int Width>
class KFbxFlatVectorArray {
 public:
  int GetCount() const { return static_cast<int>(values_.size() / Width); }
  V GetAt(int index) const {
    V v;
    if (index >= 0 && index < GetCount())
      for (int k = 0; k < Width; ++k) v[k] = values_[static_cast<size_t>(index) * Width + k];
    return v;
  }
  std::vector<double>& Values() { return values_; }  // Width doubles per entry
  void Remap(const std::vector<int>& from) {
    std::vector<double> out(from.size() * Width, 0.0);
    const int count = GetCount();
    for (size_t i = 0; i < from.size(); ++i)
      if (from[i] >= 0 && from[i] < count)
        for (int k = 0; k < Width; ++k) out[i * Width + k] = values_[static_cast<size_t>(from[i]) * Width + k];
    values_.swap(out);
  }

 private:
  std::vector<double> values_;
};

template <>
class KFbxLayerElementArrayTemplate<KFbxVector4> : public KFbxFlatVectorArray<KFbxVector4, 3> {};
template <>
class KFbxLayerElementArrayTemplate<KFbxVector2> : public KFbxFlatVectorArray<KFbxVector2, 2> {};

class KFbxLayerElement {
 public:
  enum EMappingMode {
    eNONE = 0,
    eBY_CONTROL_POINT = 1,
    eBY_POLYGON_VERTEX = 2,
    eBY_POLYGON = 3,
    eBY_EDGE = 4,
    eALL_SAME = 5,
  };
  enum EReferenceMode { eDIRECT = 0, eINDEX = 1, eINDEX_TO_DIRECT = 2 };
  enum ELayerElementType { eUNDEFINED = 0, eNORMAL, eMATERIAL, eUV, eDIFFUSE_TEXTURES };

  virtual ~KFbxLayerElement() = default;
  EMappingMode GetMappingMode() const { return mapping_; }
  EReferenceMode GetReferenceMode() const { return reference_; }
  void SetMappingMode(EMappingMode mode) { mapping_ = mode; }
  void SetReferenceMode(EReferenceMode mode) { reference_ = mode; }
  const char* GetName() const { return name_.c_str(); }
  void SetName(std::string name) { name_ = std::move(name); }

 private:
  EMappingMode mapping_ = eNONE;
  EReferenceMode reference_ = eDIRECT;
  std::string name_;
};

template <class T>
class KFbxLayerElementTemplate : public KFbxLayerElement {
 public:
  KFbxLayerElementArrayTemplate<T>& GetDirectArray() { return direct_; }
  const KFbxLayerElementArrayTemplate<T>& GetDirectArray() const { return direct_; }
  // Used by the index and index-to-direct reference modes.
  KFbxLayerElementArrayTemplate<int>& GetIndexArray() { return index_; }
  const KFbxLayerElementArrayTemplate<int>& GetIndexArray() const { return index_; }

  // The direct-array position of item `i` (a control point, polygon vertex,
  // polygon or edge number as the mapping mode says), or -1.
  int DirectIndexOf(int i) const {
    if (GetMappingMode() == eALL_SAME) i = 0;
    if (GetReferenceMode() == eDIRECT) return i >= 0 && i < direct_.GetCount() ? i : -1;
    if (i < 0 || i >= index_.GetCount()) return -1;
    const int d = index_.GetAt(i);
    return d >= 0 && d < direct_.GetCount() ? d : -1;
  }

 private:
  KFbxLayerElementArrayTemplate<T> direct_;
  KFbxLayerElementArrayTemplate<int> index_;
};

class KFbxLayerElementNormal : public KFbxLayerElementTemplate<KFbxVector4> {};
class KFbxLayerElementUV : public KFbxLayerElementTemplate<KFbxVector2> {};
class KFbxLayerElementMaterial : public KFbxLayerElementTemplate<KFbxSurfaceMaterial*> {};
class KFbxLayerElementTexture : public KFbxLayerElementTemplate<KFbxTexture*> {};

// One layer: at most one element of each kind. The layer owns its elements.
class KFbxLayer {
 public:
  KFbxLayerElementNormal* GetNormals() const { return normals_.get(); }
  KFbxLayerElementMaterial* GetMaterials() const { return materials_.get(); }
  // The reader knows the diffuse channel only; other channels give null.
  KFbxLayerElementUV* GetUVs(KFbxLayerElement::ELayerElementType channel =
                                 KFbxLayerElement::eDIFFUSE_TEXTURES) const {
    return channel == KFbxLayerElement::eDIFFUSE_TEXTURES ? uvs_.get() : nullptr;
  }
  KFbxLayerElementTexture* GetTextures(KFbxLayerElement::ELayerElementType channel) const {
    return channel == KFbxLayerElement::eDIFFUSE_TEXTURES ? textures_.get() : nullptr;
  }

  void SetNormals(std::unique_ptr<KFbxLayerElementNormal> e) { normals_ = std::move(e); }
  void SetMaterials(std::unique_ptr<KFbxLayerElementMaterial> e) { materials_ = std::move(e); }
  void SetUVs(std::unique_ptr<KFbxLayerElementUV> e) { uvs_ = std::move(e); }
  void SetTextures(std::unique_ptr<KFbxLayerElementTexture> e) { textures_ = std::move(e); }

 private:
  std::unique_ptr<KFbxLayerElementNormal> normals_;
  std::unique_ptr<KFbxLayerElementMaterial> materials_;
  std::unique_ptr<KFbxLayerElementUV> uvs_;
  std::unique_ptr<KFbxLayerElementTexture> textures_;
};
