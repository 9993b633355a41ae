#pragma once
// The scene's point lights. Each holds one fixed-function OpenGL light,
// GL_LIGHT0 to GL_LIGHT7 in order of creation; a ninth or later light holds
// none, makes no OpenGL call and takes part in no lit or shadow pass, but
// keeps its range sphere. The range sphere is a static physics actor (actor
// group 5, shape group 4, invisible to ray casts) whose radius is the
// distance at which the light has faded to a twenty-first of its strength;
// the camera's frustum touching it marks the light in view (set by the
// physics contact report). The import creates the lights; they live until
// the program ends, their spheres go with the physics scene. Main thread only.

#include <GL/glew.h>

#include <cstdint>
#include <list>

#include "platform/physx/nx_physics.h"

// The sphere's radius while the range is not finite, as it is from
// construction until the import gives the quadratic term (the range formula
// divides by it). Any finite radius serves: the range matters for the
// in-view test only once all three terms are set.
constexpr float LIGHT_UNSET_RANGE = 1.0f;

class Light {
public:
    // Takes the next OpenGL light, if any is left, and creates the range
    // sphere at the origin in the scene of `physXWrapper`.
    Light();
    Light(const Light&) = delete;
    Light& operator=(const Light&) = delete;

    // The distance d at which q·d² + l·d = 20·c, in single precision; not
    // finite while q is 0.
    float rangeRadius() const;

    // Moves the light and its sphere (w stays 1).
    void setPosition(float x, float y, float z);
    // Diffuse and specular colour.
    void setColor(float r, float g, float b, float a);
    // Each attenuation setter also gives the sphere the new range; a range
    // that is not finite keeps the sphere's last radius.
    void setConstantAttenuation(float c);
    void setLinearAttenuation(float l);
    void setQuadraticAttenuation(float q);
    // Turns the OpenGL light on when the light holds one and is in view. Both
    // also mark the light's state in its ambient alpha (0 on, 1 off), where
    // the shader's all-lights pass reads it.
    void enable();
    void disable();
    // Sends the position, which OpenGL transforms by the current modelview matrix.
    void applyPosition();

    int32_t glLight;       // GL_LIGHT0 + i, or -1 when the light holds none
    uint8_t valid;         // 1 when it holds an OpenGL light
    uint8_t on;            // 1 while enabled by enable
    uint8_t inView;        // 1 while the camera's frustum touches the sphere
    float constantAttenuation;
    float linearAttenuation;
    float quadraticAttenuation;
    NxActor* sphereActor;          // not owned: released with the physics scene; null if it could not be made
    NxSphereShape* sphereShape;    // the actor's only shape
    float position[4];             // world space, w = 1

private:
    void applyRange();
};

// The next OpenGL light to hand out; GL_LIGHT0 at program start, never reset.
extern int32_t nextLightId;

// Every light of the level, in the order of the level walk. Not owned.
extern std::list<Light*> lightList;

// The global ambient light (alpha 1).
void setAmbientLight(float r, float g, float b);
