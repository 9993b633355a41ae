// One physics step of a busy scene: through our layer (BM_StepLayer) and in
// plain Bullet (BM_StepBullet), the same shapes and settings in both.
//
// The scene: a static triangle-mesh floor (40 × 40 units, 800 triangles),
// 20 static boxes around it, and 300 dynamic unit cubes dropped in a
// 10 × 10 × 3 grid from 3 to 9 units up. In the layer the game's physics
// object is started as the game starts it (its group tables, report flags,
// default material and report dispatch): the cubes alternate between actor
// groups 1 and 3 and the floor is a gravity surface (group 2), so every
// cube-floor touch is reported every step and cube-cube touches start and end.
// Plain Bullet gets the same friction and restitution (0.5 combined), damping,
// sleep thresholds and fixed 0.02 s step.
//
// Each benchmark steps the first 150 steps (3 s: falling, then piling up) of a
// fresh scene, again and again; the building is not timed. The counter
// median_ms is the median cost of one step over all steps measured; the
// layer's ratio is its median over plain Bullet's from the same run;
// asleep_at_end (cubes asleep after the last run) shows both worlds behave alike.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "physics/physx_wrapper.h"

namespace {

constexpr int kSteps = 150;
constexpr int kRuns = 6;
constexpr int kGrid = 20;           // floor cells per side
constexpr float kCell = 2.0f;       // floor cell size
constexpr float kHalf = kGrid * kCell / 2;

double bulletMedian = 0;

struct FloorMesh {
    std::vector<float> points;
    std::vector<NxU32> triangles;
    FloorMesh() {
        for (int y = 0; y <= kGrid; ++y)
            for (int x = 0; x <= kGrid; ++x) {
                points.push_back(-kHalf + x * kCell);
                points.push_back(-kHalf + y * kCell);
                points.push_back(0.05f * std::sin(float(x * 7 + y * 3)));  // not quite flat
            }
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                NxU32 a = y * (kGrid + 1) + x, b = a + 1, c = a + kGrid + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, b, d, a, d, c});
            }
    }
};

NxVec3 cubePosition(int i) {
    int layer = i / 100, row = (i / 10) % 10, column = i % 10;
    return NxVec3(-7.0f + 1.55f * column + 0.1f * layer, -7.0f + 1.55f * row, 3.0f + 3.0f * layer);
}

NxVec3 pillarPosition(int i) {
    float angle = 2 * 3.14159265f * i / 20;
    return NxVec3(16 * std::cos(angle), 16 * std::sin(angle), 1);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;

// Through the layer, as the game runs it.
void BM_StepLayer(benchmark::State& state) {
    FloorMesh floor;
    std::vector<double> stepTimes;
    int step = kSteps;
    for (auto _ : state) {
        if (step == kSteps) {
            state.PauseTiming();
            physXWrapper.release();
            if (!physXWrapper.init()) {
                state.SkipWithError("physics did not start");
                return;
            }
            NxScene& scene = *physXWrapper.scene;
            NxTriangleMeshDesc meshDesc;
            meshDesc.numVertices = NxU32(floor.points.size() / 3);
            meshDesc.numTriangles = NxU32(floor.triangles.size() / 3);
            meshDesc.pointStrideBytes = 12;
            meshDesc.triangleStrideBytes = 12;
            meshDesc.points = floor.points.data();
            meshDesc.triangles = floor.triangles.data();
            std::unique_ptr<NxTriangleMeshShapeDesc> floorShape(physXWrapper.cookTriangleMeshShape(meshDesc));
            NxActorDesc floorDesc;
            floorDesc.shapes.push_back(floorShape.get());
            floorDesc.group = 2;
            scene.createActor(floorDesc);
            for (int i = 0; i < 20; ++i) {
                NxBoxShapeDesc box;
                box.dimensions = NxVec3(0.5f, 0.5f, 1);
                NxActorDesc desc;
                desc.shapes.push_back(&box);
                desc.globalPose.t = pillarPosition(i);
                scene.createActor(desc);
            }
            for (int i = 0; i < 300; ++i) {
                NxBoxShapeDesc box;
                box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
                NxBodyDesc body;
                NxActorDesc desc;
                desc.shapes.push_back(&box);
                desc.body = &body;
                desc.density = 1;
                desc.group = (i % 2) ? 3 : 1;
                desc.globalPose.t = cubePosition(i);
                scene.createActor(desc);
            }
            step = 0;
            state.ResumeTiming();
        }
        auto start = Clock::now();
        physXWrapper.scene->simulate(0.02f);
        physXWrapper.scene->flushStream();
        physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        stepTimes.push_back(took.count());
        ++step;
    }
    double layerMedian = median(stepTimes);
    state.counters["median_ms"] = layerMedian * 1e3;
    int asleep = 0;
    for (NxU32 i = 0; i < physXWrapper.scene->getNbActors(); ++i) {
        NxActor* a = physXWrapper.scene->getActors()[i];
        if (a->isDynamic() && a->isSleeping()) ++asleep;
    }
    state.counters["asleep_at_end"] = asleep;
    if (bulletMedian > 0) state.counters["ratio_to_bullet"] = layerMedian / bulletMedian;
    physXWrapper.release();
}

// The same world in plain Bullet.
struct BulletWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    // Bullet multiplies the two friction and restitution values; √0.5 each
    // gives the layer's averaged 0.5.
    static constexpr btScalar kSurface = 0.70710678f;

    explicit BulletWorld(FloorMesh& floor) {
        world.setGravity(btVector3(0, 0, -20));
        // The layer converts its angular damping of 0.05 per second to Bullet's form.
        const btScalar angularDamping = btScalar(1.0 - std::pow(1.0 - 0.05 * 0.02, 1.0 / 0.02));
        // As the layer sets it for every world: sleep after 0.4 s at rest.
        gDeactivationTime = 0.4f;
        indices.assign(floor.triangles.begin(), floor.triangles.end());
        mesh = std::make_unique<btTriangleIndexVertexArray>(int(indices.size() / 3), indices.data(), 12,
                                                            int(floor.points.size() / 3), floor.points.data(), 12);
        auto* floorShape = new btBvhTriangleMeshShape(mesh.get(), true, true);
        shapes.emplace_back(floorShape);
        addStatic(floorShape, btTransform::getIdentity());
        auto* pillar = new btBoxShape(btVector3(0.5f, 0.5f, 1));
        shapes.emplace_back(pillar);
        for (int i = 0; i < 20; ++i) {
            NxVec3 p = pillarPosition(i);
            addStatic(pillar, btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        }
        auto* cube = new btBoxShape(btVector3(0.5f, 0.5f, 0.5f));
        shapes.emplace_back(cube);
        btVector3 inertia;
        cube->calculateLocalInertia(1, inertia);
        for (int i = 0; i < 300; ++i) {
            NxVec3 p = cubePosition(i);
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, cube, inertia);
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            info.m_friction = kSurface;
            info.m_restitution = kSurface;
            info.m_angularDamping = angularDamping;
            info.m_linearSleepingThreshold = 0.15f;
            info.m_angularSleepingThreshold = 0.14f;
            auto* body = new btRigidBody(info);
            objects.emplace_back(body);
            world.addRigidBody(body);
        }
    }
    void addStatic(btCollisionShape* shape, const btTransform& at) {
        auto* object = new btCollisionObject();
        object->setCollisionShape(shape);
        object->setWorldTransform(at);
        object->setFriction(kSurface);
        object->setRestitution(kSurface);
        objects.emplace_back(object);
        world.addCollisionObject(object, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    ~BulletWorld() {
        for (auto& o : objects) {
            if (auto* body = btRigidBody::upcast(o.get()))
                world.removeRigidBody(body);
            else
                world.removeCollisionObject(o.get());
        }
    }
};

void BM_StepBullet(benchmark::State& state) {
    FloorMesh floor;
    std::vector<double> stepTimes;
    std::unique_ptr<BulletWorld> world;
    int step = kSteps;
    for (auto _ : state) {
        if (step == kSteps) {
            state.PauseTiming();
            world.reset();
            world = std::make_unique<BulletWorld>(floor);
            step = 0;
            state.ResumeTiming();
        }
        auto start = Clock::now();
        world->world.stepSimulation(0.02f, 8, 0.02f);
        std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        stepTimes.push_back(took.count());
        ++step;
    }
    bulletMedian = median(stepTimes);
    state.counters["median_ms"] = bulletMedian * 1e3;
    int asleep = 0;
    for (auto& o : world->objects)
        if (btRigidBody::upcast(o.get()) && o->getActivationState() == ISLAND_SLEEPING) ++asleep;
    state.counters["asleep_at_end"] = asleep;
}

}  // namespace

BENCHMARK(BM_StepBullet)->Iterations(kSteps * kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepLayer)->Iterations(kSteps * kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
