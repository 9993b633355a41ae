// What the player's vehicle adds to a physics step: one step through our
// layer with the vehicle driving (W held: its update, then the step), and
// the same scene and steps without the vehicle (BM_VehicleStepBaseline).
//
// The scene: the game's physics object started as the game starts it, a
// static triangle-mesh floor (40 × 40 units, 800 triangles) and 100 dynamic
// boxes (items, actor group 3) resting on it in a 10 × 10 grid 2.5 units
// apart. The vehicle is the game's Character over a tire actor built as the
// import builds the "tire" model (a bounding sphere of radius 0.65 and a
// sixteen-sided convex hull, linear damping 2), starting 14 units behind the
// grid's centre and driven along a column of boxes, which it runs into.
//
// Each benchmark steps the first 100 steps (2 s) of a fresh scene, again and
// again; building is not timed. median_ms is the median cost of one step;
// the vehicle's ratio_to_baseline is its median over the baseline's from the
// same run. The Character draws nothing here, but its mesh needs an OpenGL
// context: run on an X display (scripts/bench gives it one).

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "game/character.h"
#include "physics/physx_wrapper.h"
#include "platform/glfw/glfw2.h"

namespace {

constexpr int kSteps = 100;
constexpr int kRuns = 6;
constexpr int kGrid = 20;      // floor cells per side
constexpr float kCell = 2.0f;  // floor cell size
constexpr float kHalf = kGrid * kCell / 2;

double baselineMedian = 0;

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int wHeld(int key) { return key == 'W' ? glfw2::PRESS : glfw2::RELEASE; }

// A hidden window for the mesh's buffers, unless a context is current already.
bool haveContext() {
    if (glfwGetCurrentContext() != nullptr) return true;
    if (!glfwInit()) return false;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "Kuvo vehicle bench", nullptr, nullptr);
    if (window == nullptr) return false;
    glfwMakeContextCurrent(window);
    return glewInit() == GLEW_OK;
}

// One triangle: the vehicle's drawing is not what is measured.
MeshData* triangleData() {
    auto* data = new MeshData{};
    data->positions = new double[9]{0, 0, 0, 1, 0, 0, 0, 1, 0};
    data->normals = new double[9]{0, 0, 1, 0, 0, 1, 0, 0, 1};
    data->vertexCount = data->drawCount = 3;
    return data;
}

void buildFloor(NxScene& scene) {
    std::vector<float> points;
    std::vector<NxU32> triangles;
    for (int y = 0; y <= kGrid; ++y)
        for (int x = 0; x <= kGrid; ++x) points.insert(points.end(), {-kHalf + x * kCell, -kHalf + y * kCell, 0});
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            NxU32 a = y * (kGrid + 1) + x, b = a + 1, c = a + kGrid + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, b, d, a, d, c});
        }
    NxTriangleMeshDesc mesh;
    mesh.numVertices = NxU32(points.size() / 3);
    mesh.numTriangles = NxU32(triangles.size() / 3);
    mesh.pointStrideBytes = 12;
    mesh.triangleStrideBytes = 12;
    mesh.points = points.data();
    mesh.triangles = triangles.data();
    std::unique_ptr<NxTriangleMeshShapeDesc> shape(physXWrapper.cookTriangleMeshShape(mesh));
    NxActorDesc desc;
    desc.shapes.push_back(shape.get());
    scene.createActor(desc);
}

void buildBoxes(NxScene& scene) {
    for (int i = 0; i < 100; ++i) {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        NxBodyDesc body;
        body.linearDamping = 2.0f;
        NxActorDesc desc;
        desc.shapes.push_back(&box);
        desc.body = &body;
        desc.density = 1;
        desc.group = 3;
        desc.globalPose.t = NxVec3(-11.25f + 2.5f * (i % 10), -11.25f + 2.5f * (i / 10), 0.5f);
        scene.createActor(desc);
    }
}

// The tire as the import makes the "tire" model: bounding sphere, then the hull.
GeActor* buildTireModel() {
    std::vector<NxVec3> points;
    for (int i = 0; i < 16; ++i) {
        const float a = 2 * 3.14159265f * i / 16;
        for (float x : {-0.25f, 0.25f}) points.push_back(NxVec3(x, 0.6f * std::cos(a), 0.6f * std::sin(a)));
    }
    NxConvexMeshDesc hullMesh;
    hullMesh.numVertices = NxU32(points.size());
    hullMesh.pointStrideBytes = sizeof(NxVec3);
    hullMesh.points = points.data();
    hullMesh.flags = NX_CF_COMPUTE_CONVEX;
    std::unique_ptr<NxConvexShapeDesc> hull(physXWrapper.cookConvexShape(hullMesh));
    if (hull == nullptr) return nullptr;
    NxSphereShapeDesc bounding;
    bounding.radius = 0.65f;
    bounding.shapeFlags = (bounding.shapeFlags & ~NxU32(NX_SF_VISUALIZATION)) | NX_SF_DISABLE_RESPONSE;
    bounding.group = 1;
    bounding.mass = 0;
    NxBodyDesc body;
    body.linearDamping = 2.0f;
    NxActorDesc desc;
    desc.shapes = {&bounding, hull.get()};
    desc.body = &body;
    desc.density = 1;
    NxActor* actor = physXWrapper.scene->createActor(desc);
    if (actor == nullptr) return nullptr;
    auto* model = new GeActor(triangleData(), actor);
    actor->userData = model;
    return model;
}

// A fresh world; the vehicle (with the model it was built from) when asked for.
struct VehicleScene {
    GeActor* model = nullptr;
    Character* vehicle = nullptr;

    bool build(bool withVehicle) {
        clear();
        if (!physXWrapper.init()) return false;
        buildFloor(*physXWrapper.scene);
        buildBoxes(*physXWrapper.scene);
        if (!withVehicle) return true;
        model = buildTireModel();
        if (model == nullptr) return false;
        vehicle = new Character(*model);
        character = vehicle;
        vehicle->actor->setGlobalPosition(NxVec3(1.25f, -14, 0.65f));
        vehicle->actor->wakeUp(NX_SLEEP_INTERVAL);
        return true;
    }
    void clear() {
        delete vehicle;
        delete model;
        vehicle = nullptr;
        model = nullptr;
        character = nullptr;
        physXWrapper.release();
    }
    ~VehicleScene() { clear(); }
};

void runSteps(benchmark::State& state, bool withVehicle) {
    if (!haveContext()) {
        state.SkipWithError("no OpenGL context (run on an X display: scripts/with_display)");
        return;
    }
    const KeyPoll savedPoll = pollKey;
    pollKey = wHeld;
    VehicleScene scene;
    std::vector<double> stepTimes;
    int step = kSteps;
    for (auto _ : state) {
        if (step == kSteps) {
            state.PauseTiming();
            if (!scene.build(withVehicle)) {
                state.SkipWithError("the scene could not be built");
                break;
            }
            step = 0;
            state.ResumeTiming();
        }
        auto start = Clock::now();
        if (scene.vehicle != nullptr) scene.vehicle->update();
        physXWrapper.scene->simulate(0.02f);
        physXWrapper.scene->flushStream();
        physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        stepTimes.push_back(took.count());
        ++step;
    }
    const double stepMedian = median(stepTimes);
    state.counters["median_ms"] = stepMedian * 1e3;
    if (withVehicle) {
        if (baselineMedian > 0) state.counters["ratio_to_baseline"] = stepMedian / baselineMedian;
        if (scene.vehicle != nullptr) state.counters["vehicle_y"] = scene.vehicle->actor->getGlobalPosition().y;
    } else {
        baselineMedian = stepMedian;
    }
    pollKey = savedPoll;
}

void BM_VehicleStepBaseline(benchmark::State& state) { runSteps(state, false); }
void BM_VehicleStep(benchmark::State& state) { runSteps(state, true); }

}  // namespace

// The baseline first: the vehicle's ratio is taken against its median.
BENCHMARK(BM_VehicleStepBaseline)->Iterations(kSteps * kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VehicleStep)->Iterations(kSteps * kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
