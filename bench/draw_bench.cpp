// The four draw paths of a mesh: a lit, textured sphere of 100,000 triangles
// drawn into a 1024 x 768 window, one frame per iteration, finished with
// glFinish so the time is the whole frame. On Mesa's llvmpipe the vertex work
// is the floor; the vertex-array path is that floor, and the buffer and list
// paths should sit on it while immediate mode pays for its per-corner calls.
// Needs an X display (run on an X display: scripts/with_display).

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/material.h"
#include "engine/mesh_geometry.h"
#include "engine/settings.h"

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr int RINGS = 200;     // 200 x 250 quads, two triangles each: 100,000 triangles
constexpr int SEGMENTS = 250;

template <typename T>
T* newArray(const std::vector<T>& values) {
    T* copy = new T[values.size()];
    std::memcpy(copy, values.data(), values.size() * sizeof(T));
    return copy;
}

// A unit sphere, three corners per triangle, normals outward, texture
// coordinates wrapping it eight times around.
MeshData* newSphere() {
    std::vector<double> positions, normals, texCoords;
    auto corner = [&](int ring, int segment) {
        const double theta = M_PI * ring / RINGS;
        const double phi = 2.0 * M_PI * segment / SEGMENTS;
        const double n[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                             std::cos(theta)};
        positions.insert(positions.end(), n, n + 3);
        normals.insert(normals.end(), n, n + 3);
        texCoords.push_back(8.0 * segment / SEGMENTS);
        texCoords.push_back(4.0 * ring / RINGS);
    };
    for (int r = 0; r < RINGS; ++r) {
        for (int s = 0; s < SEGMENTS; ++s) {
            corner(r, s); corner(r + 1, s); corner(r + 1, s + 1);
            corner(r, s); corner(r + 1, s + 1); corner(r, s + 1);
        }
    }
    auto* record = new MeshData{};
    record->positions = newArray(positions);
    record->normals = newArray(normals);
    record->texCoords = newArray(texCoords);
    record->vertexCount = record->drawCount = static_cast<uint32_t>(positions.size() / 3);
    record->edges = nullptr;   // the draw paths never read the edge table
    return record;
}

// The window, its scene state and the mesh, made on first use and kept for
// the rest of the run.
struct DrawScene {
    GLFWwindow* window = nullptr;
    std::unique_ptr<MeshGeometry> sphere;
    GLuint texture = 0;

    bool open() {
        if (window != nullptr) {
            glfwMakeContextCurrent(window);   // other benchmarks keep windows of their own
            return true;
        }
        if (!glfwInit()) return false;
        glfwWindowHint(GLFW_DEPTH_BITS, 24);
        glfwWindowHint(GLFW_STENCIL_BITS, 8);
        window = glfwCreateWindow(WIDTH, HEIGHT, "Kuvo draw bench", nullptr, nullptr);
        if (window == nullptr) return false;
        glfwMakeContextCurrent(window);
        if (glewInit() != GLEW_OK) return false;
        glfwSwapInterval(0);

        settings = Settings{};
        settings.flags = DEFAULT_FLAGS;
        settings.width = WIDTH;
        settings.height = HEIGHT;

        glViewport(0, 0, WIDTH, HEIGHT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const double aspect = static_cast<double>(WIDTH) / HEIGHT;
        glFrustum(-0.1 * aspect, 0.1 * aspect, -0.1, 0.1, 0.2, 10.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(0, 0, -2.6);
        glRotated(-60, 1, 0, 0);

        glShadeModel(GL_SMOOTH);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat position[4] = {2.0f, 3.0f, 4.0f, 1.0f};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        Material material;
        material.specular[0] = material.specular[1] = material.specular[2] = 0.5f;
        material.shininess = 20.0f;
        material.apply();

        std::vector<GLubyte> texels;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const bool light = ((x / 8) + (y / 8)) % 2 == 0;
                texels.insert(texels.end(), {GLubyte(light ? 240 : 60), 160, GLubyte(light ? 80 : 200)});
            }
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);

        sphere = std::make_unique<MeshGeometry>(newSphere());
        return true;
    }

    void frame() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        sphere->draw();
        glFinish();
    }
};

DrawScene scene;

void drawFrames(benchmark::State& state, uint8_t renderMode, bool displayLists) {
    if (!scene.open()) {
        state.SkipWithError("no OpenGL window (run on an X display: scripts/with_display)");
        return;
    }
    settings.renderMode = renderMode;
    if (displayLists) {
        settings.flags |= FLAG_DISPLAY_LISTS;
    } else {
        settings.flags &= ~FLAG_DISPLAY_LISTS;
    }
    scene.frame();   // the list path compiles its list here, outside the timing
    for (auto _ : state) scene.frame();
    state.counters["triangles"] = static_cast<double>(scene.sphere->data->drawCount / 3);
}

void BM_DrawImmediate(benchmark::State& state) { drawFrames(state, 0, false); }
void BM_DrawVertexArrays(benchmark::State& state) { drawFrames(state, 1, false); }
void BM_DrawVbo(benchmark::State& state) { drawFrames(state, 2, false); }
void BM_DrawList(benchmark::State& state) { drawFrames(state, 0, true); }

BENCHMARK(BM_DrawImmediate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawVertexArrays)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawVbo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
