// The mesh half of the scene builder: decoding the arrays of every mesh (in
// parallel when there is much to inflate), control points, polygons, layer
// elements and layers.
#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <system_error>
#include <thread>

#include "platform/fbx/fbx_mesh_source.h"
#include "platform/fbx/fbx_scene_builder.h"

namespace fbxfile {

namespace {

// Below this many bytes of decoding work, threads cost more than they save.
constexpr size_t kParallelDecodeBytes = 512 * 1024;
// Upper bound on threads for runJobs, the caller included.
constexpr unsigned kMaxDecodeThreads = 8;

// Three spellings mean per control point; missing or unknown text gives eNONE.
KFbxLayerElement::EMappingMode mappingMode(std::string_view text) {
  if (text == "ByVertice" || text == "ByVertex" || text == "ByControlPoint") return KFbxLayerElement::eBY_CONTROL_POINT;
  if (text == "ByPolygonVertex") return KFbxLayerElement::eBY_POLYGON_VERTEX;
  if (text == "ByPolygon") return KFbxLayerElement::eBY_POLYGON;
  if (text == "ByEdge") return KFbxLayerElement::eBY_EDGE;
  if (text == "AllSame") return KFbxLayerElement::eALL_SAME;
  return KFbxLayerElement::eNONE;
}

// Anything else, the empty text of a missing record included, gives eDIRECT.
KFbxLayerElement::EReferenceMode referenceMode(std::string_view text) {
  if (text == "IndexToDirect") return KFbxLayerElement::eINDEX_TO_DIRECT;
  if (text == "Index") return KFbxLayerElement::eINDEX;
  return KFbxLayerElement::eDIRECT;
}

// ---- parallel decoding of arrays ----

struct DecodeJob {
  // Estimated bytes of work, used only to order the jobs and to decide whether to start threads.
  size_t cost = 0;
  // Writes into outputs captured when the job is made; each job has its own error text so threads
  // never write the same string.
  std::function<bool(std::string&)> run;
  std::string error;
  bool ok = true;
};

// Hands jobs out largest first through an atomic counter, with the calling thread working
// alongside any helpers. Helpers start only when the total cost reaches 512 KiB and there are two
// or more jobs; with 3 jobs on 16 cores that is min(16, 8, 3) = 3 threads, the caller and two
// helpers.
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
    // fetch_add gives each position to exactly one thread, and a thread stops once the counter
    // passes the last job.
    for (size_t i; (i = next.fetch_add(1)) < order.size();) {
      DecodeJob& job = jobs[order[i]];
      // Catching bad_alloc keeps it from leaving a std::thread function, which would call
      // std::terminate.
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
    // hardware_concurrency may return 0, so at least 2 is asked for.
    unsigned threads = std::max(2u, std::thread::hardware_concurrency());
    threads = std::min({threads, kMaxDecodeThreads, static_cast<unsigned>(jobs.size())});
    try {
      for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
      // No more threads: the ones started and this one finish the work.
    }
  }
  work();
  // All threads are joined before any ok flag is read, since the jobs write their results into
  // outputs that outlive this call.
  for (std::thread& t : helpers) t.join();
  // The first failure in the jobs' original order is reported, not the first to finish, so the
  // error text does not depend on timing.
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (!jobs[i].ok) {
      error = "File is corrupted: " + jobs[i].error;
      return false;
    }
  }
  return true;
}

// Element count taken from the array header without decoding it; 0 when the record is missing or
// its first value is not an array.
size_t arrayCount(const Document& doc, const Record* record) {
  if (!record || record->values.empty() || record->values[0].kind != Value::ArrayRef) return 0;
  return doc.arrays[record->values[0].array].count;
}

// Each three doubles make one point with w = 1, so 6 values give 2 points and 7 are rejected.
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
  // starts gets the offset where each polygon begins plus a last entry equal to the corner count:
  // {0, 1, -3, 2, 3, 4, -6} becomes corners {0, 1, 2, 2, 3, 4, 5} with starts {0, 3, 7}, a
  // triangle and a quad, so triangles ends false.
  source.starts.clear();
  source.starts.reserve(indices.size() / 3 + 1);
  source.starts.push_back(0);
  bool triangles = true;
  for (size_t i = 0; i < indices.size(); ++i) {
    int32_t v = indices[i];
    const bool last = v < 0;
    if (last) v = -1 - v;
    // pointCount comes from the Vertices header, not from decoded points, because the control
    // points may still be decoding on another thread.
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
  // The last index must be negative; otherwise the trailing corners belong to no polygon.
  if (source.starts.back() != static_cast<int>(indices.size())) {
    error = "the last polygon of mesh \"" + source.name + "\" is not closed";
    return false;
  }
  source.corners = std::move(indices);
  // Edges are built inside this job only for all-triangle meshes, so that work overlaps with other
  // arrays inflating; finishMesh uses them only when edgesBuilt is set.
  if (triangles && !source.corners.empty()) {
    KFbxMesh::ComputeEdges(source.corners, source.starts, static_cast<int>(pointCount), source.cornerEdges,
                           source.edgeEnds);
    source.edgesBuilt = true;
  }
  return true;
}

}  // namespace

// Decodes every array the meshes need, in parallel when there is much to
// inflate. Arrays the import never reads (Edges, tangents, colours, ...)
// stay undecoded.
bool SceneBuilder::decodeMeshes() {
  // All jobs are collected before any runs; each keeps pointers into doc_'s records and into the
  // mesh and element sources, which nothing changes while the jobs run.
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
      // Tripled because this job also checks the polygons and may build the edges.
      job.cost = decodeCost(doc_, polygons->values[0]) * 3;  // and the edges
      const Value* value = &polygons->values[0];
      // Read from the array header now so the polygon job need not wait for the Vertices job.
      const size_t pointCount = arrayCount(doc_, vertices) / 3;
      job.run = [this, value, mesh, pointCount](std::string& error) {
        std::vector<int32_t> indices;
        return decodeInts(doc_, *value, indices, error) && readPolygons(std::move(indices), pointCount, *mesh, error);
      };
      jobs.push_back(std::move(job));
    }
    // Normals and UVs may have a direct and an index array; materials have only an index array.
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

// Needs decodeMeshes to have succeeded first; it moves corners, starts and each element's arrays
// out of the sources, so a second call would find them empty.
bool SceneBuilder::finishMesh(MeshSource& source) {
  KFbxMesh& mesh = *source.mesh;
  const std::string& name = source.name;
  mesh.SetPolygons(std::move(source.corners), std::move(source.starts));
  if (source.edgesBuilt) mesh.SetEdges(std::move(source.cornerEdges), std::move(source.edgeEnds));

  // Layer elements.
  for (auto& e : source.elements) {
    // A missing MappingInformationType record gives empty text and so eNONE.
    const KFbxLayerElement::EMappingMode mapping = mappingMode(e->record->child("MappingInformationType")
                                                                  ? e->record->child("MappingInformationType")->text(0)
                                                                  : std::string_view());
    const KFbxLayerElement::EReferenceMode reference =
        referenceMode(e->record->child("ReferenceInformationType") ? e->record->child("ReferenceInformationType")->text(0)
                                                                   : std::string_view());
    std::unique_ptr<KFbxLayerElement> made;
    switch (e->kind) {
      case ElementKind::Normal: {
        // Checked here rather than while decoding, since the decoded doubles arrive with no
        // grouping.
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
    // Materials keep the index-to-direct mode set above whatever the file says.
    if (e->kind != ElementKind::Material) made->SetReferenceMode(reference);
    if (const Record* n = e->record->child("Name")) made->SetName(std::string(n->text(0)));
    e->made = std::move(made);
  }

  // Layers name their elements by type and typed index; without Layer
  // records, layer i holds the elements of typed index i.
  struct Use {
    // Position among the mesh's layers, not the number in the Layer record.
    int64_t layer;
    ElementSource* element;
  };
  std::vector<Use> uses;
  // First element of the matching kind and typed index; an unknown type name never matches.
  auto findElement = [&source](std::string_view type, int64_t typedIndex) -> ElementSource* {
    for (auto& e : source.elements) {
      const bool sameKind = (type == "LayerElementNormal" && e->kind == ElementKind::Normal) ||
                            (type == "LayerElementUV" && e->kind == ElementKind::UV) ||
                            (type == "LayerElementMaterial" && e->kind == ElementKind::Material);
      if (sameKind && e->typedIndex == typedIndex) return e.get();
    }
    return nullptr;
  };
  // Layer numbers are sorted and made unique so each Layer's position is its rank: Layer 0, 2 and
  // 5 go to layers 0, 1 and 2, and two Layer records with the same number share one.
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
        // A missing Type matches nothing; a missing TypedIndex means 0.
        ElementSource* e = findElement(type ? type->text(0) : "", typedIndex ? typedIndex->integer(0, 0) : 0);
        if (e) uses.push_back({position, e});
      }
    }
  } else {
    // Typed index i goes to layer i only while i is below the element count, so with three
    // elements of typed index 0, 1 and 7 the last is left out.
    for (auto& e : source.elements)
      if (e->typedIndex >= 0 && e->typedIndex < static_cast<int64_t>(source.elements.size()))
        uses.push_back({e->typedIndex, e.get()});
  }
  for (const Use& use : uses) {
    KFbxLayer* layer = mesh.EnsureLayers(static_cast<int>(use.layer) + 1) ? mesh.GetLayer(static_cast<int>(use.layer))
                                                                          : nullptr;
    ElementSource& e = *use.element;
    // A layer that EnsureLayers could not give skips this use.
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
    // The previous pointer is kept so it can be restored if this element ends up unused.
    KFbxLayerElement* const previous = e.given;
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
    // When the layer already held one, `element` still owns the new one and frees it at the end of
    // this iteration, so given goes back to an instance a layer still owns and later copies read a
    // live object.
    if (element) e.given = previous;  // the layer already had one: this one is dropped
  }
  return true;
}

// Copies control points, polygons and each layer's normals, UVs and materials by their copy
// constructors, keeping layer positions.
std::unique_ptr<KFbxMesh> cloneMesh(const KFbxMesh& from) {
  auto mesh = std::make_unique<KFbxMesh>(from.GetName());
  mesh->ControlPoints() = from.ControlPoints();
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

}  // namespace fbxfile
