#include "platform/fbx/kfbx_mesh.h"

#include <cstdint>

KFbxLayer* KFbxLayerContainer::GetLayer(int index) const {
  return index >= 0 && index < GetLayerCount() ? layers_[index].get() : nullptr;
}

int KFbxLayerContainer::GetLayerIndex(KFbxLayerElement::ELayerElementType type) const {
  for (int i = 0; i < GetLayerCount(); ++i) {
    const KFbxLayer& layer = *layers_[i];
    const bool holds = (type == KFbxLayerElement::eNORMAL && layer.GetNormals()) ||
                       (type == KFbxLayerElement::eMATERIAL && layer.GetMaterials()) ||
                       (type == KFbxLayerElement::eUV && layer.GetUVs()) ||
                       (type == KFbxLayerElement::eDIFFUSE_TEXTURES &&
                        layer.GetTextures(KFbxLayerElement::eDIFFUSE_TEXTURES));
    if (holds) return i;
  }
  return -1;
}

KFbxLayer* KFbxLayerContainer::EnsureLayers(int count) {
  while (GetLayerCount() < count) layers_.push_back(std::make_unique<KFbxLayer>());
  return layers_.empty() ? nullptr : layers_.back().get();
}

KFbxVector4 KFbxMesh::GetControlPointAt(int index) const {
  return index >= 0 && index < GetControlPointsCount() ? controlPoints_[index] : KFbxVector4();
}

int KFbxMesh::GetPolygonSize(int polygon) const {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  return polygonStarts_[polygon + 1] - polygonStarts_[polygon];
}

int KFbxMesh::GetPolygonVertex(int polygon, int corner) const {
  const int size = GetPolygonSize(polygon);
  if (corner < 0 || corner >= size) return -1;
  return corners_[polygonStarts_[polygon] + corner];
}

int KFbxMesh::GetPolygonVertexIndex(int polygon) const {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  return polygonStarts_[polygon];
}

void KFbxMesh::SetPolygons(std::vector<int> corners, std::vector<int> starts) {
  corners_ = std::move(corners);
  polygonStarts_ = std::move(starts);
  if (polygonStarts_.empty()) polygonStarts_.push_back(0);
  cornerEdges_.clear();
  edgeEnds_.clear();
  edgeCount_ = 0;
}

bool KFbxMesh::GetPolygonVertexNormal(int polygon, int corner, KFbxVector4& normal) const {
  normal = KFbxVector4();
  const KFbxLayer* layer = GetLayer(0);
  const KFbxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
  const int controlPoint = GetPolygonVertex(polygon, corner);
  if (!normals || controlPoint < 0) return false;
  int item;
  switch (normals->GetMappingMode()) {
    case KFbxLayerElement::eBY_CONTROL_POINT:
      item = controlPoint;
      break;
    case KFbxLayerElement::eBY_POLYGON_VERTEX:
      item = polygonStarts_[polygon] + corner;
      break;
    case KFbxLayerElement::eBY_POLYGON:
      item = polygon;
      break;
    case KFbxLayerElement::eALL_SAME:
      item = 0;
      break;
    default:
      return false;
  }
  const int direct = normals->DirectIndexOf(item);
  if (direct < 0) return false;
  normal = normals->GetDirectArray().GetAt(direct);
  return true;
}

int KFbxMesh::GetTextureUVIndex(int polygon, int corner) const {
  const KFbxLayer* layer = GetLayer(0);
  const KFbxLayerElementUV* uvs = layer ? layer->GetUVs() : nullptr;
  if (!uvs || GetPolygonVertex(polygon, corner) < 0) return -1;
  if (uvs->GetMappingMode() != KFbxLayerElement::eBY_POLYGON_VERTEX ||
      uvs->GetReferenceMode() != KFbxLayerElement::eINDEX_TO_DIRECT)
    return -1;
  const int item = polygonStarts_[polygon] + corner;
  return item < uvs->GetIndexArray().GetCount() ? uvs->GetIndexArray().GetAt(item) : -1;
}

void KFbxMesh::BuildMeshEdgeArray() {
  const size_t cornerCount = corners_.size();
  cornerEdges_.resize(cornerCount);
  edgeEnds_.clear();
  edgeEnds_.reserve(cornerCount);  // a closed triangle mesh has half as many edges as corners
  edgeCount_ = 0;
  // Open addressing over edge numbers, the key being the edge's two ends: a
  // few times faster than a std::unordered_map on meshes of tens of thousands
  // of triangles, and small (4 bytes a slot) because the ends are kept anyway.
  size_t capacity = 16;
  while (capacity < cornerCount + cornerCount / 4) capacity <<= 1;
  std::vector<int> slots(capacity, -1);
  const size_t mask = capacity - 1;
  const int polygons = GetPolygonCount();
  for (int p = 0; p < polygons; ++p) {
    const int start = polygonStarts_[p], size = polygonStarts_[p + 1] - start;
    for (int k = 0; k < size; ++k) {
      int a = corners_[start + k];
      int b = corners_[start + (k + 1 == size ? 0 : k + 1)];
      const uint32_t lo = static_cast<uint32_t>(a < b ? a : b), hi = static_cast<uint32_t>(a < b ? b : a);
      const uint64_t key = uint64_t{lo} << 32 | hi;
      size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
      int edge;
      while ((edge = slots[slot]) >= 0) {
        const int e0 = edgeEnds_[2 * edge], e1 = edgeEnds_[2 * edge + 1];
        if ((e0 == a && e1 == b) || (e0 == b && e1 == a)) break;
        slot = (slot + 1) & mask;
      }
      if (edge < 0) {
        edge = slots[slot] = edgeCount_++;
        edgeEnds_.push_back(a);
        edgeEnds_.push_back(b);
      }
      cornerEdges_[start + k] = edge;
    }
  }
}

int KFbxMesh::GetMeshEdgeIndexForPolygon(int polygon, int corner) const {
  if (GetPolygonVertex(polygon, corner) < 0 || cornerEdges_.size() != corners_.size()) return -1;
  return cornerEdges_[polygonStarts_[polygon] + corner];
}

bool KFbxMesh::GetMeshEdgeVertices(int edge, int& start, int& end) const {
  if (edge < 0 || edge >= edgeCount_) return false;
  start = edgeEnds_[2 * edge];
  end = edgeEnds_[2 * edge + 1];
  return true;
}
