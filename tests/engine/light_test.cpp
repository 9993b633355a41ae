// Lights: OpenGL lights handed out in creation order, the ninth and later
// making no OpenGL call at all, the range sphere in the real physics world,
// and every setter's effect read back from OpenGL.

#include <GL/glew.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/light.h"
#include "engine_world.h"

// Every light call the game's code makes goes through these: the test
// program's own definitions take the place of the driver's for everything
// linked into it, count while asked to, and pass each call on.
namespace {
// While this is set, every wrapper below adds one to glCallsCounted.
bool countingGlCalls = false;
int glCallsCounted = 0;

template <typename Function>
Function driver(const char* name) {
    // RTLD_NEXT finds the next definition after the program's own, which is the driver function
    // this wrapper stands in for.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {
void GLAPIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
    // The driver function is looked up once, on the first call, and kept in a function-local
    // static.
    static auto real = driver<void (*)(GLenum, GLenum, const GLfloat*)>("glLightfv");
    // A bool adds 1 while counting is on and 0 otherwise.
    glCallsCounted += countingGlCalls;
    real(light, pname, params);
}
void GLAPIENTRY glLightf(GLenum light, GLenum pname, GLfloat param) {
    static auto real = driver<void (*)(GLenum, GLenum, GLfloat)>("glLightf");
    glCallsCounted += countingGlCalls;
    real(light, pname, param);
}
void GLAPIENTRY glEnable(GLenum capability) {
    static auto real = driver<void (*)(GLenum)>("glEnable");
    glCallsCounted += countingGlCalls;
    real(capability);
}
void GLAPIENTRY glDisable(GLenum capability) {
    static auto real = driver<void (*)(GLenum)>("glDisable");
    glCallsCounted += countingGlCalls;
    real(capability);
}
void GLAPIENTRY glLightModelfv(GLenum pname, const GLfloat* params) {
    static auto real = driver<void (*)(GLenum, const GLfloat*)>("glLightModelfv");
    glCallsCounted += countingGlCalls;
    real(pname, params);
}
}

namespace {

class Lights : public EngineWorld {
protected:
    void TearDown() override {
        countingGlCalls = false;
        // All tests share the window, so any light a test enabled is switched off before the next
        // test, and counting is stopped in case a test left it on.
        for (int i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + i);
        EngineWorld::TearDown();
    }
    // Every operation of a light, as the import and a frame use them.
    static void useEveryOperation(Light& light) {
        light.setPosition(1, 2, 3);
        light.setColor(0.5f, 0.25f, 1, 1);
        light.setConstantAttenuation(1);
        light.setLinearAttenuation(2);
        light.setQuadraticAttenuation(1);
        light.inView = 1;
        light.enable();
        light.applyPosition();
        light.disable();
    }
    // How many counted calls fn makes.
    static int glCallsOf(const std::function<void()>& fn) {
        // Resets the count and counts only around fn, so calls made elsewhere, such as by the
        // fixture's setup, are not included.
        glCallsCounted = 0;
        countingGlCalls = true;
        fn();
        countingGlCalls = false;
        return glCallsCounted;
    }
};

TEST_F(Lights, OpenGlLightsGoInCreationOrderAndTheNinthGetsNone) {
    std::vector<std::unique_ptr<Light>> lights;
    for (int i = 0; i < 8; ++i) {
        const GLfloat grey[4] = {0.5f, 0.5f, 0.5f, 1};
        // Each light slot gets a grey ambient first, so reading back a zero ambient afterwards
        // shows that the new Light wrote its own.
        glLightfv(GL_LIGHT0 + i, GL_AMBIENT, grey);
        lights.push_back(std::make_unique<Light>());
        EXPECT_EQ(lights[i]->glLight, GL_LIGHT0 + i);
        EXPECT_EQ(lights[i]->valid, 1);
        GLfloat ambient[4];
        glGetLightfv(GL_LIGHT0 + i, GL_AMBIENT, ambient);
        EXPECT_EQ(ambient[0] + ambient[1] + ambient[2], 0.0f) << "no ambient term of its own";
    }
    // The ninth construction and all of its operations are counted together, and the total must be
    // zero.
    int calls = glCallsOf([&] { lights.push_back(std::make_unique<Light>()); });
    Light& ninth = *lights.back();
    // -1 marks a light that holds no OpenGL light.
    EXPECT_EQ(ninth.glLight, -1);
    EXPECT_EQ(ninth.valid, 0);
    // The ninth light did not move the counter past eight lights after GL_LIGHT0.
    EXPECT_EQ(nextLightId, GL_LIGHT0 + 8);
    calls += glCallsOf([&] { useEveryOperation(ninth); });
    EXPECT_EQ(calls, 0) << "the ninth light makes no OpenGL call";
    EXPECT_EQ(ninth.on, 0) << "and is never enabled";

    // Its sphere still follows the position and the attenuation.
    EXPECT_EQ(ninth.sphereActor->getGlobalPosition(), NxVec3(1, 2, 3));
    // With c = 1, l = 2 and q = 1 set by useEveryOperation, the radius is √21 − 1 ≈ 3.583, the
    // same as the Linear2Quadratic1 range below.
    EXPECT_FLOAT_EQ(ninth.sphereShape->getRadius(), std::sqrt(21.0f) - 1.0f);

    // The same operations on a light that holds one do reach OpenGL (enable
    // and disable each also mark the light for the shader).
    EXPECT_EQ(glCallsOf([&] { useEveryOperation(*lights[0]); }), 10);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Lights, RangeSphereIsAStaticActorInTheLightGroups) {
    Light light;
    ASSERT_NE(light.sphereActor, nullptr);
    ASSERT_NE(light.sphereShape, nullptr);
    NxActor& actor = *light.sphereActor;
    EXPECT_FALSE(actor.isDynamic());
    EXPECT_EQ(actor.getGroup(), 5);
    EXPECT_EQ(actor.userData, &light);
    ASSERT_EQ(actor.getNbShapes(), 1u);
    EXPECT_EQ(actor.getShapes()[0], light.sphereShape);
    EXPECT_EQ(light.sphereShape->getGroup(), 4);
    EXPECT_TRUE(light.sphereShape->getFlag(NX_SF_DISABLE_RAYCASTING)) << "ray casts pass through";
    EXPECT_TRUE(light.sphereShape->getFlag(NX_SF_VISUALIZATION)) << "on top of the default flags";
    EXPECT_EQ(actor.getGlobalPosition(), NxVec3(0, 0, 0));
    // The sphere shape sits at the actor's origin, so moving the actor moves the sphere's centre.
    EXPECT_TRUE(light.sphereShape->getLocalPose().t.isZero());
    light.setPosition(4, -5, 6);
    EXPECT_EQ(actor.getGlobalPosition(), NxVec3(4, -5, 6));
    const float expected[4] = {4, -5, 6, 1};
    // The stored position gets w = 1, which makes it a positional light.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(light.position[i], expected[i]);

    // A ray through the sphere hits nothing.
    NxRay ray(NxVec3(4, -5, 20), NxVec3(0, 0, -1));
    NxRaycastHit hit;
    // A null result means the ray from z = 20 straight down through (4, -5) found no shape, even
    // though it passes through the sphere's centre.
    EXPECT_EQ(physXWrapper.scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit), nullptr);
}

struct RangeCase {
    const char* name;
    float c, l, q;
    float range;
};

// Test output prints only the case name.
void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

// Each expected range is the r with c + l·r + q·r² = 21 for its terms. 1 + 2r + r² = 21 gives √21
// − 1 ≈ 3.5826, 1 + r² = 21 gives √20 ≈ 4.4721, and 1 + 0.001r + 0.01r² = 21 gives ≈ 44.671.
const RangeCase RANGE_CASES[] = {
    {"Linear2Quadratic1", 1, 2, 1, 3.5825757f},
    {"QuadraticOnly", 1, 0, 1, 4.4721360f},
    {"IntensityHundred", 1, 0.001f, 0.01f, 44.671387f},
};

class LightRange : public Lights, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(LightRange, SphereRadiusIsTheRange) {
    const RangeCase& c = GetParam();
    Light light;
    EXPECT_TRUE(std::isfinite(light.sphereShape->getRadius())) << "finite before any setter";
    light.setConstantAttenuation(c.c);
    light.setLinearAttenuation(c.l);
    EXPECT_TRUE(std::isfinite(light.sphereShape->getRadius())) << "finite while q is 0";
    EXPECT_GT(light.sphereShape->getRadius(), 0.0f);
    light.setQuadraticAttenuation(c.q);
    // The tolerance scales with the range: 2e-6 × 44.67 ≈ 9e-5 for the largest case.
    EXPECT_NEAR(light.rangeRadius(), c.range, 2e-6f * c.range);
    // The sphere must hold exactly the computed range, with no rounding between the two.
    EXPECT_EQ(light.sphereShape->getRadius(), light.rangeRadius());
    // The setters store each term unchanged.
    EXPECT_EQ(light.constantAttenuation, c.c);
    EXPECT_EQ(light.linearAttenuation, c.l);
    EXPECT_EQ(light.quadraticAttenuation, c.q);
}

INSTANTIATE_TEST_SUITE_P(Cases, LightRange, ::testing::ValuesIn(RANGE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lights, RangeThatIsNotFiniteKeepsTheLastRadius) {
    Light light;
    light.setLinearAttenuation(2);
    light.setQuadraticAttenuation(1);
    // A finite radius from l = 2 and q = 1, which the bad values that follow must leave in place.
    const float radius = light.sphereShape->getRadius();
    // Zero, negative and infinite intensities of an imported light.
    for (float q : {0.0f, -1.0f, INFINITY}) {
        testing::internal::CaptureStdout();
        light.setQuadraticAttenuation(q);
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no complaint from the physics layer";
        EXPECT_FALSE(std::isfinite(light.rangeRadius()) && light.rangeRadius() > 0) << q;
        // The sphere keeps that earlier radius, while the new attenuation term is still stored.
        EXPECT_EQ(light.sphereShape->getRadius(), radius) << q;
        EXPECT_EQ(light.quadraticAttenuation, q);
        // OpenGL itself refuses a negative term, as it always would have.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(q < 0 ? GL_INVALID_VALUE : GL_NO_ERROR)) << q;
    }
}

TEST_F(Lights, SettersReachTheOpenGlLight) {
    // A first light takes GL_LIGHT0, so the light under test is GL_LIGHT1.
    Light first;
    Light light;
    ASSERT_EQ(light.glLight, GL_LIGHT1);
    light.setColor(0.25f, 0.5f, 0.75f, 1);
    light.setConstantAttenuation(1.5f);
    light.setLinearAttenuation(0.25f);
    light.setQuadraticAttenuation(0.125f);
    GLfloat diffuse[4], specular[4], value = 0;
    // setColor is expected to write the same colour to both diffuse and specular.
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glGetLightfv(GL_LIGHT1, GL_SPECULAR, specular);
    const GLfloat color[4] = {0.25f, 0.5f, 0.75f, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(diffuse[i], color[i]);
        EXPECT_EQ(specular[i], color[i]);
    }
    glGetLightfv(GL_LIGHT1, GL_CONSTANT_ATTENUATION, &value);
    EXPECT_EQ(value, 1.5f);
    glGetLightfv(GL_LIGHT1, GL_LINEAR_ATTENUATION, &value);
    EXPECT_EQ(value, 0.25f);
    glGetLightfv(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, &value);
    EXPECT_EQ(value, 0.125f);

    // Enabled only while in view; the ambient alpha tells the shader which
    // lights are on (0) and which off (1), and the colour stays either way.
    auto ambientAlpha = [] {
        GLfloat ambient[4];
        glGetLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
        return ambient[3];
    };
    // A new light starts marked as off for the shader.
    EXPECT_EQ(ambientAlpha(), 1.0f);
    light.enable();
    // The light is not yet in view, so enable leaves it off and its ambient alpha at 1.
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    EXPECT_EQ(light.on, 0);
    EXPECT_EQ(ambientAlpha(), 1.0f);
    light.inView = 1;
    light.enable();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_EQ(light.on, 1);
    EXPECT_EQ(ambientAlpha(), 0.0f);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    light.disable();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    EXPECT_EQ(light.on, 0);
    EXPECT_EQ(ambientAlpha(), 1.0f);
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    EXPECT_EQ(diffuse[0], 0.25f);

    // The position goes through the modelview matrix current at the call.
    light.setPosition(1, 2, 3);
    glPushMatrix();
    glTranslatef(10, 0, 0);
    // The position is applied under a translation of 10 in x, so OpenGL stores it in eye space as
    // (1 + 10, 2, 3, 1).
    light.applyPosition();
    glPopMatrix();
    GLfloat eyePosition[4];
    glGetLightfv(GL_LIGHT1, GL_POSITION, eyePosition);
    const GLfloat expected[4] = {11, 2, 3, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(eyePosition[i], expected[i]);
}

TEST_F(Lights, AmbientLightSetsTheLightModel) {
    setAmbientLight(0.05f, 0.1f, 0.2f);
    GLfloat ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_EQ(ambient[0], 0.05f);
    EXPECT_EQ(ambient[1], 0.1f);
    EXPECT_EQ(ambient[2], 0.2f);
    EXPECT_EQ(ambient[3], 1.0f);
    const GLfloat standard[4] = {0.2f, 0.2f, 0.2f, 1};
    // Puts back OpenGL's default model ambient, because the shared window carries this state into
    // the next test.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, standard);
}

TEST_F(Lights, WithoutAScenePrintsOneLineAndStillLights) {
    NxScene* scene = physXWrapper.scene;
    // Without a scene, the light cannot make its range sphere.
    physXWrapper.scene = nullptr;
    testing::internal::CaptureStdout();
    Light light;
    fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The scene is put back before any expectation, so TearDown and later tests find it.
    physXWrapper.scene = scene;
    EXPECT_EQ(printed, "Unable to create the range sphere of a light\n");
    EXPECT_EQ(light.sphereActor, nullptr);
    EXPECT_EQ(light.sphereShape, nullptr);
    // Every operation still runs on a light with no sphere, and the stored values show that the
    // setters took effect.
    useEveryOperation(light);
    EXPECT_EQ(light.position[0], 1.0f);
    EXPECT_EQ(light.quadraticAttenuation, 1.0f);
}

}  // namespace
