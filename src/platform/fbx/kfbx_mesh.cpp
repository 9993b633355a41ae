/*
 * Answers queries on polygon meshes stored as a flat corner array of control point numbers, with
 * one start offset per polygon plus a final end offset. Corner and polygon queries check their
 * bounds and return -1 or a zero value, not failing. Normals and UVs are looked up in layer 0
 * through the element's mapping and reference modes. Edge numbering is computed by
 * BuildMeshEdgeArray or set by SetEdges, and SetPolygons invalidates it, so edge queries need a
 * rebuild after any change to the polygons.
 */
#include "platform/fbx/kfbx_mesh.h"


KFbxLayer* KFbxLayerContainer::GetLayer(int index) const {
  return index >= 0 && index < GetLayerCount() ? layers_[index].get() : nullptr;
}

// Returns the first layer that holds an element of `type`, or -1; eUNDEFINED never matches. UVs
// and textures are checked on the diffuse channel only.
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

// The layer list only grows, and the last layer is returned, not layer count - 1: with three
// layers, EnsureLayers(1) returns layer 2. Returns null when there are still no layers.
KFbxLayer* KFbxLayerContainer::EnsureLayers(int count) {
  while (GetLayerCount() < count) layers_.push_back(std::make_unique<KFbxLayer>());
  return layers_.empty() ? nullptr : layers_.back().get();
}

KFbxVector4 KFbxMesh::GetControlPointAt(int index) const {
  return index >= 0 && index < GetControlPointsCount() ? controlPoints_[index] : KFbxVector4();
}

int KFbxMesh::GetPolygonSize(int polygon) const {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  // A polygon's size is the gap between its start offset and the next one, so the start list needs
  // one more entry than there are polygons.
  return polygonStarts_[polygon + 1] - polygonStarts_[polygon];
}

int KFbxMesh::GetPolygonVertex(int polygon, int corner) const {
  const int size = GetPolygonSize(polygon);
  // An invalid polygon gives size -1, which rejects every corner here too.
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
  // An empty start list becomes {0}, which describes zero polygons.
  if (polygonStarts_.empty()) polygonStarts_.push_back(0);
  // Corner numbers may have changed, so the edge data is dropped, and BuildMeshEdgeArray
  // recomputes it on its next call.
  cornerEdges_.clear();
  edgeEnds_.clear();
  edgeCount_ = 0;
  edgesCurrent_ = false;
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
      // By-polygon-vertex data is numbered by flat corner position across the whole mesh.
      item = polygonStarts_[polygon] + corner;
      break;
    case KFbxLayerElement::eBY_POLYGON:
      item = polygon;
      break;
    case KFbxLayerElement::eALL_SAME:
      item = 0;
      break;
    // eNONE and eBY_EDGE mappings give no normal.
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
  // Only by-polygon-vertex, index-to-direct UVs are supported; the index returned is not checked
  // against the size of the direct array.
  if (uvs->GetMappingMode() != KFbxLayerElement::eBY_POLYGON_VERTEX ||
      uvs->GetReferenceMode() != KFbxLayerElement::eINDEX_TO_DIRECT)
    return -1;
  const int item = polygonStarts_[polygon] + corner;
  return item < uvs->GetIndexArray().GetCount() ? uvs->GetIndexArray().GetAt(item) : -1;
}

void KFbxMesh::BuildMeshEdgeArray() {
  if (edgesCurrent_) return;
  ComputeEdges(corners_, polygonStarts_, GetControlPointsCount(), cornerEdges_, edgeEnds_);
  edgeCount_ = static_cast<int>(edgeEnds_.size() / 2);
  edgesCurrent_ = true;
}

void KFbxMesh::SetEdges(std::vector<int> cornerEdges, std::vector<int> edgeEnds) {
  cornerEdges_ = std::move(cornerEdges);
  edgeEnds_ = std::move(edgeEnds);
  edgeCount_ = static_cast<int>(edgeEnds_.size() / 2);
  // The edges count as current only when there is one entry per corner; otherwise
  // BuildMeshEdgeArray rebuilds them.
  edgesCurrent_ = cornerEdges_.size() == corners_.size();
}

void KFbxMesh::ComputeEdges(const std::vector<int>& corners, const std::vector<int>& starts, int pointCount,
                            std::vector<int>& cornerEdges, std::vector<int>& edgeEnds) {
  // Each corner c starts the edge (a, b) to the polygon's next corner. The
  // corners are bucketed by the smaller control point of their edge (a stable
  // counting sort, so each bucket keeps corner order); within a bucket, the
  // corners sharing the larger control point meet the first of them.
  // Numbering those first corners in corner order gives the edges in order of
  // first appearance. Linear time, and much kinder to the cache than hashing.
  const int cornerCount = static_cast<int>(corners.size());
  // `other` holds the larger endpoint of each corner's edge, and bucket counts go one slot ahead
  // so that the running sum turns them into start offsets. Every corner must be a control point
  // number within 0 .. pointCount - 1.
  std::vector<int> other(cornerCount), bucketStart(static_cast<size_t>(pointCount) + 1, 0);
  const int polygons = static_cast<int>(starts.size()) - 1;
  for (int p = 0; p < polygons; ++p) {
    const int start = starts[p], size = starts[p + 1] - start;
    for (int k = 0; k < size; ++k) {
      const int a = corners[start + k], b = corners[start + (k + 1 == size ? 0 : k + 1)];
      ++bucketStart[(a < b ? a : b) + 1];
      other[start + k] = a < b ? b : a;
    }
  }
  // Example: edges whose smaller endpoints are 0, 0 and 1 give counts [0, 2, 1] and starts [0, 2,
  // 3].
  for (int v = 0; v < pointCount; ++v) bucketStart[v + 1] += bucketStart[v];
  std::vector<int> bucketed(cornerCount), fill(bucketStart.begin(), bucketStart.end() - 1);
  for (int p = 0; p < polygons; ++p) {
    const int start = starts[p], size = starts[p + 1] - start;
    for (int k = 0; k < size; ++k) {
      const int a = corners[start + k], b = corners[start + (k + 1 == size ? 0 : k + 1)];
      bucketed[fill[a < b ? a : b]++] = start + k;
    }
  }
  // cornerEdges first holds each corner's first corner of the same edge.
  // Within bucket v, seenIn[b] == v says that the edge (v, b) was met, at corner firstAt[b].
  cornerEdges.resize(cornerCount);
  // Stamping seenIn with the bucket number means it never has to be cleared between buckets.
  std::vector<int> seenIn(static_cast<size_t>(pointCount), -1), firstAt(static_cast<size_t>(pointCount));
  for (int v = 0; v < pointCount; ++v) {
    for (int i = bucketStart[v]; i < bucketStart[v + 1]; ++i) {
      const int c = bucketed[i], b = other[c];
      if (seenIn[b] != v) {
        seenIn[b] = v;
        firstAt[b] = c;
      }
      cornerEdges[c] = firstAt[b];
    }
  }
  edgeEnds.clear();
  edgeEnds.reserve(static_cast<size_t>(cornerCount));  // a closed triangle mesh has half as many edges as corners
  int edgeCount = 0;
  for (int p = 0; p < polygons; ++p) {
    const int start = starts[p], size = starts[p + 1] - start;
    for (int k = 0; k < size; ++k) {
      const int c = start + k;
      // A corner that is its own first corner opens a new edge, stored with the endpoints in its
      // polygon's winding. Example: triangles (0, 1, 2) and (2, 1, 3) give corner edges 0, 1, 2,
      // 1, 3, 4, since corner 3 shares edge (1, 2) with corner 1.
      if (cornerEdges[c] == c) {
        edgeEnds.push_back(corners[c]);
        edgeEnds.push_back(corners[start + (k + 1 == size ? 0 : k + 1)]);
        cornerEdges[c] = edgeCount++;
      } else {
        // Buckets keep corner order, so the first corner is always earlier than c and already has
        // its final number.
        cornerEdges[c] = cornerEdges[cornerEdges[c]];  // an earlier corner: already numbered
      }
    }
  }
}

int KFbxMesh::GetMeshEdgeIndexForPolygon(int polygon, int corner) const {
  // Gives -1 while no edges have been built for the current polygons.
  if (GetPolygonVertex(polygon, corner) < 0 || cornerEdges_.size() != corners_.size()) return -1;
  return cornerEdges_[polygonStarts_[polygon] + corner];
}

// On false, start and end are left unchanged.
bool KFbxMesh::GetMeshEdgeVertices(int edge, int& start, int& end) const {
  if (edge < 0 || edge >= edgeCount_) return false;
  start = edgeEnds_[2 * edge];
  end = edgeEnds_[2 * edge + 1];
  return true;
}
