#pragma once
// The test program's window (tests/support) and a real physics world for the
// camera tests, with the game's camera made as the start-up makes it:
// `camera` and `mouseCamera` both point at it. Each test gets a fresh world
// and a fresh camera.

#include "engine/ge_camera.h"
#include "gl_test.h"
#include "physics/physx_wrapper.h"

class CameraTest : public GlTest {
public:
    static constexpr float ASPECT = static_cast<float>(WIDTH) / HEIGHT;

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
    // Where the view that enter loads puts the eye, in world coordinates.
    static NxVec3 drawnEye(GeCamera& cam);

    GeCamera* cam = nullptr;
};
