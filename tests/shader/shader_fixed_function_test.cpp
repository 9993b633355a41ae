// The game's Phong shader against fixed function, pixel by pixel: a lit,
// textured grid whose normals turn from facing the eye to facing nearly away
// from it, lit by the game's own Light objects, drawn once by fixed function
// and once through the shader branch in each pass of the frame. With one
// vertex per pixel, fixed function's per-vertex lighting and the shader's
// per-pixel lighting agree to a few levels wherever both are right.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/light.h"
#include "engine/mesh_geometry.h"
#include "mesh_fixtures.h"
#include "physics_test.h"
#include "shader_fixture.h"

namespace {

constexpr int TOLERANCE = 8;   // of 255, per channel

// A grid over the framebuffer, cells pixel-sized, facing +z, its normals
// turning about y from -tilt at the left edge to +tilt at the right.
MeshArrays tiltedGrid(int cells, double tiltDegrees) {
    MeshArrays grid = gridMesh(cells, cells, 2.0, 1.0);
    for (size_t i = 0; i < grid.normals.size(); i += 3) {
        const double u = (grid.positions[i] + 2.0) / 4.0;
        const double angle = tiltDegrees * (2 * u - 1) * 3.14159265358979 / 180.0;
        grid.normals[i] = std::sin(angle);
        grid.normals[i + 1] = 0.0;
        grid.normals[i + 2] = std::cos(angle);
    }
    return grid;
}

struct MaterialCase {
    const char* name;
    float specular;
    float shininess;
};

void PrintTo(const MaterialCase& c, std::ostream* out) { *out << c.name; }

class ShaderAgainstFixedFunction : public ShaderTest, public ::testing::WithParamInterface<MaterialCase> {
protected:
    void SetUp() override {
        ShaderTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testphysics::start());   // the lights' range spheres
        nextLightId = GL_LIGHT0;
        std::string console;
        branch = buildBranch(&console);
        ASSERT_NE(branch->program, 0u) << console;
        grid = std::make_unique<MeshGeometry>(newMeshData(tiltedGrid(SIZE, 170.0)));

        // A 4x4 texture of distinct colours, modulating the lit colour.
        std::vector<uint8_t> texels;
        for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {uint8_t(255 - 8 * i), uint8_t(128 + 7 * i), 200});
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());

        // Light A to the right and in front, light B to the left; both in
        // eye space (applied under the identity modelview matrix). Neither is
        // attenuated: Mesa's fixed function then takes x to the power 0 as 1
        // (attenuated, it raises to n.L instead of 0), the value the shader
        // must give.
        lightA = std::make_unique<Light>();
        lightB = std::make_unique<Light>();
        lightA->setPosition(6, 1, -2);
        lightA->setColor(0.9f, 0.8f, 0.7f, 1);
        lightB->setPosition(-6, -1, -3);
        lightB->setColor(0.6f, 0.9f, 1.0f, 1);
        for (Light* light : {lightA.get(), lightB.get()}) {
            light->inView = 1;
            light->applyPosition();
        }
    }
    void TearDown() override {
        lightA.reset();
        lightB.reset();
        grid.reset();
        glDeleteTextures(1, &texture);
        if (branch != nullptr) releaseBranch(*branch);
        testphysics::stop();
        ShaderTest::TearDown();
    }

    // The lights as a frame leaves them for a pass: the given ones enabled,
    // the rest disabled (keeping their colours and positions).
    void lightsOn(std::initializer_list<Light*> enabled, float ambient) {
        lightA->disable();
        lightB->disable();
        for (Light* light : enabled) light->enable();
        setAmbientLight(ambient, ambient, ambient);
    }

    std::vector<uint8_t> draw(bool shader, int32_t lightNumber) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPushMatrix();
        glTranslatef(0, 0, -5);
        if (shader) {
            branch->lightNumber = lightNumber;
            branch->enter();
        }
        grid->draw();
        if (shader) branch->leave();
        glPopMatrix();
        std::vector<uint8_t> rgba(4 * SIZE * SIZE);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    std::unique_ptr<GeBranchShader> branch;
    std::unique_ptr<MeshGeometry> grid;
    std::unique_ptr<Light> lightA, lightB;
    GLuint texture = 0;
};

struct Difference {
    int largest = 0;
    int pixelsOff = 0;   // pixels with a channel off by more than the tolerance
};

Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Difference d;
    for (size_t p = 0; p < a.size(); p += 4) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[p + c]) - int(b[p + c])));
        d.largest = std::max(d.largest, worst);
        d.pixelsOff += worst > TOLERANCE;
    }
    return d;
}

int litPixels(const std::vector<uint8_t>& rgba) {
    int lit = 0;
    for (size_t p = 0; p < rgba.size(); p += 4) lit += rgba[p] + rgba[p + 1] + rgba[p + 2] > 30;
    return lit;
}

TEST_P(ShaderAgainstFixedFunction, EveryPassMatchesAtEveryPixel) {
    const MaterialCase& m = GetParam();
    setMaterial({0.5f, 0.6f, 0.7f, 1}, {0.8f, 0.7f, 0.6f, 1}, {m.specular, m.specular, m.specular, 1}, m.shininess);
    struct Pass {
        const char* name;
        int32_t lightNumber;
        std::initializer_list<Light*> enabled;
        float ambient;
    };
    const Pass passes[] = {
        {"ambient pass", -2, {}, 0.3f},
        {"light A's pass", lightA->glLight - GL_LIGHT0, {lightA.get()}, 0.0f},
        {"light B's pass", lightB->glLight - GL_LIGHT0, {lightB.get()}, 0.0f},
        {"all lights, B disabled", -1, {lightA.get()}, 0.3f},
        {"all lights, both enabled", -1, {lightA.get(), lightB.get()}, 0.3f},
    };
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.name);
        lightsOn(pass.enabled, pass.ambient);
        const std::vector<uint8_t> fixed = draw(false, 0);
        const std::vector<uint8_t> shaded = draw(true, pass.lightNumber);
        ASSERT_GT(litPixels(fixed), SIZE * SIZE / 8) << "the pass lights a good part of the grid";
        const Difference d = compare(fixed, shaded);
        // With shininess 0 the highlight switches on in a step where a light
        // starts to fall on the grid: per-vertex lighting spreads that step
        // over the pixel column on either side.
        const int terminator = m.shininess == 0 ? 2 * SIZE * static_cast<int>(pass.enabled.size()) : 0;
        EXPECT_LE(d.pixelsOff, terminator) << "largest difference " << d.largest << " of 255";
    }
    // The disabled light would have changed the picture: the comparison above
    // sees whether the shader left it out.
    lightsOn({lightA.get(), lightB.get()}, 0.3f);
    const std::vector<uint8_t> both = draw(false, 0);
    lightsOn({lightA.get()}, 0.3f);
    EXPECT_GT(compare(both, draw(false, 0)).pixelsOff, SIZE * SIZE / 8);
}

// A Lambert material has shininess 0: its highlight is 0 to the power 0
// wherever a normal faces away from the half vector, which GLSL leaves
// undefined; with a specular colour the value shows.
const MaterialCase MATERIAL_CASES[] = {
    {"Phong", 0.5f, 16.0f},
    {"Lambert", 0.0f, 0.0f},
    {"ShininessZero", 0.5f, 0.0f},
};

INSTANTIATE_TEST_SUITE_P(Materials, ShaderAgainstFixedFunction, ::testing::ValuesIn(MATERIAL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
