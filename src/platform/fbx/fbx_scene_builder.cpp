#include "platform/fbx/fbx_scene_builder.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/fbx/kfbx_mesh.h"
#include "platform/fbx/kfbx_scene.h"
#include "platform/fbx/kfbx_surface.h"

namespace fbxfile {

namespace {

// Below this many bytes of decoding work, threads cost more than they save.
constexpr size_t kParallelDecodeBytes = 512 * 1024;
constexpr unsigned kMaxDecodeThreads = 8;

// The name of an object: binary files write "name\0\1Class", ASCII files "Class::name".
std::string objectName(std::string_view full) {
  const size_t binarySeparator = full.find(std::string_view("\0\1", 2));
  if (binarySeparator != std::string_view::npos) return std::string(full.substr(0, binarySeparator));
  const size_t colons = full.find("::");
  if (colons != std::string_view::npos) return std::string(full.substr(colons + 2));
  return std::string(full);
}

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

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

KFbxLayerElement::EMappingMode mappingMode(std::string_view text) {
  if (text == "ByVertice" || text == "ByVertex" || text == "ByControlPoint") return KFbxLayerElement::eBY_CONTROL_POINT;
  if (text == "ByPolygonVertex") return KFbxLayerElement::eBY_POLYGON_VERTEX;
  if (text == "ByPolygon") return KFbxLayerElement::eBY_POLYGON;
  if (text == "ByEdge") return KFbxLayerElement::eBY_EDGE;
  if (text == "AllSame") return KFbxLayerElement::eALL_SAME;
  return KFbxLayerElement::eNONE;
}

KFbxLayerElement::EReferenceMode referenceMode(std::string_view text) {
  if (text == "IndexToDirect") return KFbxLayerElement::eINDEX_TO_DIRECT;
  if (text == "Index") return KFbxLayerElement::eINDEX;
  return KFbxLayerElement::eDIRECT;
}

// ---- parallel decoding of arrays ----

struct DecodeJob {
  size_t cost = 0;
  std::function<bool(std::string&)> run;
  std::string error;
  bool ok = true;
};

bool runJobs(std::vector<DecodeJob>& jobs, std::string& error) {
  size_t total = 0;
  std::vector<size_t> order(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    order[i] = i;
    total += jobs[i].cost;
  }
  // Largest first, so the longest inflate starts at once.
  std::sort(order.begin(), order.end(), [&jobs](size_t a, size_t b) { return jobs[a].cost > jobs[b].cost; });
  std::atomic<size_t> next{0};
  auto work = [&]() {
    for (size_t i; (i = next.fetch_add(1)) < order.size();) {
      DecodeJob& job = jobs[order[i]];
      try {
        job.ok = job.run(job.error);
      } catch (const std::bad_alloc&) {
        job.ok = false;
        job.error = "out of memory decoding an array";
      }
    }
  };
  std::vector<std::thread> helpers;
  if (total >= kParallelDecodeBytes && jobs.size() > 1) {
    unsigned threads = std::max(2u, std::thread::hardware_concurrency());
    threads = std::min({threads, kMaxDecodeThreads, static_cast<unsigned>(jobs.size())});
    try {
      for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // No more threads: the ones started and this one finish the work.
    }
  }
  work();
  for (std::thread& t : helpers) t.join();
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (!jobs[i].ok) {
      error = "File is corrupted: " + jobs[i].error;
      return false;
    }
  }
  return true;
}

// ---- meshes ----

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

}  // namespace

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

namespace {

size_t arrayCount(const Document& doc, const Record* record) {
  if (!record || record->values.empty() || record->values[0].kind != Value::ArrayRef) return 0;
  return doc.arrays[record->values[0].array].count;
}

bool readControlPoints(std::vector<double> vertices, MeshSource& source, std::string& error) {
  if (vertices.size() % 3 != 0) {
    error = "the vertices of mesh \"" + source.name + "\" are not triples";
    return false;
  }
  std::vector<KFbxVector4>& points = source.mesh->ControlPoints();
  points.resize(vertices.size() / 3);
  for (size_t i = 0; i < points.size(); ++i)
    points[i] = KFbxVector4(vertices[3 * i], vertices[3 * i + 1], vertices[3 * i + 2], 1.0);
  return true;
}

// A negative index ends a polygon and stands for -(index + 1). A mesh that is
// already all triangles gets its edges here, while other arrays still inflate.
bool readPolygons(std::vector<int32_t> indices, size_t pointCount, MeshSource& source, std::string& error) {
  source.starts.clear();
  source.starts.reserve(indices.size() / 3 + 1);
  source.starts.push_back(0);
  bool triangles = true;
  for (size_t i = 0; i < indices.size(); ++i) {
    int32_t v = indices[i];
    const bool last = v < 0;
    if (last) v = -1 - v;
    if (static_cast<size_t>(v) >= pointCount) {
      error = "a polygon of mesh \"" + source.name + "\" uses a control point that does not exist";
      return false;
    }
    indices[i] = v;
    if (last) {
      triangles = triangles && static_cast<int>(i + 1) - source.starts.back() == 3;
      source.starts.push_back(static_cast<int>(i + 1));
    }
  }
  if (source.starts.back() != static_cast<int>(indices.size())) {
    error = "the last polygon of mesh \"" + source.name + "\" is not closed";
    return false;
  }
  source.corners = std::move(indices);
  if (triangles && !source.corners.empty()) {
    KFbxMesh::ComputeEdges(source.corners, source.starts, static_cast<int>(pointCount), source.cornerEdges,
                           source.edgeEnds);
    source.edgesBuilt = true;
  }
  return true;
}

}  // namespace


// ---- properties ----

namespace {

const Record* findP(const Record* properties70, std::string_view name) {
  if (!properties70) return nullptr;
  for (const Record& p : properties70->children)
    if (p.name == "P" && p.text(0) == name) return &p;
  return nullptr;
}

}  // namespace

const Record* PropertySet::find(std::string_view name) const {
  const Record* p = findP(own, name);
  return p ? p : findP(fallback, name);
}

double PropertySet::number(std::string_view name, double fallbackValue) const {
  const Record* p = find(name);
  return p ? p->number(4, fallbackValue) : fallbackValue;
}

int64_t PropertySet::integer(std::string_view name, int64_t fallbackValue) const {
  const Record* p = find(name);
  return p ? p->integer(4, fallbackValue) : fallbackValue;
}

KFbxVector4 PropertySet::vector(std::string_view name, const KFbxVector4& fallbackValue) const {
  const Record* p = find(name);
  if (!p) return fallbackValue;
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
  if (builder.run()) return true;
  scene.Clear();
  return false;
}

bool SceneBuilder::fail(const std::string& why) {
  error_ = "File is corrupted: " + why;
  return false;
}

bool SceneBuilder::run() {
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
    if (record.values.empty() || record.values[0].kind != Value::Int) continue;
    const int64_t id = record.values[0].integer;
    if (id == 0 || objects_.count(id)) continue;  // 0 is the root; the first of two equal ids wins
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
  t.rotationOrder = order >= 0 && order <= 5 ? static_cast<int>(order) : 0;  // 6 (spheric) is read as XYZ
  t.geometricTranslation = p.vector("GeometricTranslation", zero);
  t.geometricRotation = p.vector("GeometricRotation", zero);
  t.geometricScaling = p.vector("GeometricScaling", one);
}

void SceneBuilder::readMaterial(const Record& record, int64_t id) {
  std::string_view model;
  if (const Record* r = record.child("ShadingModel")) model = r->text(0);
  if (model.empty()) model = properties(record, "Material", "FbxSurfacePhong").text("ShadingModel", "");
  const bool phong = sameText(model, "phong");
  std::unique_ptr<KFbxSurfaceLambert> material;
  KFbxSurfacePhong* asPhong = nullptr;
  if (phong) {
    auto p = std::make_unique<KFbxSurfacePhong>(objectName(record.text(1)));
    asPhong = p.get();
    material = std::move(p);
  } else {
    material = std::make_unique<KFbxSurfaceLambert>(objectName(record.text(1)));
  }
  const PropertySet p = properties(record, "Material", phong ? "FbxSurfacePhong" : "FbxSurfaceLambert");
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
  const KFbxVector4 scaling =
      properties(record, "Texture", "FbxFileTexture").vector("Scaling", KFbxVector4(1, 1, 1, 1));
  texture->scaleU_ = scaling[0];
  texture->scaleV_ = scaling[1];
}

void SceneBuilder::readNodeAttribute(const Record& record, int64_t id) {
  const std::string_view kind = record.text(2);
  const std::string name = objectName(record.text(1));
  if (kind == "Light") {
    KFbxLight* light = scene_.Adopt(std::make_unique<KFbxLight>(name));
    const PropertySet p = properties(record, "NodeAttribute", "FbxLight");
    const int64_t type = p.integer("LightType", 0);
    light->lightType_ = type >= 0 && type < 1000 ? static_cast<int>(type) : 0;
    const KFbxVector4 color = p.vector("Color", KFbxVector4(1, 1, 1));
    light->color_ = KFbxDouble3(color[0], color[1], color[2]);
    light->intensity_ = p.number("Intensity", light->intensity_);
    objects_[id] = light;
    return;
  }
  objects_[id] = scene_.Adopt(std::make_unique<KFbxNodeAttribute>(name, attributeType(kind)));
}

void SceneBuilder::readGeometry(const Record& record, int64_t id) {
  const std::string_view kind = record.text(2);
  const std::string name = objectName(record.text(1));
  if (kind != "Mesh") {
    objects_[id] = scene_.Adopt(std::make_unique<KFbxNodeAttribute>(name, attributeType(kind)));
    return;
  }
  auto source = std::make_unique<MeshSource>();
  source->record = &record;
  source->name = name;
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
    element->typedIndex = child.integer(0, 0);
    source->elements.push_back(std::move(element));
  }
  meshes_.push_back(std::move(source));
}

// Decodes every array the meshes need, in parallel when there is much to
// inflate. Arrays the import never reads (Edges, tangents, colours, ...)
// stay undecoded.
bool SceneBuilder::decodeMeshes() {
  std::vector<DecodeJob> jobs;
  auto addDoubles = [&](const Record* record, std::vector<double>* out) {
    if (!record || record->values.empty()) return;
    DecodeJob job;
    job.cost = decodeCost(doc_, record->values[0]);
    const Value* value = &record->values[0];
    job.run = [this, value, out](std::string& error) { return decodeDoubles(doc_, *value, *out, error); };
    jobs.push_back(std::move(job));
  };
  auto addInts = [&](const Record* record, std::vector<int32_t>* out) {
    if (!record || record->values.empty()) return;
    DecodeJob job;
    job.cost = decodeCost(doc_, record->values[0]);
    const Value* value = &record->values[0];
    job.run = [this, value, out](std::string& error) { return decodeInts(doc_, *value, *out, error); };
    jobs.push_back(std::move(job));
  };
  for (auto& source : meshes_) {
    MeshSource* mesh = source.get();
    const Record* vertices = mesh->record->child("Vertices");
    if (vertices && !vertices->values.empty()) {
      DecodeJob job;
      job.cost = decodeCost(doc_, vertices->values[0]);
      const Value* value = &vertices->values[0];
      job.run = [this, value, mesh](std::string& error) {
        std::vector<double> values;
        return decodeDoubles(doc_, *value, values, error) && readControlPoints(std::move(values), *mesh, error);
      };
      jobs.push_back(std::move(job));
    }
    const Record* polygons = mesh->record->child("PolygonVertexIndex");
    if (polygons && !polygons->values.empty()) {
      DecodeJob job;
      job.cost = decodeCost(doc_, polygons->values[0]) * 3;  // and the edges
      const Value* value = &polygons->values[0];
      const size_t pointCount = arrayCount(doc_, vertices) / 3;
      job.run = [this, value, mesh, pointCount](std::string& error) {
        std::vector<int32_t> indices;
        return decodeInts(doc_, *value, indices, error) && readPolygons(std::move(indices), pointCount, *mesh, error);
      };
      jobs.push_back(std::move(job));
    }
    for (auto& e : source->elements) {
      switch (e->kind) {
        case ElementKind::Normal:
          addDoubles(e->record->child("Normals"), &e->direct);
          addInts(e->record->child("NormalsIndex"), &e->index);
          break;
        case ElementKind::UV:
          addDoubles(e->record->child("UV"), &e->direct);
          addInts(e->record->child("UVIndex"), &e->index);
          break;
        case ElementKind::Material:
          addInts(e->record->child("Materials"), &e->index);
          break;
      }
    }
  }
  return runJobs(jobs, error_);
}

bool SceneBuilder::finishMesh(MeshSource& source) {
  KFbxMesh& mesh = *source.mesh;
  const std::string& name = source.name;
  mesh.SetPolygons(std::move(source.corners), std::move(source.starts));
  if (source.edgesBuilt) mesh.SetEdges(std::move(source.cornerEdges), std::move(source.edgeEnds));

  // Layer elements.
  for (auto& e : source.elements) {
    const KFbxLayerElement::EMappingMode mapping = mappingMode(e->record->child("MappingInformationType")
                                                                  ? e->record->child("MappingInformationType")->text(0)
                                                                  : std::string_view());
    const KFbxLayerElement::EReferenceMode reference =
        referenceMode(e->record->child("ReferenceInformationType") ? e->record->child("ReferenceInformationType")->text(0)
                                                                   : std::string_view());
    std::unique_ptr<KFbxLayerElement> made;
    switch (e->kind) {
      case ElementKind::Normal: {
        if (e->direct.size() % 3 != 0) return fail("the normals of mesh \"" + name + "\" are not triples");
        auto normals = std::make_unique<KFbxLayerElementNormal>();
        normals->GetDirectArray().Values() = std::move(e->direct);
        normals->GetIndexArray().Items() = std::move(e->index);
        made = std::move(normals);
        break;
      }
      case ElementKind::UV: {
        if (e->direct.size() % 2 != 0) return fail("the UVs of mesh \"" + name + "\" are not pairs");
        auto uvs = std::make_unique<KFbxLayerElementUV>();
        uvs->GetDirectArray().Values() = std::move(e->direct);
        uvs->GetIndexArray().Items() = std::move(e->index);
        made = std::move(uvs);
        break;
      }
      case ElementKind::Material: {
        auto materials = std::make_unique<KFbxLayerElementMaterial>();
        materials->GetIndexArray().Items() = std::move(e->index);
        made = std::move(materials);
        // Material indices always go through the node's material list.
        made->SetReferenceMode(KFbxLayerElement::eINDEX_TO_DIRECT);
        break;
      }
    }
    made->SetMappingMode(mapping);
    if (e->kind != ElementKind::Material) made->SetReferenceMode(reference);
    if (const Record* n = e->record->child("Name")) made->SetName(std::string(n->text(0)));
    e->made = std::move(made);
  }

  // Layers name their elements by type and typed index; without Layer
  // records, layer i holds the elements of typed index i.
  struct Use {
    int64_t layer;
    ElementSource* element;
  };
  std::vector<Use> uses;
  auto findElement = [&source](std::string_view type, int64_t typedIndex) -> ElementSource* {
    for (auto& e : source.elements) {
      const bool sameKind = (type == "LayerElementNormal" && e->kind == ElementKind::Normal) ||
                            (type == "LayerElementUV" && e->kind == ElementKind::UV) ||
                            (type == "LayerElementMaterial" && e->kind == ElementKind::Material);
      if (sameKind && e->typedIndex == typedIndex) return e.get();
    }
    return nullptr;
  };
  std::vector<int64_t> layerNumbers;
  for (const Record& layer : source.record->children)
    if (layer.name == "Layer") layerNumbers.push_back(layer.integer(0, 0));
  std::sort(layerNumbers.begin(), layerNumbers.end());
  layerNumbers.erase(std::unique(layerNumbers.begin(), layerNumbers.end()), layerNumbers.end());
  if (!layerNumbers.empty()) {
    for (const Record& layer : source.record->children) {
      if (layer.name != "Layer") continue;
      const int64_t position =
          std::lower_bound(layerNumbers.begin(), layerNumbers.end(), layer.integer(0, 0)) - layerNumbers.begin();
      for (const Record& ref : layer.children) {
        if (ref.name != "LayerElement") continue;
        const Record* type = ref.child("Type");
        const Record* typedIndex = ref.child("TypedIndex");
        ElementSource* e = findElement(type ? type->text(0) : "", typedIndex ? typedIndex->integer(0, 0) : 0);
        if (e) uses.push_back({position, e});
      }
    }
  } else {
    for (auto& e : source.elements)
      if (e->typedIndex >= 0 && e->typedIndex < static_cast<int64_t>(source.elements.size()))
        uses.push_back({e->typedIndex, e.get()});
  }
  for (const Use& use : uses) {
    KFbxLayer* layer = mesh.EnsureLayers(static_cast<int>(use.layer) + 1) ? mesh.GetLayer(static_cast<int>(use.layer))
                                                                          : nullptr;
    ElementSource& e = *use.element;
    if (!layer) continue;
    // An element named by two layers: the second gets a copy.
    std::unique_ptr<KFbxLayerElement> element = std::move(e.made);
    if (!element && e.given) {
      switch (e.kind) {
        case ElementKind::Normal:
          element = std::make_unique<KFbxLayerElementNormal>(*static_cast<KFbxLayerElementNormal*>(e.given));
          break;
        case ElementKind::UV:
          element = std::make_unique<KFbxLayerElementUV>(*static_cast<KFbxLayerElementUV*>(e.given));
          break;
        case ElementKind::Material:
          element = std::make_unique<KFbxLayerElementMaterial>(*static_cast<KFbxLayerElementMaterial*>(e.given));
          break;
      }
    }
    if (!element) continue;
    e.given = element.get();
    switch (e.kind) {
      case ElementKind::Normal:
        if (!layer->GetNormals())
          layer->SetNormals(std::unique_ptr<KFbxLayerElementNormal>(static_cast<KFbxLayerElementNormal*>(element.release())));
        break;
      case ElementKind::UV:
        if (!layer->GetUVs())
          layer->SetUVs(std::unique_ptr<KFbxLayerElementUV>(static_cast<KFbxLayerElementUV*>(element.release())));
        break;
      case ElementKind::Material:
        if (!layer->GetMaterials())
          layer->SetMaterials(
              std::unique_ptr<KFbxLayerElementMaterial>(static_cast<KFbxLayerElementMaterial*>(element.release())));
        break;
    }
    if (element) e.given = nullptr;  // the layer already had one: dropped
  }
  return true;
}

namespace {

std::unique_ptr<KFbxMesh> cloneMesh(const KFbxMesh& from) {
  auto mesh = std::make_unique<KFbxMesh>(from.GetName());
  mesh->ControlPoints() = const_cast<KFbxMesh&>(from).ControlPoints();
  mesh->SetPolygons(std::vector<int>(from.GetPolygonVertices(), from.GetPolygonVertices() + from.GetPolygonVertexCount()),
                    from.PolygonStarts());
  for (int l = 0; l < from.GetLayerCount(); ++l) {
    const KFbxLayer* source = from.GetLayer(l);
    KFbxLayer* layer = mesh->EnsureLayers(l + 1);
    if (source->GetNormals()) layer->SetNormals(std::make_unique<KFbxLayerElementNormal>(*source->GetNormals()));
    if (source->GetUVs()) layer->SetUVs(std::make_unique<KFbxLayerElementUV>(*source->GetUVs()));
    if (source->GetMaterials())
      layer->SetMaterials(std::make_unique<KFbxLayerElementMaterial>(*source->GetMaterials()));
  }
  return mesh;
}

}  // namespace

void SceneBuilder::connect() {
  KFbxNode* root = scene_.GetRootNode();
  const Record* connections = doc_.root.child("Connections");
  if (!connections) return;
  auto lookup = [this](int64_t id) -> KFbxObject* {
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
  };
  for (const Record& c : connections->children) {
    if (c.name != "C" || c.values.size() < 3) continue;
    const std::string_view kind = c.text(0);
    const int64_t childId = c.integer(1, -1), parentId = c.integer(2, -1);
    KFbxObject* child = lookup(childId);
    if (!child) continue;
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
      bool cycle = false;
      for (const KFbxNode* up = parent; up && !cycle; up = up->parent_) cycle = up == node;
      if (cycle) continue;
      node->parent_ = parent;
      parent->children_.push_back(node);
    } else if (auto* material = dynamic_cast<KFbxSurfaceMaterial*>(child)) {
      if (parent != root) parent->materials_.push_back(material);
    } else if (auto* attribute = dynamic_cast<KFbxNodeAttribute*>(child)) {
      if (parent == root || parent->attribute_) continue;
      if (auto* mesh = dynamic_cast<KFbxMesh*>(attribute)) {
        // One mesh shared by several nodes: each node gets its own, since
        // triangulation changes a node's mesh in place.
        if (meshOwners_.count(mesh)) mesh = scene_.Adopt(cloneMesh(*mesh));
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
  for (const auto& [mesh, node] : meshOwners_) {
    const std::vector<KFbxSurfaceMaterial*>& materials = node->materials_;
    bool hasMaterialElement = false;
    for (int l = 0; l < mesh->GetLayerCount(); ++l) {
      if (KFbxLayerElementMaterial* element = mesh->GetLayer(l)->GetMaterials()) {
        element->GetDirectArray().Items() = materials;
        hasMaterialElement = true;
      }
    }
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
    for (const KFbxSurfaceMaterial* material : materials)
      for (KFbxTexture* texture : material->diffuseTextures_)
        if (std::find(textures.begin(), textures.end(), texture) == textures.end()) textures.push_back(texture);
    if (textures.empty()) continue;
    auto element = std::make_unique<KFbxLayerElementTexture>();
    element->SetMappingMode(KFbxLayerElement::eALL_SAME);
    element->SetReferenceMode(KFbxLayerElement::eINDEX_TO_DIRECT);
    element->GetDirectArray().Items() = std::move(textures);
    element->GetIndexArray().Items() = {0};
    mesh->EnsureLayers(1);
    mesh->GetLayer(0)->SetTextures(std::move(element));
  }
}

}  // namespace fbxfile
