#pragma once
// A real OpenGL context and a real physics world for the scene-graph tests:
// the game's physics object started as the start-up starts it, helpers that
// make the actors the import makes, and an orthographic view of the world
// seen from above (x to the right, y up, 1 unit = HEIGHT / 8 pixels).

#include <memory>

#include "engine/ge_actor.h"
#include "engine/ge_camera.h"
#include "gl_test.h"
#include "mesh_fixtures.h"
#include "physics/physx_wrapper.h"
#include "view_from_above.h"

class EngineWorld : public GlTest {
protected:
    static constexpr double VIEW_HALF_HEIGHT = 4.0;
    static constexpr testgl::ViewFromAbove VIEW{VIEW_HALF_HEIGHT};

    void SetUp() override;
    void TearDown() override;

    // The game's camera (`camera`), made on first use and deleted by TearDown,
    // its frustum actor parked far from every test actor so that it culls
    // nothing; the projection matrix is left as it was.
    GeCamera* useCamera();
    // One physics step of 0.02 s, collected at once.
    void step(int count = 1);
    // A box actor of half size `half` at position; dynamic ones without gravity.
    NxActor* boxActor(const NxVec3& position, bool dynamic, float half = 0.5f, NxActorGroup group = 0);
    // A cube mesh [-half, half]^3 for a mesh of its own.
    static MeshData* cubeData(double half = 0.5);
    // A cube mesh over [minX, maxX] x [minY, maxY] x [minZ, maxZ].
    static MeshData* boxData(double minX, double minY, double minZ, double maxX, double maxY, double maxZ);

    // The view from above onto the plane z = 0, the depth range ±1000.
    void viewFromAbove();
    // Whether the pixel under world point (x, y) holds any colour.
    bool drawnAt(const std::vector<uint8_t>& rgba, double x, double y) const;
    // Pixel of world point (x, y) in the view from above.
    static size_t pixelIndex(double x, double y);
};
