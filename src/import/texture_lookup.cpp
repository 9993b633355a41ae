/*
 * Reads a mesh's diffuse texture in two halves. diffuseLayout inspects only the mesh: the layer
 * holding diffuse textures, its UV mapping, a single whole-mesh texture, and a UV for every
 * corner. loadMeshTexture then prints any report and fetches the file through getTexture.
 * findMeshTexture chains the two, and texturePath turns the texture's file name into a path under
 * textures/.
 */
#include "import/texture_lookup.h"

#include <cctype>
#include <cstdio>

#include "engine/texture.h"
#include "import/confined_names.h"

namespace {

// The last non-empty part of text split at any of separators; "" when none.
std::string lastPart(const std::string& text, const char* separators) {
  // Trailing separators are skipped first: for "maps\wood.tga\" end falls on the last 'a' and the
  // separator is the backslash after "maps", giving "wood.tga".
  const size_t end = text.find_last_not_of(separators);
  if (end == std::string::npos) return std::string();
  const size_t separator = text.find_last_of(separators, end);
  const size_t start = separator == std::string::npos ? 0 : separator + 1;
  return text.substr(start, end + 1 - start);
}

bool isAbsolute(const std::string& name) {
  // A leading backslash is not absolute, so "\maps\wood.tga" takes the relative branch and still
  // ends as "wood.tga".
  const bool driveLetter = name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
  return driveLetter || (!name.empty() && name[0] == '/');
}

// True when every corner of the mesh has an entry in the first layer's
// diffuse UV array, so the corner walk never reads past it.
bool everyCornerHasUV(const KFbxMesh& mesh, int mappingMode) {
  // Checks layer 0's UVs, the array cornerUVIndex indexes, whichever layer holds the diffuse
  // texture.
  const KFbxLayer* first = mesh.GetLayer(0);
  const KFbxLayerElementUV* uvs = first ? first->GetUVs() : nullptr;
  if (uvs == nullptr) return false;
  const int uvCount = uvs->GetDirectArray().GetCount();
  for (int polygon = 0; polygon < mesh.GetPolygonCount(); ++polygon)
    for (int corner = 0; corner < mesh.GetPolygonSize(polygon); ++corner) {
      const int index = cornerUVIndex(mesh, mappingMode, polygon, corner);
      // A negative index also covers a mapping mode cornerUVIndex does not accept, which gives -1.
      if (index < 0 || index >= uvCount) return false;
    }
  return true;
}

}  // namespace

std::string texturePath(const KString& fileName) {
  std::string name = fileName.Buffer();
  if (!isAbsolute(name)) return "textures/" + lastPart(name, "\\");
  // "C:\maps\wood.tga" becomes "\maps\wood.tga", and splitting at either separator leaves
  // "wood.tga".
  if (name[0] != '/') name.erase(0, 2);  // the drive letter and its colon
  return "textures/" + lastPart(name, "/\\");
}

int cornerUVIndex(const KFbxMesh& mesh, int mappingMode, int polygon, int corner) {
  // By control point, a corner's UV index is its vertex index.
  if (mappingMode == KFbxLayerElement::eBY_CONTROL_POINT) return mesh.GetPolygonVertex(polygon, corner);
  if (mappingMode != KFbxLayerElement::eBY_POLYGON_VERTEX) return -1;
  const KFbxLayer* first = mesh.GetLayer(0);
  const KFbxLayerElementUV* uvs = first ? first->GetUVs() : nullptr;
  // UVs stored straight in polygon-vertex order need no index array.
  if (uvs != nullptr && uvs->GetReferenceMode() == KFbxLayerElement::eDIRECT) {
    // Direct UVs run in polygon-vertex order: a polygon whose first corner is at 6 has corner 2 at
    // 8; a negative start or vertex lookup gives -1.
    const int start = mesh.GetPolygonVertexIndex(polygon);
    return start < 0 || mesh.GetPolygonVertex(polygon, corner) < 0 ? -1 : start + corner;
  }
  return mesh.GetTextureUVIndex(polygon, corner);
}

DiffuseLayout diffuseLayout(const KFbxMesh& mesh) {
  DiffuseLayout layout;
  const int layerIndex = mesh.GetLayerIndex(KFbxLayerElement::eDIFFUSE_TEXTURES);
  if (layerIndex < 0) return layout;
  const KFbxLayer* layer = mesh.GetLayer(layerIndex);

  // A texture without any UV set has no mapping to check or coordinates to read.
  const KFbxLayerElementUV* uvs = layer->GetUVs();
  if (uvs == nullptr) return layout;
  const int mode = uvs->GetMappingMode();
  if (mode != KFbxLayerElement::eBY_CONTROL_POINT && mode != KFbxLayerElement::eBY_POLYGON_VERTEX) {
    // Recorded, not printed, so this half prints nothing; loadMeshTexture reports it.
    layout.unhandledMappingMode = mode;
    return layout;
  }

  // One texture for the whole mesh, or none at all.
  const KFbxLayerElementTexture* textures = layer->GetTextures(KFbxLayerElement::eDIFFUSE_TEXTURES);
  // Any reference mode but eINDEX reaches texture 0 directly.
  if (textures->GetDirectArray().GetCount() < 1 || textures->GetMappingMode() != KFbxLayerElement::eALL_SAME ||
      textures->GetReferenceMode() == KFbxLayerElement::eINDEX)
    return layout;
  const KFbxTexture* texture = textures->GetDirectArray().GetAt(0);
  if (texture == nullptr || !everyCornerHasUV(mesh, mode)) return layout;

  layout.usable = true;
  layout.mappingMode = mode;
  layout.scaleU = texture->GetScaleU();
  layout.scaleV = texture->GetScaleV();
  layout.path = texturePath(texture->GetFileName());
  return layout;
}

MeshTexture loadMeshTexture(const DiffuseLayout& layout) {
  MeshTexture found;
  // The mapping report comes first; such a layout is never usable, so nothing loads.
  if (layout.unhandledMappingMode >= 0) {
    std::printf("Unable to handle Mapping Mode: %d!\n", layout.unhandledMappingMode);
    return found;
  }
  if (!layout.usable) return found;
  // A path leavesFolder flags gets its line and an empty result, without opening a file.
  if (leavesFolder(layout.path)) {
    std::printf("Unable to load Texture %s: the name leads outside textures/\n", layout.path.c_str());
    return found;
  }
  found.mappingMode = layout.mappingMode;
  found.scaleU = layout.scaleU;
  found.scaleV = layout.scaleV;
  found.texture = getTexture(layout.path.c_str());
  return found;
}

MeshTexture findMeshTexture(const KFbxMesh& mesh) { return loadMeshTexture(diffuseLayout(mesh)); }
