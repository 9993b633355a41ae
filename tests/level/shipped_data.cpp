/*
 * Opens the level and model FBX files for the level tests and classifies their nodes. ShippedFile
 * imports one file into its own SDK manager and scene, and its accessors walk that scene's root:
 * the direct children, or every mesh node depth first. roleOf and tagOf read a top-level node's
 * name the way the level walk does, and worldPoints and diffuseTextureFileName read geometry and
 * textures from a mesh node.
 */
#include "shipped_data.h"

#include "import/transforms.h"

namespace leveltest {

const std::vector<std::string>& shippedModels() {
  static const std::vector<std::string> models = {"tire", "crate", "pillar", "fan", "dumbbell", "beacon"};
  return models;
}

ShippedFile::ShippedFile(const std::string& path) {
  manager_ = KFbxSdkManager::CreateKFbxSdkManager();
  scene_ = manager_->CreateKFbxScene("");
  KFbxImporter* importer = manager_->CreateKFbxImporter("");
  importer->SetFileFormat(manager_->GetIOPluginRegistry()->DetectReaderFileFormat(path.c_str()));
  const bool initialized = importer->Initialize(path.c_str());
  error_ = importer->GetLastErrorString();
  importer->GetFileVersion(version_[0], version_[1], version_[2]);
  // Import runs even when Initialize failed; ok_ holds only when both succeeded, while error_
  // keeps the text read just after Initialize.
  ok_ = importer->Import(scene_) && initialized;
  importer->Destroy();
}

ShippedFile::~ShippedFile() { manager_->Destroy(); }

KFbxNode* ShippedFile::root() const { return scene_->GetRootNode(); }

std::vector<KFbxNode*> ShippedFile::topLevel() const {
  std::vector<KFbxNode*> nodes;
  for (int i = 0; i < root()->GetChildCount(); ++i) nodes.push_back(root()->GetChild(i));
  return nodes;
}

KFbxNode* ShippedFile::node(const std::string& name) const {
  for (KFbxNode* n : topLevel())
    if (name == n->GetName()) return n;
  // The failure is non-fatal, so the test goes on and the caller gets nullptr to check.
  ADD_FAILURE() << "no top-level node " << name;
  return nullptr;
}

KFbxNode* ShippedFile::firstMesh() const {
  for (KFbxNode* n : topLevel())
    if (n->GetMesh() != nullptr) return n;
  return nullptr;
}

namespace {
// Recursion continues below a mesh node, so a mesh's sub-meshes are collected after it.
void collectMeshes(KFbxNode* node, std::vector<KFbxNode*>& out) {
  if (node->GetMesh() != nullptr) out.push_back(node);
  for (int i = 0; i < node->GetChildCount(); ++i) collectMeshes(node->GetChild(i), out);
}
}  // namespace

std::vector<KFbxNode*> ShippedFile::meshNodes() const {
  std::vector<KFbxNode*> nodes;
  collectMeshes(root(), nodes);
  return nodes;
}

Role roleOf(KFbxNode* node) {
  const KFbxNodeAttribute* attribute = node->GetNodeAttribute();
  if (attribute == nullptr) return Role::Skipped;
  const std::string name = node->GetName();
  // Names starting with 'M' are settled before the attribute type is looked at, so an 'M' mesh is
  // a marker and never a MeshActor.
  if (!name.empty() && name[0] == 'M') {
    if (name.size() > 1 && name[1] == 'S') return Role::Start;
    if (name.size() > 1 && name[1] == 'L') return Role::Placement;
    return Role::Marker;
  }
  if (attribute->GetAttributeType() == KFbxNodeAttribute::eMESH)
    return !name.empty() && name[0] == 'T' ? Role::Trigger : Role::MeshActor;
  if (attribute->GetAttributeType() == KFbxNodeAttribute::eLIGHT) return Role::Light;
  return Role::Other;
}

// For example, "IBOX07" gives "07"; a one-character name gives "".
std::string tagOf(const std::string& name) { return name.size() >= 2 ? name.substr(name.size() - 2) : ""; }

std::string diffuseTextureFileName(const KFbxMesh& mesh) {
  const int index = mesh.GetLayerIndex(KFbxLayerElement::eDIFFUSE_TEXTURES);
  if (index < 0) return "";
  const KFbxLayerElementTexture* textures = mesh.GetLayer(index)->GetTextures(KFbxLayerElement::eDIFFUSE_TEXTURES);
  // Only the first texture of the layer's direct array is read.
  const KFbxTexture* texture = textures->GetDirectArray().GetAt(0);
  return texture != nullptr ? texture->GetFileName().Buffer() : "";
}

std::vector<KFbxVector4> worldPoints(KFbxNode* node) {
  KFbxXMatrix geometric;
  geometricTransform(node, geometric);
  // The node's geometric offset is composed with its global transform from the default take, then
  // applied to every control point.
  const KFbxXMatrix toWorld = geometric * node->GetGlobalFromDefaultTake();
  KFbxMesh* mesh = node->GetMesh();
  std::vector<KFbxVector4> points;
  for (int i = 0; i < mesh->GetControlPointsCount(); ++i) points.push_back(toWorld.MultT(mesh->GetControlPointAt(i)));
  return points;
}

}  // namespace leveltest
