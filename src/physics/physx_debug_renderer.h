#pragma once
// The physics debug view: one scene-graph node that draws what the physics
// scene reports about itself (collision shapes, actor axes, contact points
// and normals) as coloured points, lines and triangles in world space. The
// start-up hides it and hangs it under the camera; F10 shows and hides it.
// Main thread only: it reads the renderable that the scene keeps from its
// last completed step, also while the next step simulates.

#include "engine/ge_node.h"
#include "platform/physx/nx_physics.h"

class PhysXDebugRenderer final : public GeNode {
public:
    // Draws the renderable with lighting off; nothing without a renderable.
    void render() override;
    // Fetches the scene's renderable (once per physics step).
    void update() override;

    const NxDebugRenderable* renderable = nullptr;  // not owned: the scene's
};

extern PhysXDebugRenderer debugRenderer;
