// Meshes of the FBX reader: control points, polygons, layers and edges.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/fbx/kfbx_layer.h"
#include "platform/fbx/kfbx_node.h"

class KFbxLayerContainer : public KFbxNodeAttribute {
 public:
  using KFbxNodeAttribute::KFbxNodeAttribute;

  int GetLayerCount() const { return static_cast<int>(layers_.size()); }
  KFbxLayer* GetLayer(int index) const;  // null outside 0 .. count - 1
  // The first layer holding an element of `type` (eNORMAL, eMATERIAL, eUV for
  // the diffuse UV set, eDIFFUSE_TEXTURES), or -1.
  int GetLayerIndex(KFbxLayerElement::ELayerElementType type) const;
  // Adds layers until there are `count` and returns the last.
  KFbxLayer* EnsureLayers(int count);

 protected:
  std::vector<std::unique_ptr<KFbxLayer>> layers_;
};

class KFbxGeometry : public KFbxLayerContainer {
 public:
  using KFbxLayerContainer::KFbxLayerContainer;
};

class KFbxMesh : public KFbxGeometry {
 public:
  explicit KFbxMesh(std::string name) : KFbxGeometry(std::move(name), eMESH) {}

  int GetControlPointsCount() const { return static_cast<int>(controlPoints_.size()); }
  // x, y, z of each control point; w is 1.
  KFbxVector4* GetControlPoints() { return controlPoints_.data(); }
  const KFbxVector4* GetControlPoints() const { return controlPoints_.data(); }
  KFbxVector4 GetControlPointAt(int index) const;

  int GetPolygonCount() const { return static_cast<int>(polygonStarts_.size()) - 1; }
  int GetPolygonSize(int polygon) const;  // -1 when there is no such polygon
  // Control-point index of a corner, or -1 when there is no such corner.
  int GetPolygonVertex(int polygon, int corner) const;
  // Position of a polygon's first corner among all corners (its first
  // polygon-vertex number), or -1.
  int GetPolygonVertexIndex(int polygon) const;
  // All corners of all polygons, in order (three per triangle once triangulated).
  int GetPolygonVertexCount() const { return static_cast<int>(corners_.size()); }
  int* GetPolygonVertices() { return corners_.data(); }
  const int* GetPolygonVertices() const { return corners_.data(); }

  // The normal of a corner from layer 0's normal element, by its mapping and
  // reference modes; false (and a zero normal) when there is none.
  bool GetPolygonVertexNormal(int polygon, int corner, KFbxVector4& normal) const;
  // The index into layer 0's diffuse UV direct array of a corner, for UVs
  // mapped by polygon vertex through an index array; -1 otherwise.
  int GetTextureUVIndex(int polygon, int corner) const;

  // Edges: every distinct unordered pair of control points joined by two
  // consecutive corners of a polygon (the last corner joins the first),
  // numbered in order of first appearance, polygons and corners in order.
  void BuildMeshEdgeArray();
  int GetMeshEdgeCount() const { return edgeCount_; }
  // The edge from corner `corner` to the next corner of the polygon; -1
  // while the edges are not built or for a corner that does not exist.
  int GetMeshEdgeIndexForPolygon(int polygon, int corner) const;
  // The two control points of an edge in the order first met; false when there is no such edge.
  bool GetMeshEdgeVertices(int edge, int& start, int& end) const;

  // Filled by the reader and the geometry converter.
  std::vector<KFbxVector4>& ControlPoints() { return controlPoints_; }
  const std::vector<KFbxVector4>& ControlPoints() const { return controlPoints_; }
  // corners: control-point indices of all polygons; starts: each polygon's
  // first corner, with corners.size() appended.
  void SetPolygons(std::vector<int> corners, std::vector<int> starts);
  const std::vector<int>& PolygonStarts() const { return polygonStarts_; }
  // Edges of the current polygons built ahead (the reader does so for meshes
  // that are already triangles, while it inflates their other arrays), in the
  // form ComputeEdges gives; BuildMeshEdgeArray then has nothing left to do.
  void SetEdges(std::vector<int> cornerEdges, std::vector<int> edgeEnds);
  // The edge of each corner and the two control points of each edge, for
  // polygons given as in SetPolygons whose control points are all below `pointCount`.
  static void ComputeEdges(const std::vector<int>& corners, const std::vector<int>& starts, int pointCount,
                           std::vector<int>& cornerEdges, std::vector<int>& edgeEnds);

 private:
  std::vector<KFbxVector4> controlPoints_;
  std::vector<int> corners_;
  std::vector<int> polygonStarts_{0};
  std::vector<int> cornerEdges_;  // edge of each corner, after BuildMeshEdgeArray
  std::vector<int> edgeEnds_;     // two control points per edge
  int edgeCount_ = 0;
  bool edgesCurrent_ = false;     // the edges belong to the current polygons
};
