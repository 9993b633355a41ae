// Cooking a static triangle mesh of 125,000, 500,000 and 2,000,000 triangles
// into a shape description, as the import does for a level's collision mesh:
// the cooking library writes the cooked bytes into a MemoryWriteBuffer, the
// SDK reads them back and builds the mesh's tree. The mesh is a square grid of
// points with a gentle wave in height, two triangles per cell.
//
// Each iteration cooks the whole mesh once and hands it back to the SDK.
// median_s is the median time of one cooking, first_s that of the first;
// ratio_to_quarter is the median of a mesh over that of the mesh a quarter its
// size from the same run: linear cooking keeps it near 4 (the tree's sort
// adds a little), and it may be at most 5.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "physics/physx_wrapper.h"

namespace {

struct GridMesh {
    std::vector<float> points;
    std::vector<NxU32> triangles;
    explicit GridMesh(int cells) {
        for (int y = 0; y <= cells; ++y)
            for (int x = 0; x <= cells; ++x)
                points.insert(points.end(), {float(x), float(y), std::sin(0.1f * x) * std::cos(0.07f * y)});
        for (int y = 0; y < cells; ++y)
            for (int x = 0; x < cells; ++x) {
                NxU32 a = y * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, b, d, a, d, c});
            }
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Median seconds per cooking, by triangle count, for the ratio of the next size.
std::map<long, double> cookingSeconds;

void BM_CookTriangleMesh(benchmark::State& state) {
    const long triangles = long(state.range(0));
    const GridMesh mesh(int(std::lround(std::sqrt(triangles / 2.0))));
    physXWrapper.release();
    if (!physXWrapper.init()) {
        state.SkipWithError("physics did not start");
        return;
    }
    NxTriangleMeshDesc desc;
    desc.numVertices = NxU32(mesh.points.size() / 3);
    desc.numTriangles = NxU32(mesh.triangles.size() / 3);
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 12;
    desc.points = mesh.points.data();
    desc.triangles = mesh.triangles.data();
    std::vector<double> times;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::unique_ptr<NxTriangleMeshShapeDesc> shape(physXWrapper.cookTriangleMeshShape(desc));
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        times.push_back(took.count());
        if (shape == nullptr || shape->meshData == nullptr) {
            state.SkipWithError("cooking failed");
            break;
        }
        physXWrapper.sdk->releaseTriangleMesh(*shape->meshData);
    }
    physXWrapper.release();
    const double seconds = median(times);
    cookingSeconds[triangles] = seconds;
    state.counters["median_s"] = seconds;
    // The first cooking of a size finds no freed memory of that size to reuse,
    // as at the game's start.
    if (!times.empty()) state.counters["first_s"] = times.front();
    auto quarter = cookingSeconds.find(triangles / 4);
    if (quarter != cookingSeconds.end() && quarter->second > 0) state.counters["ratio_to_quarter"] = seconds / quarter->second;
}

}  // namespace

BENCHMARK(BM_CookTriangleMesh)->Arg(125000)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CookTriangleMesh)->Arg(500000)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CookTriangleMesh)->Arg(2000000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
