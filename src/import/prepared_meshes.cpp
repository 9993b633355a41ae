/*
 * Does for a level's meshes, on several threads, what the walk would do first: triangulation, the
 * engine's mesh arrays and, for shapes 'C' and 'M', cooking. Results wait in a map keyed by mesh.
 * takePreparedArrays and takeCookedShape each hand over their half when the transform matches
 * exactly, and the entry is erased once both halves are gone. dropPreparedMeshes frees whatever
 * was never taken.
 */
#include "import/prepared_meshes.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#include "import/cooked_shapes.h"
#include "import/fbx_sdk_objects.h"
#include "import/mesh_conversion.h"
#include "physics/cooked_mesh.h"

namespace {

constexpr unsigned kMaxThreads = 8;

struct Prepared {
    KFbxXMatrix transform;
    char shape = 0;
    std::unique_ptr<PreparedArrays> arrays;
    std::unique_ptr<CookedMesh> cooked;
};

// By mesh: the results not yet taken.
std::map<const KFbxMesh*, Prepared> prepared;

bool sameMatrix(const KFbxXMatrix& a, const KFbxXMatrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(a.Get(r, c) == b.Get(r, c))) return false;
    return true;
}

// One node's share: what the walk would otherwise do to it first.
void prepare(const PrepareRequest& request, Prepared& result) {
    fbxGeometryConverter->TriangulateInPlace(request.node);
    KFbxMesh* mesh = request.node->GetMesh();
    auto arrays = std::make_unique<PreparedArrays>();
    // The layout is chosen as if its texture loads; buildMeshData, which loads the texture later,
    // drops the texture coordinates when it does not.
    arrays->layout = diffuseLayout(*mesh);
    fillMeshArrays(request.transform, arrays->layout, &arrays->data, mesh);
    result.arrays = std::move(arrays);
    if (request.shape != 'C' && request.shape != 'M') return;
    auto cooked = std::make_unique<CookedMesh>();
    if (request.shape == 'C')
        cookConvexMesh(request.transform, mesh, *cooked);
    else
        cookTriangleMesh(mesh, request.transform, *cooked);
    result.cooked = std::move(cooked);
}

// The entry for mesh when it was made for this transform.
Prepared* find(const KFbxMesh* mesh, const KFbxXMatrix& transform) {
    const auto found = prepared.find(mesh);
    return found != prepared.end() && sameMatrix(found->second.transform, transform) ? &found->second : nullptr;
}

void forgetWhenEmpty(const KFbxMesh* mesh) {
    const auto found = prepared.find(mesh);
    if (found != prepared.end() && found->second.arrays == nullptr && found->second.cooked == nullptr)
        prepared.erase(found);
}

}  // namespace

// Frees whatever data still holds, so arrays left untaken are freed when the map is cleared; after
// handOver it holds an empty record.
PreparedArrays::~PreparedArrays() { deleteMeshArrays(data); }

void PreparedArrays::handOver(MeshData& into) {
    into.positions = data.positions;
    into.normals = data.normals;
    into.texCoords = data.texCoords;
    into.edges = data.edges;
    into.vertexCount = data.vertexCount;
    into.drawCount = data.drawCount;
    into.edgeCount = data.edgeCount;
    // Emptied so that this object's destructor no longer reaches the arrays that into now owns.
    data = MeshData{};
}

void prepareMeshes(const std::vector<PrepareRequest>& requests) {
    std::vector<const PrepareRequest*> jobs;
    std::set<const KFbxMesh*> meshes;
    for (const PrepareRequest& r : requests) {
        const KFbxMesh* mesh = r.node != nullptr ? r.node->GetMesh() : nullptr;
        if (mesh != nullptr && meshes.insert(mesh).second) jobs.push_back(&r);
    }
    // Sized before any thread starts: each worker writes only its own slot, and nothing
    // reallocates under it.
    std::vector<Prepared> results(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        results[i].transform = jobs[i]->transform;
        results[i].shape = jobs[i]->shape;
    }

    std::atomic<size_t> next{0};
    auto work = [&]() {
        // fetch_add gives every index to exactly one thread; a thread stops at the first index
        // past the end.
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            try {
                prepare(*jobs[i], results[i]);
            } catch (const std::bad_alloc&) {
                // Nothing kept: the walk does this mesh's work itself.
                results[i].arrays.reset();
                results[i].cooked.reset();
            }
        }
    };
    std::vector<std::thread> helpers;
    const unsigned threads = std::min({std::max(2u, std::thread::hardware_concurrency()), kMaxThreads,
                                       static_cast<unsigned>(jobs.size())});
    try {
        for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads: the ones started and this one finish the work.
    }
    work();
    for (std::thread& t : helpers) t.join();

    // Every job is stored, even one whose work failed; its takes then return null, and
    // takePreparedArrays, or a takeCookedShape of the same shape, erases the entry.
    for (size_t i = 0; i < jobs.size(); ++i) prepared[jobs[i]->node->GetMesh()] = std::move(results[i]);
}

std::unique_ptr<PreparedArrays> takePreparedArrays(const KFbxMesh* mesh, const KFbxXMatrix& transform) {
    Prepared* entry = find(mesh, transform);
    if (entry == nullptr) return nullptr;
    // No shape check here: the arrays do not depend on the shape.
    std::unique_ptr<PreparedArrays> arrays = std::move(entry->arrays);
    forgetWhenEmpty(mesh);
    return arrays;
}

std::unique_ptr<CookedMesh> takeCookedShape(const KFbxMesh* mesh, const KFbxXMatrix& transform, char shape) {
    Prepared* entry = find(mesh, transform);
    // A shape mismatch leaves the entry, cooked mesh included, for dropPreparedMeshes to free.
    if (entry == nullptr || entry->shape != shape) return nullptr;
    std::unique_ptr<CookedMesh> cooked = std::move(entry->cooked);
    forgetWhenEmpty(mesh);
    return cooked;
}

void dropPreparedMeshes() { prepared.clear(); }
