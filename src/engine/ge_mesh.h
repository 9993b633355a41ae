#pragma once
// Drawable meshes. A GeMesh draws one MeshGeometry with its material, an
// optional texture (owned by the texture cache), a local pose that only its
// animator turns, and its own list of sub-meshes, which it owns: copies get
// copies, the destructor destroys them. A sub-mesh belongs to exactly one
// parent list. Drawing changes no matrix by itself; sub-meshes are drawn in
// their actor's transform through renderWithLocalPose. Main thread only.

#include <cstdint>
#include <list>

#include "engine/ge_node.h"
#include "engine/material.h"
#include "engine/mesh_geometry.h"
#include "platform/physx/nx_physics.h"

struct Texture;

// A pose as the column-major OpenGL matrix of the same transform p' = M·p + t:
// m = M11, M21, M31, 0, M12, M22, M32, 0, M13, M23, M33, 0, t.x, t.y, t.z, 1.
void poseToMatrix(const NxMat34& pose, float matrix[16]);

// A constant rotation of 10 degrees per physics step about each chosen axis
// of the mesh's own frame, applied by GeMesh::update (the animator never
// steps by itself).
class GeAnimator {
public:
    enum Axis : int32_t { AXIS_X = 1, AXIS_Y = 2, AXIS_Z = 4 };

    GeAnimator(float* rotation, int32_t flags);
    virtual ~GeAnimator() = default;
    GeAnimator(const GeAnimator&) = delete;
    GeAnimator& operator=(const GeAnimator&) = delete;

    float* target;       // not owned: the nine floats (row by row) of the mesh's localPose rotation
    NxMat33 increment;   // multiplied onto the target from the right once per step
    int32_t axisFlags;   // AXIS_X | AXIS_Y | AXIS_Z
};

class GeMesh : public GeNode, public std::list<GeMesh*> {
public:
    // Takes a freshly imported record; makes the mesh's MeshGeometry over it.
    explicit GeMesh(MeshData* data);
    // Shares the source's data (fresh shadow caches), texture and material;
    // gets its own copies of the sub-meshes and an animator with the same
    // axes. Visible, unrotated; the world matrix is not copied.
    GeMesh(const GeMesh& source);
    GeMesh& operator=(const GeMesh&) = delete;

    // Material, texture and geometry, then the visible sub-meshes' render;
    // no matrix is applied.
    void render() override;
    // Animated: invalidates the shadow caches and turns the local pose; then
    // updateSelf, then every sub-mesh, visible or not.
    void update() override;
    // Nothing: sub-meshes cast their volumes through their actor.
    void renderShadowVolume(Light* light) override;
    virtual ~GeMesh();
    virtual void updateSelf() {}

    // Replaces the animator (none for flags 0); the rotation reached so far stays.
    void attachAnimator(int32_t flags);
    // Clears every light's shadow cache of this mesh and, recursively, of its sub-meshes.
    void invalidateShadows();
    // Draws the mesh inside its parent's transform, multiplied by its local pose.
    void renderWithLocalPose();
    // The sub-mesh's shadow volume under its parent's pose, then its own
    // sub-meshes' under the combined pose; visibility is not looked at.
    void renderSubMeshShadowVolume(Light* light, NxMat34 parentPose);

    std::list<GeMesh*>& subMeshes() { return *this; }

    float worldMatrix[16];        // scratch: written from a pose right before each use
    NxMat34 localPose;            // identity at construction; only the animator turns it
    MeshGeometry* geometry;       // owned
    Texture* texture = nullptr;   // not owned: the texture cache deletes it
    GeAnimator* animator = nullptr;  // owned
    Material material;

protected:
    // Material, texture (or none) and the geometry, with the current matrix.
    void drawOwnGeometry();
};
