// Whole frames of renderFrame: 20 shadow-casting boxes of about 1,000
// triangles each over a floor, seen by the follow camera in a 1024 x 768
// window, with n = 1, 4 or 8 lights in view. BM_FrameShadows draws the
// volume-shadow structure (an ambient pass, then a shadow and a lit pass per
// light), BM_FramePlain the single pass; the shadow frame should cost no more
// than its 1 + n passes of the plain frame's work, with a fifth to spare.
// Nothing moves while the frames are timed, so after the first frame no
// silhouette is rebuilt: the "rebuilds" counter counts the silhouettes the
// timed frames rebuilt (by the cache bits missing before each frame), and
// "firstFrameRebuilds" those of the untimed first frame. Fixed-function
// shading; needs an X display (run under xvfb-run).

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <array>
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

// The window, the physics world and the scene graph as the start-up builds
// them, made on first use and kept for the rest of the run.
struct FrameScene {
    GLFWwindow* window = nullptr;
    std::vector<std::unique_ptr<GeActor>> actors;   // the floor, then the casters
    std::vector<std::unique_ptr<Light>> lights;

    bool open() {
        if (window != nullptr) {
            glfwMakeContextCurrent(window);
            return true;
        }
        if (!glfwInit()) return false;
        glfwWindowHint(GLFW_DEPTH_BITS, 24);
        glfwWindowHint(GLFW_STENCIL_BITS, 8);
        window = glfwCreateWindow(WIDTH, HEIGHT, "Kuvo frame bench", nullptr, nullptr);
        if (window == nullptr) return false;
        glfwMakeContextCurrent(window);
        if (glewInit() != GLEW_OK) return false;
        glfwSwapInterval(0);

        settings = Settings{};
        settings.flags = FLAG_ALPHA_BLENDING;
        settings.width = WIDTH;
        settings.height = HEIGHT;
        settings.aspect = static_cast<float>(WIDTH) / HEIGHT;
        glViewport(0, 0, WIDTH, HEIGHT);
        setFixedGlState();
        setAmbientLight(0.05f, 0.05f, 0.05f);
        if (!physXWrapper.init()) return false;
        shaderBranch = new GeBranchShader();   // no sources here: fixed function
        camera = new GeCamera(35.0f, settings.aspect, 6.0f, 600.0f);
        camera->push_back(shaderBranch);
        shaderBranch->push_back(&world);
        mouseCamera = camera;
        GeCamera::rotate(0.0f, 0.5f);
        camera->frustumActor->setGlobalPosition(NxVec3(0, 4, 0));

        // The floor: static, so it casts no volume.
        actors.push_back(std::make_unique<GeActor>(newBox(20, 8), boxActor(NxVec3(0, 4, -20), NxVec3(20, 20, 20), false)));
        for (int i = 0; i < CASTERS; ++i) {
            const NxVec3 at(-4.0f + 2.0f * (i % 5), 0.5f + 2.0f * (i / 5), 1.0f);
            actors.push_back(std::make_unique<GeActor>(newBox(0.5, FACE_CELLS),
                                                       boxActor(at, NxVec3(0.5f, 0.5f, 0.5f), true)));
        }
        for (auto& actor : actors) world.push_back(actor.get());
        for (int i = 0; i < 8; ++i) {
            lights.push_back(std::make_unique<Light>());
            Light& light = *lights.back();
            light.setPosition(-6.0f + 12.0f * (i % 4) / 3.0f, -1.0f + 10.0f * (i / 4), 8.0f);
            light.setColor(0.15f, 0.15f, 0.15f, 1);
            lightList.push_back(&light);
        }
        // Steps until every caster sleeps: from then on nothing moves.
        for (int step = 0; step < 200 && !allAsleep(); ++step) {
            physXWrapper.scene->simulate(0.02f);
            physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
        camera->updateSelf();
        world.update();
        return allAsleep();
    }

    bool allAsleep() const {
        for (const auto& actor : actors)
            if (!actor->actor->isSleeping()) return false;
        return true;
    }

    void setLightsInView(int count) {
        for (size_t i = 0; i < lights.size(); ++i) {
            lights[i]->disable();
            lights[i]->inView = static_cast<int>(i) < count ? 1 : 0;
        }
    }

    // Silhouettes the next frame will build: the cache bits missing for the
    // lights in view, over every caster (the floor casts none).
    int pendingRebuilds() const {
        int missing = 0;
        for (size_t i = 1; i < actors.size(); ++i) {
            const auto& actor = actors[i];
            for (const auto& light : lights) {
                if (light->inView && !(actor->geometry->validMask & (1u << (light->glLight - GL_LIGHT0)))) ++missing;
            }
        }
        return missing;
    }

    int casterTriangles() const {
        int triangles = 0;
        for (size_t i = 1; i < actors.size(); ++i) triangles += static_cast<int>(actors[i]->geometry->data->drawCount / 3);
        return triangles;
    }
};

FrameScene frameScene;

void drawFrames(benchmark::State& state, bool volumeShadows) {
    if (!frameScene.open()) {
        state.SkipWithError("no OpenGL window or physics world (run under xvfb-run)");
        return;
    }
    const int lightsInView = static_cast<int>(state.range(0));
    frameScene.setLightsInView(lightsInView);
    settings.flags = volumeShadows ? FLAG_ALPHA_BLENDING | FLAG_VOLUME_SHADOWS : FLAG_ALPHA_BLENDING;
    // Every cache starts empty, so the untimed first frame builds them all.
    for (auto& actor : frameScene.actors) actor->invalidateShadows();
    const int firstFrameRebuilds = frameScene.pendingRebuilds();
    renderFrame();
    glFinish();
    // A plain frame builds no silhouette: nothing to count.
    int rebuilds = 0;
    for (auto _ : state) {
        if (volumeShadows) rebuilds += frameScene.pendingRebuilds();
        renderFrame();
        glFinish();
    }
    state.counters["lights"] = lightsInView;
    state.counters["triangles"] = frameScene.casterTriangles();
    if (volumeShadows) {
        state.counters["rebuilds"] = rebuilds;
        state.counters["firstFrameRebuilds"] = firstFrameRebuilds;
    }
}

void BM_FrameShadows(benchmark::State& state) { drawFrames(state, true); }
void BM_FramePlain(benchmark::State& state) { drawFrames(state, false); }

BENCHMARK(BM_FrameShadows)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramePlain)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
