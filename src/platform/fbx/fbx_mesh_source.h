// The records of one mesh while the scene builder decodes and assembles it.
// Internal to the FBX reader.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/fbx/fbx_document.h"
#include "platform/fbx/kfbx_mesh.h"

namespace fbxfile {

enum class ElementKind { Normal, UV, Material };

struct ElementSource {
  ElementKind kind;
  const Record* record;
  int64_t typedIndex;
  std::vector<double> direct;
  std::vector<int32_t> index;
  std::unique_ptr<KFbxLayerElement> made;  // until a layer takes it
  KFbxLayerElement* given = nullptr;       // the first layer's, copied for later layers
};

struct MeshSource {
  const Record* record;
  KFbxMesh* mesh;
  std::string name;
  // Filled by the decoding jobs:
  std::vector<int> corners, starts;  // polygons as KFbxMesh::SetPolygons takes them
  std::vector<int> cornerEdges, edgeEnds;
  bool edgesBuilt = false;
  std::vector<std::unique_ptr<ElementSource>> elements;
};

// A copy of a mesh and its layers, for a second node that shares it.
std::unique_ptr<KFbxMesh> cloneMesh(const KFbxMesh& from);

}  // namespace fbxfile
