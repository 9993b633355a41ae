// One physics step through our layer of a level full of items at rest, at
// 5,000 and 20,000 items: what a step costs per item that sleeps through it.
//
// The scene: the game's physics object started as the game starts it, a
// static box floor, and the items made as the import makes them (actor group
// 3, a culling sphere in shape group 1 that pushes nothing, a unit box, linear
// damping 2), resting 1.5 units apart in a square grid and put to sleep, as
// the import leaves dynamic objects. Twenty cubes fall onto one corner of the
// grid and wake the items they hit; everything else sleeps throughout.
//
// Each run steps the first 100 steps (2 s) of a fresh scene; building is not
// timed. median_ms is the median cost of one step, us_per_item that median
// over the number of items, and asleep_at_end the items still asleep.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "physics/physx_wrapper.h"

namespace {

constexpr int kSteps = 100;
constexpr int kRuns = 2;
constexpr float kSpacing = 1.5f;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Builds the scene into a freshly started physics object; the items, in order.
std::vector<NxActor*> buildRestingItems(int count) {
    std::vector<NxActor*> items;
    physXWrapper.release();
    if (!physXWrapper.init()) return items;
    NxScene& scene = *physXWrapper.scene;
    const int columns = int(std::ceil(std::sqrt(double(count))));
    const float half = columns * kSpacing / 2 + 5;

    NxBoxShapeDesc ground;
    ground.dimensions = NxVec3(half, half, 0.5f);
    NxActorDesc floorDesc;
    floorDesc.shapes.push_back(&ground);
    floorDesc.globalPose.t = NxVec3(0, 0, -0.5f);
    scene.createActor(floorDesc);

    for (int i = 0; i < count; ++i) {
        NxSphereShapeDesc sphere;
        sphere.radius = 0.87f;
        sphere.group = 1;
        sphere.mass = 0;
        sphere.shapeFlags = (sphere.shapeFlags & ~NxU32(NX_SF_VISUALIZATION)) | NX_SF_DISABLE_RESPONSE;
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        NxBodyDesc body;
        body.linearDamping = 2.0f;
        NxActorDesc desc;
        desc.shapes.push_back(&sphere);
        desc.shapes.push_back(&box);
        desc.body = &body;
        desc.density = 1;
        desc.group = 3;
        desc.globalPose.t = NxVec3(-half + 5 + kSpacing * (i % columns), -half + 5 + kSpacing * (i / columns), 0.5f);
        NxActor* item = scene.createActor(desc);
        item->putToSleep();
        items.push_back(item);
    }
    for (int i = 0; i < 20; ++i) {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        NxBodyDesc body;
        NxActorDesc desc;
        desc.shapes.push_back(&box);
        desc.body = &body;
        desc.density = 1;
        desc.globalPose.t = NxVec3(-half + 6 + 1.1f * (i % 5), -half + 6 + 1.1f * (i / 5), 4.0f);
        scene.createActor(desc);
    }
    return items;
}

void BM_StepRestingItems(benchmark::State& state) {
    const int count = int(state.range(0));
    std::vector<double> stepTimes;
    std::vector<NxActor*> items;
    int step = kSteps;
    for (auto _ : state) {
        if (step == kSteps) {
            state.PauseTiming();
            items = buildRestingItems(count);
            if (items.empty()) {
                state.SkipWithError("physics did not start");
                return;
            }
            step = 0;
            state.ResumeTiming();
        }
        auto start = std::chrono::steady_clock::now();
        physXWrapper.scene->simulate(0.02f);
        physXWrapper.scene->flushStream();
        physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        stepTimes.push_back(took.count());
        ++step;
    }
    const double stepMedian = median(stepTimes);
    state.counters["median_ms"] = stepMedian * 1e3;
    state.counters["us_per_item"] = stepMedian * 1e6 / count;
    int asleep = 0;
    for (NxActor* item : items) asleep += item->isSleeping() ? 1 : 0;
    state.counters["asleep_at_end"] = asleep;
    physXWrapper.release();
}

}  // namespace

BENCHMARK(BM_StepRestingItems)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(kSteps * kRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
