// One physics step of a busy scene: through our layer (BM_StepLayer) and in
// plain Bullet (BM_StepBullet), the same shapes and settings in both, at 300
// and at 3,000 boxes.
//
// The scene: a static triangle-mesh floor (40 × 40 units and 800 triangles
// for 300 boxes, its side growing with the square root of the box count), 20
// static boxes in a ring around the pile, and the dynamic unit cubes dropped
// in three layers of a square grid from 3 to 9 units up. In the layer the
// game's physics object is started as the game starts it (its group tables,
// report flags, default material and report dispatch): the cubes alternate
// between actor groups 1 and 3 and the floor is a gravity surface (group 2),
// so every cube-floor touch is reported every step and cube-cube touches
// start and end.
//
// Plain Bullet gets what the layer asks of Bullet: the same floor tree (a
// plain, not quantized one), friction and restitution of 0.5 combined by
// their mean, the angular damping, the spin limit of 7 rad/s, the sleep
// thresholds and time, static shapes that sleep, and the fixed 0.02 s step.
// The two worlds then take the same steps: the same cubes fall asleep in both.
//
// Each benchmark steps the first 150 steps (3 s: falling, then piling up) of a
// fresh scene, again and again; the building is not timed. BM_StepLayer steps
// a plain Bullet twin of its scene right after each of its own steps, so that
// both see the same load on the machine: median_ms and bullet_median_ms are
// the median costs of one step of each, ratio_to_bullet the first over the
// second. asleep_at_end and bullet_asleep_at_end count the cubes asleep after
// the last run in each world, and cubes_apart the cubes that ended more than
// 1 mm from their twin.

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
constexpr float kCell = 2.0f;  // floor cell size
constexpr float kMaxSpin = 7;  // the layer's default angular velocity limit
constexpr float kSurface = 0.5f;

// Where everything goes for a given number of cubes.
struct Layout {
    int cubes;
    int perLayer;  // three layers
    int columns;   // of a square grid
    int grid;      // floor cells per side
    float half;    // half the floor's side

    explicit Layout(int count)
        : cubes(count),
          perLayer((count + 2) / 3),
          columns(int(std::ceil(std::sqrt(double(perLayer))))),
          grid(int(std::lround(20 * std::sqrt(count / 300.0)))),
          half(grid * kCell / 2) {}

    NxVec3 cube(int i) const {
        int layer = i / perLayer, row = (i % perLayer) / columns, column = i % perLayer % columns;
        const float corner = -0.7f * columns;
        return NxVec3(corner + 1.55f * column + 0.1f * layer, corner + 1.55f * row, 3.0f + 3.0f * layer);
    }
    NxVec3 pillar(int i) const {
        float angle = 2 * 3.14159265f * i / 20;
        return NxVec3(0.8f * half * std::cos(angle), 0.8f * half * std::sin(angle), 1);
    }
    // Fewer runs of the big scene: each takes seconds.
    int runs() const { return cubes > 1000 ? 2 : 6; }
};

struct FloorMesh {
    std::vector<float> points;
    std::vector<NxU32> triangles;
    explicit FloorMesh(const Layout& layout) {
        const int n = layout.grid;
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) {
                points.push_back(-layout.half + x * kCell);
                points.push_back(-layout.half + y * kCell);
                points.push_back(0.05f * std::sin(float(x * 7 + y * 3)));  // not quite flat
            }
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                NxU32 a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, b, d, a, d, c});
            }
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;

// The scene in our layer, as the game runs it.
struct LayerScene {
    std::vector<NxActor*> cubes;

    LayerScene(const Layout& layout, FloorMesh& floor) {
        physXWrapper.release();
        if (!physXWrapper.init()) return;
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
            desc.globalPose.t = layout.pillar(i);
            scene.createActor(desc);
        }
        for (int i = 0; i < layout.cubes; ++i) {
            NxBoxShapeDesc box;
            box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
            NxBodyDesc body;
            NxActorDesc desc;
            desc.shapes.push_back(&box);
            desc.body = &body;
            desc.density = 1;
            desc.group = (i % 2) ? 3 : 1;
            desc.globalPose.t = layout.cube(i);
            cubes.push_back(scene.createActor(desc));
        }
    }
    ~LayerScene() { physXWrapper.release(); }
    bool ok() const { return physXWrapper.scene != nullptr; }

    void step() {
        physXWrapper.scene->simulate(0.02f);
        physXWrapper.scene->flushStream();
        physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    }
    int asleep() const {
        int n = 0;
        for (NxActor* a : cubes) n += a->isSleeping() ? 1 : 0;
        return n;
    }
};

// The same world in plain Bullet.
struct BulletScene {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btRigidBody*> cubes;
    CalculateCombinedCallback oldFriction = gCalculateCombinedFrictionCallback;
    CalculateCombinedCallback oldRestitution = gCalculateCombinedRestitutionCallback;

    // The layer's default material combines both values by their mean. These
    // are Bullet-wide: every world in the process uses them until restored
    // (the layer's own worlds set their values per contact anyway).
    static btScalar meanFriction(const btCollisionObject* a, const btCollisionObject* b) {
        return (a->getFriction() + b->getFriction()) * 0.5f;
    }
    static btScalar meanRestitution(const btCollisionObject* a, const btCollisionObject* b) {
        return (a->getRestitution() + b->getRestitution()) * 0.5f;
    }
    // The layer's spin limit, before each sub-step as the layer applies it.
    static void limitSpin(btDynamicsWorld* world, btScalar) {
        for (btRigidBody* body : static_cast<BulletScene*>(world->getWorldUserInfo())->cubes) {
            if (!body->isActive()) continue;
            btVector3 w = body->getAngularVelocity();
            btScalar length = w.length();
            if (length > kMaxSpin) body->setAngularVelocity(w * (kMaxSpin / length));
        }
    }

    BulletScene(const Layout& layout, FloorMesh& floor) {
        gCalculateCombinedFrictionCallback = meanFriction;
        gCalculateCombinedRestitutionCallback = meanRestitution;
        world.setGravity(btVector3(0, 0, -20));
        world.setInternalTickCallback(limitSpin, this, true);
        // The layer converts its angular damping of 0.05 per second to Bullet's form.
        const btScalar angularDamping = btScalar(1.0 - std::pow(1.0 - 0.05 * 0.02, 1.0 / 0.02));
        // As the layer sets it for every world: sleep after 0.4 s at rest.
        gDeactivationTime = 0.4f;
        indices.assign(floor.triangles.begin(), floor.triangles.end());
        mesh = std::make_unique<btTriangleIndexVertexArray>(int(indices.size() / 3), indices.data(), 12,
                                                            int(floor.points.size() / 3), floor.points.data(), 12);
        auto* floorShape = new btBvhTriangleMeshShape(mesh.get(), false, true);
        shapes.emplace_back(floorShape);
        addStatic(floorShape, btTransform::getIdentity());
        auto* pillar = new btBoxShape(btVector3(0.5f, 0.5f, 1));
        shapes.emplace_back(pillar);
        for (int i = 0; i < 20; ++i) {
            NxVec3 p = layout.pillar(i);
            addStatic(pillar, btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        }
        auto* cube = new btBoxShape(btVector3(0.5f, 0.5f, 0.5f));
        shapes.emplace_back(cube);
        btVector3 inertia;
        cube->calculateLocalInertia(1, inertia);
        for (int i = 0; i < layout.cubes; ++i) {
            NxVec3 p = layout.cube(i);
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, cube, inertia);
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            info.m_friction = kSurface;
            info.m_restitution = kSurface;
            info.m_angularDamping = angularDamping;
            info.m_linearSleepingThreshold = 0.15f;
            info.m_angularSleepingThreshold = 0.14f;
            auto* body = new btRigidBody(info);
            objects.emplace_back(body);
            cubes.push_back(body);
            world.addRigidBody(body);
        }
    }
    void addStatic(btCollisionShape* shape, const btTransform& at) {
        auto* object = new btCollisionObject();
        object->setCollisionShape(shape);
        object->setWorldTransform(at);
        object->setFriction(kSurface);
        object->setRestitution(kSurface);
        object->forceActivationState(ISLAND_SLEEPING);  // as Bullet's static bodies and the layer's static shapes
        objects.emplace_back(object);
        world.addCollisionObject(object, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    ~BulletScene() {
        for (auto& o : objects) {
            if (auto* body = btRigidBody::upcast(o.get()))
                world.removeRigidBody(body);
            else
                world.removeCollisionObject(o.get());
        }
        gCalculateCombinedFrictionCallback = oldFriction;
        gCalculateCombinedRestitutionCallback = oldRestitution;
    }

    void step() { world.stepSimulation(0.02f, 8, 0.02f); }
    int asleep() const {
        int n = 0;
        for (const btRigidBody* b : cubes) n += b->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
        return n;
    }
};

// Cubes more than 1 mm from their twin.
int cubesApart(const LayerScene& layer, const BulletScene& bullet) {
    int n = 0;
    for (size_t i = 0; i < layer.cubes.size() && i < bullet.cubes.size(); ++i) {
        const NxVec3 p = layer.cubes[i]->getGlobalPosition();
        const btVector3& q = bullet.cubes[i]->getWorldTransform().getOrigin();
        if ((btVector3(p.x, p.y, p.z) - q).length() > 1e-3f) ++n;
    }
    return n;
}

template <typename Scene>
double timedStep(Scene& scene) {
    auto start = Clock::now();
    scene.step();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_StepLayer(benchmark::State& state) {
    const Layout layout(int(state.range(0)));
    FloorMesh floor(layout);
    std::vector<double> layerTimes, bulletTimes;
    std::unique_ptr<BulletScene> twin;
    std::unique_ptr<LayerScene> scene;
    int step = kSteps;
    for (auto _ : state) {
        if (step == kSteps) {
            state.PauseTiming();
            twin.reset();
            scene.reset();
            scene = std::make_unique<LayerScene>(layout, floor);
            if (!scene->ok()) {
                state.SkipWithError("physics did not start");
                return;
            }
            twin = std::make_unique<BulletScene>(layout, floor);
            step = 0;
            state.ResumeTiming();
        }
        const double took = timedStep(*scene);
        state.SetIterationTime(took);
        layerTimes.push_back(took);
        bulletTimes.push_back(timedStep(*twin));
        ++step;
    }
    const double layerMedian = median(layerTimes), bulletMedian = median(bulletTimes);
    state.counters["median_ms"] = layerMedian * 1e3;
    state.counters["bullet_median_ms"] = bulletMedian * 1e3;
    if (bulletMedian > 0) state.counters["ratio_to_bullet"] = layerMedian / bulletMedian;
    state.counters["asleep_at_end"] = scene->asleep();
    state.counters["bullet_asleep_at_end"] = twin->asleep();
    state.counters["cubes_apart"] = cubesApart(*scene, *twin);
}

void BM_StepBullet(benchmark::State& state) {
    const Layout layout(int(state.range(0)));
    FloorMesh floor(layout);
    std::vector<double> stepTimes;
    std::unique_ptr<BulletScene> world;
    int step = kSteps;
    for (auto _ : state) {
        if (step == kSteps) {
            state.PauseTiming();
            world.reset();
            world = std::make_unique<BulletScene>(layout, floor);
            step = 0;
            state.ResumeTiming();
        }
        const double took = timedStep(*world);
        state.SetIterationTime(took);
        stepTimes.push_back(took);
        ++step;
    }
    state.counters["median_ms"] = median(stepTimes) * 1e3;
    state.counters["asleep_at_end"] = world->asleep();
}

}  // namespace

// One registration per size: the number of iterations (whole runs) differs.
#define KUVO_STEP_BENCHMARK(function, cubes)                                                        \
    BENCHMARK(function)->Arg(cubes)->Iterations(kSteps * Layout(cubes).runs())->UseManualTime()->Unit( \
        benchmark::kMillisecond)
KUVO_STEP_BENCHMARK(BM_StepBullet, 300);
KUVO_STEP_BENCHMARK(BM_StepLayer, 300);
KUVO_STEP_BENCHMARK(BM_StepBullet, 3000);
KUVO_STEP_BENCHMARK(BM_StepLayer, 3000);
