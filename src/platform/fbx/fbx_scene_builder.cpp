/*
 * Builds a KFbxScene from a parsed FBX 7 record tree in fixed passes that `run` drives. It
 * collects the PropertyTemplate records, creates one scene object per Objects record keyed by its
 * id in `objects_`, decodes and finishes the meshes queued in `meshes_`, links objects by the
 * Connections records, then gives each owned mesh its node's materials and diffuse textures.
 * Properties are looked up first on the object's own Properties70 record and then on its
 * template's. `meshOwners_` ties each mesh to the single node that uses it, and `connect` fills it
 * before `attachMeshData` reads it. If any pass fails, `build` clears the scene.
 */
#include "platform/fbx/fbx_scene_builder.h"

#include <algorithm>

#include "platform/fbx/fbx_mesh_source.h"
#include "platform/fbx/fbx_text.h"
#include "platform/fbx/kfbx_mesh.h"
#include "platform/fbx/kfbx_scene.h"
#include "platform/fbx/kfbx_surface.h"

namespace fbxfile {

namespace {

// The name of an object: binary files write "name\0\1Class", ASCII files "Class::name".
std::string objectName(std::string_view full) {
  // The separator is built with an explicit length of 2 because the literal alone would end at its
  // NUL. For example, "Cube\0\1Model" gives "Cube", "Model::Cube" gives "Cube", and a string with
  // neither is returned whole.
  const size_t binarySeparator = full.find(std::string_view("\0\1", 2));
  if (binarySeparator != std::string_view::npos) return std::string(full.substr(0, binarySeparator));
  const size_t colons = full.find("::");
  if (colons != std::string_view::npos) return std::string(full.substr(colons + 2));
  return std::string(full);
}

// Compares kind exactly and case-sensitively against the table. Several names share one type, such
// as LimbNode, Limb and Root all giving eSKELETON, and any name not in the table gives
// eUNIDENTIFIED.
KFbxNodeAttribute::EAttributeType attributeType(std::string_view kind) {
  struct Entry {
    const char* name;
    KFbxNodeAttribute::EAttributeType type;
  };
  static const Entry kTypes[] = {
      {"Null", KFbxNodeAttribute::eNULL},
      {"Marker", KFbxNodeAttribute::eMARKER},
      {"LimbNode", KFbxNodeAttribute::eSKELETON},
      {"Limb", KFbxNodeAttribute::eSKELETON},
      {"Root", KFbxNodeAttribute::eSKELETON},
      {"Mesh", KFbxNodeAttribute::eMESH},
      {"Nurb", KFbxNodeAttribute::eNURB},
      {"NurbsSurface", KFbxNodeAttribute::eNURB},
      {"Patch", KFbxNodeAttribute::ePATCH},
      {"Camera", KFbxNodeAttribute::eCAMERA},
      {"CameraSwitcher", KFbxNodeAttribute::eCAMERA_SWITCHER},
      {"Light", KFbxNodeAttribute::eLIGHT},
      {"OpticalReference", KFbxNodeAttribute::eOPTICAL_REFERENCE},
      {"OpticalMarker", KFbxNodeAttribute::eOPTICAL_MARKER},
      {"NurbsCurve", KFbxNodeAttribute::eNURBS_CURVE},
      {"TrimNurbsSurface", KFbxNodeAttribute::eTRIM_NURBS_SURFACE},
      {"Boundary", KFbxNodeAttribute::eBOUNDARY},
  };
  for (const Entry& e : kTypes)
    if (kind == e.name) return e.type;
  return KFbxNodeAttribute::eUNIDENTIFIED;
}

// The type of an attribute that carries no data of its own. A mesh is always
// a KFbxMesh and a light a KFbxLight, whose data the callers read once the
// type says so; a record of another kind that names itself "Mesh" or "Light"
// has none of that data, so it is an attribute of no known type.
KFbxNodeAttribute::EAttributeType plainAttributeType(std::string_view kind) {
  const KFbxNodeAttribute::EAttributeType type = attributeType(kind);
  if (type == KFbxNodeAttribute::eMESH || type == KFbxNodeAttribute::eLIGHT) return KFbxNodeAttribute::eUNIDENTIFIED;
  return type;
}

// The trees the parent links have made so far, as sets of nodes, so that a
// link that would close a loop is found in near-constant time rather than by
// walking up to the top of the tree, which made a deep chain quadratic to
// read. Union by size and path halving; every node a link touches gets an
// entry.
class NodeTrees {
 public:
  bool sameTree(const KFbxNode* a, const KFbxNode* b) { return top(a) == top(b); }
  // Hangs the smaller set's top under the larger one's. For example, joining tops of sizes 3 and 1
  // points the size-1 top at the other and makes that size 4. Size is only kept up to date on
  // tops.
  void join(const KFbxNode* a, const KFbxNode* b) {
    Entry* x = &entry(top(a));
    Entry* y = &entry(top(b));
    if (x == y) return;
    if (x->size < y->size) std::swap(x, y);
    y->leader = x->self;
    x->size += y->size;
  }

 private:
  struct Entry {
    const KFbxNode* self;
    const KFbxNode* leader;
    size_t size;
  };
  Entry& entry(const KFbxNode* node) {
    // try_emplace leaves an existing entry untouched, so a node seen for the first time starts as
    // its own top with size 1.
    auto [it, added] = entries_.try_emplace(node, Entry{node, node, 1});
    return it->second;
  }
  // The node that stands for the set; each step on the way is pointed two
  // steps up.
  const KFbxNode* top(const KFbxNode* node) {
    // Entries of an unordered_map keep their addresses when others are inserted, so `e` stays
    // valid across the `entry` calls below.
    Entry* e = &entry(node);
    // Trace for a→b→c, where c is its own leader: e is a, up is b, a's leader becomes c, e moves
    // to c, the loop stops and c is returned.
    while (e->leader != e->self) {
      Entry& up = entry(e->leader);
      e->leader = up.leader;
      e = &entry(e->leader);
    }
    return e->self;
  }
  std::unordered_map<const KFbxNode*, Entry> entries_;
};

// ---- properties ----

const Record* findP(const Record* properties70, std::string_view name) {
  // With no Properties70 the lookup misses, so PropertySet::find falls through to the template.
  if (!properties70) return nullptr;
  // A linear scan in which the first P record whose name value matches wins, even if a later one
  // has the same name.
  for (const Record& p : properties70->children)
    if (p.name == "P" && p.text(0) == name) return &p;
  return nullptr;
}

}  // namespace

// The object's own value hides the template's, and the template supplies defaults for everything
// the object leaves out.
const Record* PropertySet::find(std::string_view name) const {
  const Record* p = findP(own, name);
  return p ? p : findP(fallback, name);
}

double PropertySet::number(std::string_view name, double fallbackValue) const {
  const Record* p = find(name);
  // The value is read at position 4 of the P record; a missing or unreadable value there gives the
  // fallback.
  return p ? p->number(4, fallbackValue) : fallbackValue;
}

int64_t PropertySet::integer(std::string_view name, int64_t fallbackValue) const {
  const Record* p = find(name);
  return p ? p->integer(4, fallbackValue) : fallbackValue;
}

KFbxVector4 PropertySet::vector(std::string_view name, const KFbxVector4& fallbackValue) const {
  const Record* p = find(name);
  if (!p) return fallbackValue;
  // Each component falls back on its own, so a P record with only 5 values takes x from the file
  // and y and z from the fallback. w is always the fallback's.
  return KFbxVector4(p->number(4, fallbackValue[0]), p->number(5, fallbackValue[1]), p->number(6, fallbackValue[2]),
                     fallbackValue[3]);
}

std::string_view PropertySet::text(std::string_view name, std::string_view fallbackValue) const {
  const Record* p = find(name);
  return p ? p->text(4, fallbackValue) : fallbackValue;
}

// ---- the builder ----

SceneBuilder::SceneBuilder(const Document& doc, KFbxScene& scene, std::string& error)
    : doc_(doc), scene_(scene), error_(error) {}

SceneBuilder::~SceneBuilder() = default;

bool SceneBuilder::build(const Document& doc, KFbxScene& scene, std::string& error) {
  SceneBuilder builder(doc, scene, error);
  // On failure the scene is cleared, so the objects adopted before the error are not left in it.
  if (builder.run()) return true;
  scene.Clear();
  return false;
}

bool SceneBuilder::fail(const std::string& why) {
  // Returns false so that callers can write `return fail(...)`.
  error_ = "File is corrupted: " + why;
  return false;
}

bool SceneBuilder::run() {
  // Templates must be read before any object, since `properties` searches `templates_`.
  // Connections come after the meshes are finished, so a clone made for a shared mesh carries its
  // decoded layers. attachMeshData needs the node materials and `meshOwners_` that `connect`
  // fills.
  readTemplates();
  if (!readObjects()) return false;
  if (!decodeMeshes()) return false;
  for (auto& source : meshes_)
    if (!finishMesh(*source)) return false;
  connect();
  attachMeshData();
  return true;
}

void SceneBuilder::readTemplates() {
  const Record* definitions = doc_.root.child("Definitions");
  if (!definitions) return;
  for (const Record& type : definitions->children) {
    if (type.name != "ObjectType") continue;
    for (const Record& t : type.children)
      if (t.name == "PropertyTemplate") templates_.emplace_back(type.text(0), &t);
  }
}

// Returns the template whose name matches `preferred`, else the first template of that object
// type, else null. For example, a Lambert material in a file with only an FbxSurfacePhong template
// gets the Phong template's defaults.
const Record* SceneBuilder::findTemplate(std::string_view objectType, std::string_view preferred) const {
  const Record* first = nullptr;
  for (const auto& [type, record] : templates_) {
    if (type != objectType) continue;
    if (record->text(0) == preferred) return record;
    if (!first) first = record;
  }
  return first;
}

PropertySet SceneBuilder::properties(const Record& object, std::string_view objectType,
                                     std::string_view preferred) const {
  PropertySet set;
  set.own = object.child("Properties70");
  const Record* t = findTemplate(objectType, preferred);
  set.fallback = t ? t->child("Properties70") : nullptr;
  return set;
}

bool SceneBuilder::readObjects() {
  const Record* objects = doc_.root.child("Objects");
  if (!objects) return true;  // an empty scene
  for (const Record& record : objects->children) {
    // Records whose first value is not an integer have no id and are skipped without error.
    if (record.values.empty() || record.values[0].kind != Value::Int) continue;
    const int64_t id = record.values[0].integer;
    if (id == 0 || objects_.count(id)) continue;  // 0 is the root; the first of two equal ids wins
    // Records of any other name create no object, so connections that name them find nothing.
    if (record.name == "Model")
      readNode(record, id);
    else if (record.name == "Material")
      readMaterial(record, id);
    else if (record.name == "Texture")
      readTexture(record, id);
    else if (record.name == "NodeAttribute")
      readNodeAttribute(record, id);
    else if (record.name == "Geometry")
      readGeometry(record, id);
  }
  return true;
}

void SceneBuilder::readNode(const Record& record, int64_t id) {
  KFbxNode* node = scene_.Adopt(std::make_unique<KFbxNode>(objectName(record.text(1))));
  objects_[id] = node;
  const PropertySet p = properties(record, "Model", "FbxNode");
  KFbxNode::Transform& t = node->transform_;
  // Both fallbacks have w = 1, and `vector` keeps the fallback's w, so every transform vector read
  // here ends with w = 1.
  const KFbxVector4 zero(0, 0, 0, 1), one(1, 1, 1, 1);
  t.translation = p.vector("Lcl Translation", zero);
  t.rotation = p.vector("Lcl Rotation", zero);
  t.scaling = p.vector("Lcl Scaling", one);
  t.preRotation = p.vector("PreRotation", zero);
  t.postRotation = p.vector("PostRotation", zero);
  t.rotationPivot = p.vector("RotationPivot", zero);
  t.rotationOffset = p.vector("RotationOffset", zero);
  t.scalingPivot = p.vector("ScalingPivot", zero);
  t.scalingOffset = p.vector("ScalingOffset", zero);
  const int64_t order = p.integer("RotationOrder", 0);
  // Any other value, such as -1 or 7, also becomes 0.
  t.rotationOrder = order >= 0 && order <= 5 ? static_cast<int>(order) : 0;  // 6 (spheric) is read as XYZ
  t.geometricTranslation = p.vector("GeometricTranslation", zero);
  t.geometricRotation = p.vector("GeometricRotation", zero);
  t.geometricScaling = p.vector("GeometricScaling", one);
}

void SceneBuilder::readMaterial(const Record& record, int64_t id) {
  std::string_view model;
  // The ShadingModel child record is preferred; the property is consulted only when the child is
  // missing or empty. A model that stays empty, or any value other than "phong" in any letter
  // case, gives a Lambert material.
  if (const Record* r = record.child("ShadingModel")) model = r->text(0);
  if (model.empty()) model = properties(record, "Material", "FbxSurfacePhong").text("ShadingModel", "");
  const bool phong = equalsIgnoringCase(model, "phong");
  std::unique_ptr<KFbxSurfaceLambert> material;
  KFbxSurfacePhong* asPhong = nullptr;
  if (phong) {
    auto p = std::make_unique<KFbxSurfacePhong>(objectName(record.text(1)));
    // The raw pointer lets the Phong-only fields be set after ownership moves into the base-class
    // pointer.
    asPhong = p.get();
    material = std::move(p);
  } else {
    material = std::make_unique<KFbxSurfaceLambert>(objectName(record.text(1)));
  }
  const PropertySet p = properties(record, "Material", phong ? "FbxSurfacePhong" : "FbxSurfaceLambert");
  // Each fallback is the material's current field value, so a property missing from both the
  // object and the template leaves the constructor's default in place.
  auto color = [&p](std::string_view name, const KFbxDouble3& fallback) {
    const KFbxVector4 v = p.vector(name, KFbxVector4(fallback[0], fallback[1], fallback[2]));
    return KFbxDouble3(v[0], v[1], v[2]);
  };
  material->shadingModel_ = std::string(model);
  material->ambientColor_ = color("AmbientColor", material->ambientColor_);
  material->ambientFactor_ = p.number("AmbientFactor", material->ambientFactor_);
  material->diffuseColor_ = color("DiffuseColor", material->diffuseColor_);
  material->diffuseFactor_ = p.number("DiffuseFactor", material->diffuseFactor_);
  material->transparencyFactor_ = p.number("TransparencyFactor", material->transparencyFactor_);
  if (asPhong) {
    asPhong->specularColor_ = color("SpecularColor", asPhong->specularColor_);
    asPhong->specularFactor_ = p.number("SpecularFactor", asPhong->specularFactor_);
    asPhong->shininessExponent_ = p.number("ShininessExponent", asPhong->shininessExponent_);
  }
  objects_[id] = scene_.Adopt(std::move(material));
}

void SceneBuilder::readTexture(const Record& record, int64_t id) {
  KFbxTexture* texture = scene_.Adopt(std::make_unique<KFbxTexture>(objectName(record.text(1))));
  objects_[id] = texture;
  if (const Record* r = record.child("FileName")) texture->fileName_ = std::string(r->text(0));
  if (const Record* r = record.child("RelativeFilename")) texture->relativeFileName_ = std::string(r->text(0));
  // Only x and y are kept, as the U and V scales; z is dropped.
  const KFbxVector4 scaling =
      properties(record, "Texture", "FbxFileTexture").vector("Scaling", KFbxVector4(1, 1, 1, 1));
  texture->scaleU_ = scaling[0];
  texture->scaleV_ = scaling[1];
}

void SceneBuilder::readNodeAttribute(const Record& record, int64_t id) {
  // The kind is the third value and the name the second, as in readGeometry.
  const std::string_view kind = record.text(2);
  const std::string name = objectName(record.text(1));
  if (kind == "Light") {
    KFbxLight* light = scene_.Adopt(std::make_unique<KFbxLight>(name));
    const PropertySet p = properties(record, "NodeAttribute", "FbxLight");
    const int64_t type = p.integer("LightType", 0);
    // Values outside 0 to 999 become 0, so 1000 or -5 give light type 0.
    light->lightType_ = type >= 0 && type < 1000 ? static_cast<int>(type) : 0;
    // A light with no Color property anywhere is white.
    const KFbxVector4 color = p.vector("Color", KFbxVector4(1, 1, 1));
    light->color_ = KFbxDouble3(color[0], color[1], color[2]);
    light->intensity_ = p.number("Intensity", light->intensity_);
    objects_[id] = light;
    return;
  }
  objects_[id] = scene_.Adopt(std::make_unique<KFbxNodeAttribute>(name, plainAttributeType(kind)));
}

void SceneBuilder::readGeometry(const Record& record, int64_t id) {
  const std::string_view kind = record.text(2);
  const std::string name = objectName(record.text(1));
  // A geometry of another kind, such as "NurbsCurve", becomes a plain attribute of the type its
  // kind names.
  if (kind != "Mesh") {
    objects_[id] = scene_.Adopt(std::make_unique<KFbxNodeAttribute>(name, plainAttributeType(kind)));
    return;
  }
  auto source = std::make_unique<MeshSource>();
  source->record = &record;
  source->name = name;
  // The mesh is adopted empty here; decodeMeshes and finishMesh fill it later from `source`.
  source->mesh = scene_.Adopt(std::make_unique<KFbxMesh>(name));
  objects_[id] = source->mesh;
  for (const Record& child : record.children) {
    ElementKind kind;
    if (child.name == "LayerElementNormal")
      kind = ElementKind::Normal;
    else if (child.name == "LayerElementUV")
      kind = ElementKind::UV;
    else if (child.name == "LayerElementMaterial")
      kind = ElementKind::Material;
    else
      continue;
    auto element = std::make_unique<ElementSource>();
    element->kind = kind;
    element->record = &child;
    // The element's first value is kept, or 0 when it is missing.
    element->typedIndex = child.integer(0, 0);
    source->elements.push_back(std::move(element));
  }
  meshes_.push_back(std::move(source));
}

void SceneBuilder::connect() {
  KFbxNode* root = scene_.GetRootNode();
  const Record* connections = doc_.root.child("Connections");
  if (!connections) return;
  auto lookup = [this](int64_t id) -> KFbxObject* {
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
  };
  NodeTrees trees;
  for (const Record& c : connections->children) {
    // A C record needs its kind, child id and parent id.
    if (c.name != "C" || c.values.size() < 3) continue;
    const std::string_view kind = c.text(0);
    // The -1 default matches no object, while parent id 0 names the root.
    const int64_t childId = c.integer(1, -1), parentId = c.integer(2, -1);
    KFbxObject* child = lookup(childId);
    if (!child) continue;
    // Of the object-to-property links, only a texture on a material's DiffuseColor is kept.
    if (kind == "OP") {
      auto* texture = dynamic_cast<KFbxTexture*>(child);
      auto* material = dynamic_cast<KFbxSurfaceMaterial*>(lookup(parentId));
      if (texture && material && c.text(3) == "DiffuseColor") material->diffuseTextures_.push_back(texture);
      continue;
    }
    if (kind != "OO") continue;
    KFbxNode* parent = parentId == 0 ? root : dynamic_cast<KFbxNode*>(lookup(parentId));
    if (!parent) continue;
    if (auto* node = dynamic_cast<KFbxNode*>(child)) {
      if (node->parent_) continue;  // the first parent wins
      // Without a parent, node is the top of its tree: a parent in the same
      // tree lies below it, and the link would close a loop.
      if (trees.sameTree(node, parent)) continue;
      // Join only after the check, so the trees record exactly the links that were made. For
      // example, after A→B is linked, a later B→A finds A and B in one tree and is dropped.
      trees.join(node, parent);
      node->parent_ = parent;
      parent->children_.push_back(node);
    } else if (auto* material = dynamic_cast<KFbxSurfaceMaterial*>(child)) {
      // Materials linked to the root are ignored.
      if (parent != root) parent->materials_.push_back(material);
    } else if (auto* attribute = dynamic_cast<KFbxNodeAttribute*>(child)) {
      // A node keeps the first attribute linked to it, and attributes linked to the root are
      // ignored.
      if (parent == root || parent->attribute_) continue;
      if (auto* mesh = dynamic_cast<KFbxMesh*>(attribute)) {
        // One mesh shared by several nodes: each node gets its own, since
        // triangulation changes a node's mesh in place.
        if (meshOwners_.count(mesh)) mesh = scene_.Adopt(cloneMesh(*mesh));
        // The first node to take a mesh owns the original; each later node gets and owns a clone.
        meshOwners_[mesh] = parent;
        attribute = mesh;
      }
      parent->attribute_ = attribute;
    }
  }
}

// A mesh's material element takes its materials from the node; the node's
// diffuse textures appear as layer 0's diffuse texture element, as FBX 7
// connects textures to materials rather than to layers.
void SceneBuilder::attachMeshData() {
  // Each mesh is handled on its own, so the unordered iteration order does not affect the result.
  for (const auto& [mesh, node] : meshOwners_) {
    const std::vector<KFbxSurfaceMaterial*>& materials = node->materials_;
    bool hasMaterialElement = false;
    for (int l = 0; l < mesh->GetLayerCount(); ++l) {
      if (KFbxLayerElementMaterial* element = mesh->GetLayer(l)->GetMaterials()) {
        // Every material element is given its node's material list, so the material indices a mesh
        // carries refer to the node's materials in connection order.
        element->GetDirectArray().Items() = materials;
        hasMaterialElement = true;
      }
    }
    // A mesh with materials but no material element gets one on layer 0 that maps the whole mesh
    // to index 0, the node's first material.
    if (!materials.empty() && !hasMaterialElement) {
      auto element = std::make_unique<KFbxLayerElementMaterial>();
      element->SetMappingMode(KFbxLayerElement::eALL_SAME);
      element->SetReferenceMode(KFbxLayerElement::eINDEX_TO_DIRECT);
      element->GetDirectArray().Items() = materials;
      element->GetIndexArray().Items() = {0};
      mesh->EnsureLayers(1);
      mesh->GetLayer(0)->SetMaterials(std::move(element));
    }
    std::vector<KFbxTexture*> textures;
    // Collects the diffuse textures of all the node's materials once each, in the order first
    // seen.
    for (const KFbxSurfaceMaterial* material : materials)
      for (KFbxTexture* texture : material->diffuseTextures_)
        if (std::find(textures.begin(), textures.end(), texture) == textures.end()) textures.push_back(texture);
    if (textures.empty()) continue;
    auto element = std::make_unique<KFbxLayerElementTexture>();
    element->SetMappingMode(KFbxLayerElement::eALL_SAME);
    element->SetReferenceMode(KFbxLayerElement::eINDEX_TO_DIRECT);
    element->GetDirectArray().Items() = std::move(textures);
    // With eALL_SAME and index 0, the whole mesh uses the first collected texture.
    element->GetIndexArray().Items() = {0};
    mesh->EnsureLayers(1);
    mesh->GetLayer(0)->SetTextures(std::move(element));
  }
}

}  // namespace fbxfile
