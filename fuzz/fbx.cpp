// Feeds arbitrary bytes to the FBX reader as a whole file, then walks what it
// accepts the way the level import does: every node's transforms and
// attribute, every mesh triangulated with its edges, normals, UV indices,
// materials and texture names. Invariants that must hold for any input abort
// when broken.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/fbx/fbx_load.h"
#include "platform/fbx/fbxsdk.h"

namespace {

double sink = 0.0;  // keeps the reads from being optimised away

void walk(KFbxNode* node, int depth) {
  if (depth > 100000) abort();  // the tree has no cycles, so this cannot be reached
  const KFbxXMatrix global = node->GetGlobalFromDefaultTake();
  sink += global.GetT()[0] + global.GetQ()[3] + global.GetS()[1] + node->GetGeometricScaling(KFbxNode::eSOURCE_SET)[2];
  // The importers read a mesh's or a light's data once the type says so.
  if (const KFbxNodeAttribute* attribute = node->GetNodeAttribute()) {
    if ((attribute->GetAttributeType() == KFbxNodeAttribute::eMESH) != (node->GetMesh() != nullptr)) abort();
    if ((attribute->GetAttributeType() == KFbxNodeAttribute::eLIGHT) != (node->GetLight() != nullptr)) abort();
  }
  if (KFbxMesh* mesh = node->GetMesh()) {
    KFbxGeometryConverter::TriangulateMesh(*mesh);
    mesh->BuildMeshEdgeArray();
    const int* corners = mesh->GetPolygonVertices();
    if (mesh->GetPolygonVertexCount() != 3 * mesh->GetPolygonCount()) abort();
    for (int t = 0; t < mesh->GetPolygonCount(); ++t) {
      for (int k = 0; k < 3; ++k) {
        const int cp = mesh->GetPolygonVertex(t, k);
        if (cp < 0 || cp >= mesh->GetControlPointsCount() || cp != corners[3 * t + k]) abort();
        const int edge = mesh->GetMeshEdgeIndexForPolygon(t, k);
        if (edge < 0 || edge >= mesh->GetMeshEdgeCount()) abort();
        KFbxVector4 normal;
        mesh->GetPolygonVertexNormal(t, k, normal);
        sink += normal[0] + mesh->GetControlPointAt(cp)[1] + mesh->GetTextureUVIndex(t, k);
      }
    }
    for (int l = 0; l < mesh->GetLayerCount(); ++l) {
      const KFbxLayer* layer = mesh->GetLayer(l);
      if (const KFbxLayerElementUV* uvs = layer->GetUVs()) sink += uvs->GetDirectArray().GetAt(0)[0];
      if (const KFbxLayerElementMaterial* materials = layer->GetMaterials()) {
        if (auto* lambert = dynamic_cast<KFbxSurfaceLambert*>(materials->GetDirectArray().GetAt(0)))
          sink += lambert->GetDiffuseColor()[0] + lambert->GetTransparencyFactor();
      }
      if (const KFbxLayerElementTexture* textures = layer->GetTextures(KFbxLayerElement::eDIFFUSE_TEXTURES)) {
        if (const KFbxTexture* texture = textures->GetDirectArray().GetAt(0)) {
          const KString name = texture->GetFileName();
          sink += name.GetToken(name.GetTokenCount('\\') - 1, '\\').GetLen() + texture->GetScaleU();
        }
      }
    }
  }
  if (KFbxLight* light = node->GetLight()) sink += light->GetIntensity() + light->GetColor()[2] + light->GetLightType();
  for (int i = 0; i < node->GetChildCount(); ++i) {
    if (node->GetChild(i)->GetParent() != node) abort();
    walk(node->GetChild(i), depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KFbxScene scene("");
  const fbxfile::LoadResult result = fbxfile::loadFromBytes(std::vector<uint8_t>(data, data + size), scene);
  if (result.errorId != 0) {
    if (result.errorText.empty() || scene.GetRootNode()->GetChildCount() != 0) abort();
    return 0;
  }
  walk(scene.GetRootNode(), 0);
  return 0;
}
