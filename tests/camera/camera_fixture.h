#pragma once
// A real OpenGL context (one hidden GLFW window for the whole program, GLEW
// initialised) and a real physics world for the camera tests, with the
// game's camera made as the start-up makes it: `camera` and `mouseCamera`
// both point at it. Each test gets a fresh world and a fresh camera.

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "engine/ge_camera.h"
#include "physics/physx_wrapper.h"

class CameraTest : public ::testing::Test {
public:
    static constexpr int WIDTH = 640;
    static constexpr int HEIGHT = 480;
    static constexpr float ASPECT = static_cast<float>(WIDTH) / HEIGHT;

    static void SetUpTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    // The target: where the vehicle puts the frustum actor each step.
    void placeTarget(const NxVec3& position);
    // One physics step as the main loop runs it: the camera's update inside it.
    void physicsStep();
    // A static box of the given half extents, its one shape in shapeGroup.
    NxActor* staticBox(const NxVec3& centre, const NxVec3& half, NxCollisionGroup shapeGroup = 0);
    // The unit direction from the target to the eye, as the camera's pose says.
    static NxVec3 eyeDirection(const GeCamera& cam);

    static GLFWwindow* window;
    GeCamera* cam = nullptr;
};
