#include "engine/light.h"

#include <cmath>
#include <cstdio>

#include "physics/physics_groups.h"
#include "physics/physx_wrapper.h"

int32_t nextLightId = GL_LIGHT0;
std::list<Light*> lightList;

namespace {

constexpr int MAX_GL_LIGHTS = 8;

// GLSL cannot ask whether a fixed-function light is enabled, so the shader's
// all-lights pass reads it from the light's ambient alpha, which fixed
// function never uses: 0 while enabled, 1 (OpenGL's initial value) otherwise.
// The colour stays as the import set it.
void markEnabled(GLenum light, bool enabled) {
    const float black[4] = {0.0f, 0.0f, 0.0f, enabled ? 0.0f : 1.0f};
    glLightfv(light, GL_AMBIENT, black);
}

}  // namespace

Light::Light() {
    if (nextLightId < GL_LIGHT0 + MAX_GL_LIGHTS) {
        glLight = nextLightId++;
        valid = 1;
    } else {
        glLight = -1;
        valid = 0;
    }
    on = 0;
    inView = 0;
    position[0] = 0.0f;
    position[1] = 0.0f;
    position[2] = 0.0f;
    position[3] = 1.0f;
    // The light adds no ambient term of its own, and starts marked off.
    if (valid) markEnabled(glLight, false);
    constantAttenuation = 1.0f;
    linearAttenuation = 0.0f;
    quadraticAttenuation = 0.0f;

    NxSphereShapeDesc sphere;
    sphere.group = kLightShapeGroup;
    sphere.shapeFlags |= NX_SF_DISABLE_RAYCASTING;
    const float range = rangeRadius();
    sphere.radius = std::isfinite(range) && range > 0.0f ? range : LIGHT_UNSET_RANGE;
    NxActorDesc desc;
    desc.group = kLightActorGroup;
    desc.userData = this;
    desc.shapes.push_back(&sphere);
    sphereActor = physXWrapper.scene != nullptr ? physXWrapper.scene->createActor(desc) : nullptr;
    sphereShape = sphereActor != nullptr ? sphereActor->getShapes()[0]->isSphere() : nullptr;
    // Without its sphere the light still lights, but never comes into view.
    if (sphereShape == nullptr) printf("Unable to create the range sphere of a light\n");
}

float Light::rangeRadius() const {
    const float c = constantAttenuation, l = linearAttenuation, q = quadraticAttenuation;
    const float s = l * l / (4.0f * q * q) + 20.0f * c / q;
    return std::sqrt(s) + -l / (2.0f * q);
}

void Light::applyRange() {
    const float range = rangeRadius();
    // The physics layer takes only positive, finite radii.
    if (sphereShape != nullptr && std::isfinite(range) && range > 0.0f) sphereShape->setRadius(range);
}

void Light::setPosition(float x, float y, float z) {
    position[0] = x;
    position[1] = y;
    position[2] = z;
    if (sphereActor != nullptr) sphereActor->setGlobalPosition(NxVec3(x, y, z));
}

void Light::setColor(float r, float g, float b, float a) {
    const float color[4] = {r, g, b, a};
    if (valid) glLightfv(glLight, GL_DIFFUSE, color);
    if (valid) glLightfv(glLight, GL_SPECULAR, color);
}

void Light::setConstantAttenuation(float c) {
    if (valid) glLightf(glLight, GL_CONSTANT_ATTENUATION, c);
    constantAttenuation = c;
    applyRange();
}

void Light::setLinearAttenuation(float l) {
    if (valid) glLightf(glLight, GL_LINEAR_ATTENUATION, l);
    linearAttenuation = l;
    applyRange();
}

void Light::setQuadraticAttenuation(float q) {
    if (valid) glLightf(glLight, GL_QUADRATIC_ATTENUATION, q);
    quadraticAttenuation = q;
    applyRange();
}

void Light::enable() {
    if (valid && inView) {
        glEnable(glLight);
        markEnabled(glLight, true);
        on = 1;
    }
}

void Light::disable() {
    if (valid) {
        glDisable(glLight);
        markEnabled(glLight, false);
    }
    on = 0;
}

void Light::applyPosition() {
    if (valid) glLightfv(glLight, GL_POSITION, position);
}

void setAmbientLight(float r, float g, float b) {
    const float color[4] = {r, g, b, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, color);
}
