/*
 * Triangulates a level's meshes, builds their edge tables and cooks them on several threads ahead
 * of the walk, keeping each cooked result in a map keyed by mesh. takePrecooked hands a result
 * over and erases it only when shape and transform match exactly; dropPrecooked empties what is
 * left. The map is touched only on the main thread, after the workers have joined.
 */
#include "import/precooked_shapes.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#include "import/cooked_shapes.h"
#include "import/fbx_sdk_objects.h"
#include "physics/cooked_mesh.h"

namespace {

constexpr unsigned kMaxThreads = 8;

struct Precooked {
    KFbxXMatrix transform;
    char shape;
    std::unique_ptr<CookedMesh> cooked;
};

// By mesh: the cooked results not yet taken.
std::map<const KFbxMesh*, Precooked> precooked;

// Compares element by element with ==, so a matrix holding a NaN never matches, not even itself.
bool sameMatrix(const KFbxXMatrix& a, const KFbxXMatrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(a.Get(r, c) == b.Get(r, c))) return false;
    return true;
}

bool cooks(char shape) { return shape == 'C' || shape == 'M'; }

// One node's share: what the walk would otherwise do to it first.
void prepare(const PrecookRequest& request, Precooked& result) {
    fbxGeometryConverter->TriangulateInPlace(request.node);
    KFbxMesh* mesh = request.node->GetMesh();
    mesh->BuildMeshEdgeArray();
    // Shapes that cook nothing are still triangulated and get an edge table, but result.cooked
    // stays null, so nothing of theirs is kept.
    if (!cooks(request.shape)) return;
    auto cooked = std::make_unique<CookedMesh>();
    if (request.shape == 'C')
        cookConvexMesh(request.transform, mesh, *cooked);
    else
        cookTriangleMesh(mesh, request.transform, *cooked);
    result.cooked = std::move(cooked);
}

}  // namespace

void precookShapes(const std::vector<PrecookRequest>& requests) {
    std::vector<const PrecookRequest*> jobs;
    std::set<const KFbxMesh*> meshes;
    for (const PrecookRequest& r : requests) {
        const KFbxMesh* mesh = r.node != nullptr ? r.node->GetMesh() : nullptr;
        // One job per mesh: a later request for a mesh already queued is dropped, and a take with
        // its transform then finds nothing.
        if (mesh != nullptr && meshes.insert(mesh).second) jobs.push_back(&r);
    }
    std::vector<Precooked> results;
    results.resize(jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        results[i].transform = jobs[i]->transform;
        results[i].shape = jobs[i]->shape;
    }

    std::atomic<size_t> next{0};
    auto work = [&]() {
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            try {
                prepare(*jobs[i], results[i]);
            } catch (const std::bad_alloc&) {
                // Nothing kept: the walk does this mesh's work itself.
                results[i].cooked.reset();
            }
        }
    };
    std::vector<std::thread> helpers;
    // At least 2, at most 8, never more than the jobs. For example, 4 hardware threads and 20 jobs
    // give 4 threads, that is 3 helpers and this thread; no jobs give 0 threads and no helpers.
    unsigned threads = std::min({std::max(2u, std::thread::hardware_concurrency()), kMaxThreads,
                                 static_cast<unsigned>(jobs.size())});
    try {
        for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads: the ones started and this one finish the work.
    }
    work();
    for (std::thread& t : helpers) t.join();

    for (size_t i = 0; i < jobs.size(); ++i)
        if (results[i].cooked != nullptr) precooked[jobs[i]->node->GetMesh()] = std::move(results[i]);
}

std::unique_ptr<CookedMesh> takePrecooked(const KFbxMesh* mesh, const KFbxXMatrix& transform, char shape) {
    const auto found = precooked.find(mesh);
    if (found == precooked.end() || found->second.shape != shape || !sameMatrix(found->second.transform, transform))
        return nullptr;
    std::unique_ptr<CookedMesh> cooked = std::move(found->second.cooked);
    // Erased, so a second take of the same mesh gets null.
    precooked.erase(found);
    return cooked;
}

void dropPrecooked() { precooked.clear(); }
