#pragma once
// A mesh's handle on its shared triangle data. Every GeMesh owns exactly one
// MeshGeometry; copies of a mesh share the MeshData (with its vertex buffer
// and display list) through the record's reference count, while each handle
// keeps its own per-light shadow caches in object space.
//
// draw() picks its path from the global settings at every call: vertex arrays
// (render mode 1), the vertex buffer (mode 2), otherwise immediate mode, or a
// display list when the display-list flag is set. Material, texture and
// matrix are the caller's business. Main thread only, with the game's OpenGL
// context current.

#include <cstdint>
#include <list>

#include "engine/mesh_data.h"

class Light;

// Shadow caches exist for GL_LIGHT0 to GL_LIGHT7: no more lights ever hold an
// OpenGL light.
constexpr int MAX_SHADOW_LIGHTS = 8;

// Extruded silhouette ends lie this far behind their corners, seen from the light.
constexpr float SHADOW_EXTRUSION = 300.0f;

class MeshGeometry {
public:
    // Takes a freshly imported record (given to this constructor once: it
    // sets the reference count to 1) and uploads it into a new vertex buffer.
    explicit MeshGeometry(MeshData* record);
    // A second handle on the same record, with fresh empty shadow caches. No
    // OpenGL call.
    MeshGeometry(const MeshGeometry& source);
    MeshGeometry& operator=(const MeshGeometry&) = delete;
    // Releases the handle; the last one frees the record, its arrays, its
    // buffer and its display list.
    ~MeshGeometry();

    // Draws every triangle once by the path the settings choose.
    void draw();
    void drawImmediate();
    void drawVertexArrays();
    void drawVertexBuffer();

    // Both stencil passes of the mesh's depth-fail shadow volume for light,
    // with worldMatrix (column-major) taking object space to world space:
    // back faces culled counting up, then front faces culled counting down,
    // where the volume fails the depth test. The caller has set the stencil
    // state; the light must hold an OpenGL light.
    void drawShadowVolume(const float* worldMatrix, Light* light);
    // One pass: the volume in the world matrix's transform, from the light's
    // caches, which are built first when invalid.
    void renderVolume(const float* worldMatrix, Light* light);

    // Shadow-volume geometry for one light, all in object space. light is the
    // light's index (its OpenGL light minus GL_LIGHT0), 0 to 7.
    // Fills facing[light] and silhouettes[light] for a light at (x, y, z).
    void buildSilhouette(float x, float y, float z, int light);
    // Fills extruded[light] from silhouettes[light] for the same light position.
    void extrudeSilhouette(float x, float y, float z, int light);
    // The side quads from each silhouette edge to its extruded copy.
    void drawSilhouetteSides(int light);
    // The triangles that face the light.
    void drawNearCap(int light);
    // A fan over the extruded silhouette closing the volume's far end.
    void drawFarCap(int light);

    MeshData* data;   // shared with every copy; freed by the last handle
    // Per light: 8 doubles per silhouette entry (extruded first end x, y, z,
    // 1, then the second end), or null until first built.
    double** extruded;
    // Per light: one byte per triangle, 0 when it faces the light, or null
    // until first built.
    uint8_t** facing;
    // Bit i: the caches of light i are valid. Set by the shadow pass, cleared
    // only by the mesh's invalidateShadows.
    uint8_t validMask;
    // Per light: the silhouette edges in edge-table order, each running along
    // the winding of its triangle that faces away from the light.
    std::list<SilhouetteEdge>* silhouettes;

private:
    void createShadowTables();
};
