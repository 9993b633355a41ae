// Whole frames of renderFrame, main thread and renderer together. Needs an X
// display (run on an X display: scripts/with_display). Fixed-function shading throughout.
//
// BM_FrameShadows and BM_FramePlain: 20 shadow-casting boxes of about 1,000
// triangles each over a floor, seen by the follow camera in a 1024 x 768
// window, with n = 1, 4 or 8 lights in view. BM_FrameShadows draws the
// volume-shadow structure (an ambient pass, then a shadow and a lit pass per
// light), BM_FramePlain the single pass; the shadow frame should cost no more
// than its 1 + n passes of the plain frame's work, with a fifth to spare.
// Nothing moves while the frames are timed, so after the first frame no
// silhouette is rebuilt: the "rebuilds" counter counts the silhouettes the
// timed frames rebuilt (by the cache bits missing before each frame), and
// "firstFrameRebuilds" those of the untimed first frame.
//
// BM_FrameObjects: the main thread's share of a volume-shadow frame with 4
// lights in view as the number of shadow-casting objects grows: 100 or 1,000
// small boxes (48 triangles each) over the floor. The counters give the main
// thread's CPU time per frame ("main_thread_ms") and per object; the 1,000
// case also gives its ratio to the 100 case ("ratio_to_100", run first),
// which should stay at most 11 if the per-object work is linear.
//
// Each benchmark builds its own physics world, scene graph and lights, as the
// start-up does, and takes them all down when it ends, leaving the light list
// and the static branches empty for whatever runs next; only the window is
// kept for the rest of the run.

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "app/app_objects.h"
#include "app/gl_state.h"
#include "app/main_loop.h"
#include "engine/ge_actor.h"
#include "engine/ge_camera.h"
#include "engine/ge_node.h"
#include "engine/light.h"
#include "engine/settings.h"
#include "import_support.h"
#include "physics/physx_wrapper.h"

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr int CASTERS = 20;
constexpr int FACE_CELLS = 9;   // 6 faces x 9 x 9 quads x 2: 972 triangles a box

using Point = std::array<double, 3>;

template <typename T>
T* newArray(const std::vector<T>& values) {
    T* copy = new T[values.size()];
    std::memcpy(copy, values.data(), values.size() * sizeof(T));
    return copy;
}

// A closed box [-half, half]^3, each face cut into cells x cells quads wound
// counter-clockwise from outside, with the edge table the import builds:
// edges found by their two corner positions, the first triangle along its
// winding, the second the one across.
MeshData* newBox(double half, int cells) {
    std::vector<double> positions, normals;
    auto corner = [&](const Point& p, const Point& n) {
        positions.insert(positions.end(), p.begin(), p.end());
        normals.insert(normals.end(), n.begin(), n.end());
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (double side : {-1.0, 1.0}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            Point n{0, 0, 0};
            n[axis] = side;
            auto at = [&](int i, int j) {
                Point p{0, 0, 0};
                p[axis] = side * half;
                p[u] = -half + 2 * half * i / cells;
                p[v] = -half + 2 * half * j / cells;
                return p;
            };
            for (int i = 0; i < cells; ++i) {
                for (int j = 0; j < cells; ++j) {
                    Point a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                    if (side < 0) std::swap(b, d);   // outward winding on the far side
                    for (const Point& p : {a, b, c, a, c, d}) corner(p, n);
                }
            }
        }
    }
    std::vector<SilhouetteEdge> edges;
    std::map<std::pair<Point, Point>, size_t> found;
    const size_t corners = positions.size() / 3;
    auto pointAt = [&](size_t c) { return Point{positions[3 * c], positions[3 * c + 1], positions[3 * c + 2]}; };
    for (size_t t = 0; t < corners / 3; ++t) {
        for (size_t k = 0; k < 3; ++k) {
            const size_t start = 3 * t + k, end = 3 * t + (k + 1) % 3;
            const Point a = pointAt(start), b = pointAt(end);
            const auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
            const auto it = found.find(key);
            if (it == found.end()) {
                found.emplace(key, edges.size());
                edges.push_back({int32_t(start), int32_t(end), int32_t(t), -1});
            } else {
                edges[it->second].triangle1 = int32_t(t);
            }
        }
    }
    auto* record = new MeshData{};
    record->positions = newArray(positions);
    record->normals = newArray(normals);
    record->edges = newArray(edges);
    record->edgeCount = static_cast<uint32_t>(edges.size());
    record->vertexCount = record->drawCount = static_cast<uint32_t>(corners);
    return record;
}

NxActor* boxActor(const NxVec3& at, const NxVec3& half, bool dynamic) {
    NxBoxShapeDesc box;
    box.dimensions = half;
    NxBodyDesc body;
    body.flags = NX_BF_DISABLE_GRAVITY;
    NxActorDesc desc;
    desc.shapes.push_back(&box);
    if (dynamic) {
        desc.body = &body;
        desc.density = 1;
    }
    desc.globalPose.t = at;
    return physXWrapper.scene->createActor(desc);
}

// The benchmarks' window, made on first use and kept for the run; null when
// there is no display or GLEW fails.
GLFWwindow* frameWindow() {
    static GLFWwindow* const window = [] {
        if (!glfwInit()) return static_cast<GLFWwindow*>(nullptr);
        glfwWindowHint(GLFW_DEPTH_BITS, 24);
        glfwWindowHint(GLFW_STENCIL_BITS, 8);
        GLFWwindow* w = glfwCreateWindow(WIDTH, HEIGHT, "Kuvo frame bench", nullptr, nullptr);
        if (w == nullptr) return w;
        glfwMakeContextCurrent(w);
        if (glewInit() != GLEW_OK) return static_cast<GLFWwindow*>(nullptr);
        glfwSwapInterval(0);
        return w;
    }();
    if (window != nullptr) glfwMakeContextCurrent(window);
    return window;
}

// What the start-up builds, for one benchmark: the physics world, the shader
// branch (without sources here: fixed function), the follow camera, the
// actors under `world` and 8 lights in `lightList`. Owns all of it and takes
// it down in the destructor: the actors release their physics actors before
// the world goes, and the lights leave the light list.
class FrameScene {
public:
    FrameScene() = default;
    FrameScene(const FrameScene&) = delete;
    FrameScene& operator=(const FrameScene&) = delete;
    ~FrameScene() { takeDown(); }

    // Null when it is built; else why not.
    const char* start() {
        if (frameWindow() == nullptr) return "no OpenGL window (run on an X display: scripts/with_display)";
        if (physXWrapper.scene != nullptr || !lightList.empty())
            return "a physics world or lights were left behind by an earlier benchmark";
        started_ = true;
        settings = Settings{};
        settings.flags = FLAG_ALPHA_BLENDING;
        settings.width = WIDTH;
        settings.height = HEIGHT;
        settings.aspect = static_cast<float>(WIDTH) / HEIGHT;
        glViewport(0, 0, WIDTH, HEIGHT);
        setFixedGlState();
        setAmbientLight(0.05f, 0.05f, 0.05f);
        {
            // The physics start-up names its mode, the shader branch says
            // that it found no sources: not the benchmark's output.
            benchimport::Quiet quiet;
            if (!physXWrapper.init()) return "the physics world did not start";
            shaderBranch = new GeBranchShader();
        }
        camera = new GeCamera(35.0f, settings.aspect, 6.0f, 600.0f);
        camera->push_back(shaderBranch);
        shaderBranch->push_back(&world);
        mouseCamera = camera;
        GeCamera::rotate(0.0f, 0.5f);
        camera->frustumActor->setGlobalPosition(NxVec3(0, 4, 0));

        // The floor: static, so it casts no volume.
        add(std::make_unique<GeActor>(newBox(20, 8), boxActor(NxVec3(0, 4, -20), NxVec3(20, 20, 20), false)));
        nextLightId = GL_LIGHT0;
        for (int i = 0; i < 8; ++i) {
            lights_.push_back(std::make_unique<Light>());
            Light& light = *lights_.back();
            light.setPosition(-6.0f + 12.0f * (i % 4) / 3.0f, -1.0f + 10.0f * (i / 4), 8.0f);
            light.setColor(0.15f, 0.15f, 0.15f, 1);
            lightList.push_back(&light);
        }
        return nullptr;
    }

    // A dynamic caster of `cells` x `cells` quads a face: it casts a volume
    // while it moves and, asleep, keeps its silhouettes.
    void addDynamicBox(const NxVec3& at, int cells) {
        add(std::make_unique<GeActor>(newBox(0.5, cells), boxActor(at, NxVec3(0.5f, 0.5f, 0.5f), true)));
    }
    // A static box that casts a volume, as the level's shadow-casting static
    // meshes do; nothing to simulate.
    void addStaticCaster(const NxVec3& at, float half, int cells) {
        add(std::make_unique<GeActor>(newBox(half, cells), boxActor(at, NxVec3(half, half, half), false)));
        actors_.back()->castsShadowWhenStatic = 1;
    }

    // Steps until every dynamic caster sleeps, then runs the update walk
    // once; false when they do not come to rest.
    bool settle() {
        for (int step = 0; step < 200 && !allAsleep(); ++step) {
            physXWrapper.scene->simulate(0.02f);
            physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
        camera->updateSelf();
        world.update();
        return allAsleep();
    }

    void setLightsInView(int count) {
        for (size_t i = 0; i < lights_.size(); ++i) {
            lights_[i]->disable();
            lights_[i]->inView = static_cast<int>(i) < count ? 1 : 0;
        }
    }

    void invalidateShadows() {
        for (auto& actor : actors_) actor->invalidateShadows();
    }

    // Silhouettes the next frame will build: the cache bits missing for the
    // lights in view, over every caster (the floor casts none).
    int pendingRebuilds() const {
        int missing = 0;
        for (size_t i = 1; i < actors_.size(); ++i) {
            for (const auto& light : lights_) {
                const uint32_t bit = 1u << (light->glLight - GL_LIGHT0);
                if (light->inView && !(actors_[i]->geometry->validMask & bit)) ++missing;
            }
        }
        return missing;
    }

    int casterTriangles() const {
        int triangles = 0;
        for (size_t i = 1; i < actors_.size(); ++i) triangles += static_cast<int>(actors_[i]->geometry->data->drawCount / 3);
        return triangles;
    }

private:
    void add(std::unique_ptr<GeActor> actor) {
        world.push_back(actor.get());
        actors_.push_back(std::move(actor));
    }

    bool allAsleep() const {
        for (const auto& actor : actors_)
            if (!actor->actor->isSleeping()) return false;
        return true;
    }

    void takeDown() {
        if (!started_) return;
        for (const auto& light : lights_) {
            light->disable();
            lightList.remove(light.get());
        }
        lights_.clear();   // their spheres go with the physics world
        world.clear();
        actors_.clear();
        if (camera != nullptr) camera->clear();
        delete camera;
        camera = mouseCamera = nullptr;
        delete shaderBranch;
        shaderBranch = nullptr;
        physXWrapper.release();
        nextLightId = GL_LIGHT0;
        started_ = false;
    }

    bool started_ = false;
    std::vector<std::unique_ptr<GeActor>> actors_;   // the floor first
    std::vector<std::unique_ptr<Light>> lights_;
};

double threadCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

void drawFrames(benchmark::State& state, bool volumeShadows) {
    FrameScene scene;
    if (const char* error = scene.start()) {
        state.SkipWithError(error);
        return;
    }
    for (int i = 0; i < CASTERS; ++i)
        scene.addDynamicBox(NxVec3(-4.0f + 2.0f * (i % 5), 0.5f + 2.0f * (i / 5), 1.0f), FACE_CELLS);
    if (!scene.settle()) {
        state.SkipWithError("the casters did not come to rest");
        return;
    }
    const int lightsInView = static_cast<int>(state.range(0));
    scene.setLightsInView(lightsInView);
    settings.flags = volumeShadows ? FLAG_ALPHA_BLENDING | FLAG_VOLUME_SHADOWS : FLAG_ALPHA_BLENDING;
    // Every cache starts empty, so the untimed first frame builds them all.
    scene.invalidateShadows();
    const int firstFrameRebuilds = scene.pendingRebuilds();
    renderFrame();
    glFinish();
    // A plain frame builds no silhouette: nothing to count.
    int rebuilds = 0;
    for (auto _ : state) {
        if (volumeShadows) rebuilds += scene.pendingRebuilds();
        renderFrame();
        glFinish();
    }
    state.counters["lights"] = lightsInView;
    state.counters["triangles"] = scene.casterTriangles();
    if (volumeShadows) {
        state.counters["rebuilds"] = rebuilds;
        state.counters["firstFrameRebuilds"] = firstFrameRebuilds;
    }
}

void BM_FrameShadows(benchmark::State& state) { drawFrames(state, true); }
void BM_FramePlain(benchmark::State& state) { drawFrames(state, false); }

BENCHMARK(BM_FrameShadows)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePlain)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Main-thread CPU time per frame of the 100-object case, for the larger one's ratio.
double hundredObjectsMs = 0.0;

void BM_FrameObjects(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    FrameScene scene;
    if (const char* error = scene.start()) {
        state.SkipWithError(error);
        return;
    }
    // A square of boxes on the floor in front of the camera, 16 units a side
    // whatever their number.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(objects))));
    const float spacing = 16.0f / side;
    for (int i = 0; i < objects; ++i) {
        const NxVec3 at(-8.0f + spacing * (i % side + 0.5f), spacing * (i / side + 0.5f), 0.3f);
        scene.addStaticCaster(at, std::min(0.3f, spacing * 0.3f), 2);
    }
    scene.settle();   // nothing dynamic: the update walk alone
    scene.setLightsInView(4);
    settings.flags = FLAG_ALPHA_BLENDING | FLAG_VOLUME_SHADOWS;
    // The untimed first frames build every silhouette (nothing moves after
    // them) and let the renderer compile the code for each pass's state.
    scene.invalidateShadows();
    for (int i = 0; i < 3; ++i) {
        renderFrame();
        glFinish();
    }
    double mainThread = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        const double before = threadCpuSeconds();
        renderFrame();
        mainThread += threadCpuSeconds() - before;
        glFinish();
        ++frames;
    }
    const double perFrameMs = frames > 0 ? 1e3 * mainThread / frames : 0.0;
    state.counters["objects"] = objects;
    state.counters["main_thread_ms"] = perFrameMs;
    state.counters["per_object_ms"] = perFrameMs / objects;
    if (objects == 100) hundredObjectsMs = perFrameMs;
    if (objects == 1000 && hundredObjectsMs > 0) state.counters["ratio_to_100"] = perFrameMs / hundredObjectsMs;
}

// The smaller case first: the larger one's ratio is taken against it.
BENCHMARK(BM_FrameObjects)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
