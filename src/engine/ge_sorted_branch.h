#pragma once
// The transparent actors of one physics step, farthest from the camera eye
// first. Each step `stepWorld` clears `sortedBranch`, the update walk inserts
// every transparent actor while alpha blending is on, and every frame until
// the next step draws the list after the opaque pass. The branch owns its
// proxies, never the meshes. It is not part of the tree: the frame draws it
// explicitly.

#include <list>

#include "engine/ge_node.h"
#include "platform/physx/nx_physics.h"

class GeBlendableMesh;

struct GeMeshProxy {
    float distanceSquared;   // from the mesh's physics actor to the eye, at insertion
    GeBlendableMesh* mesh;   // not owned
};

class GeSortedBranch : public GeNode, public std::list<GeMeshProxy*> {
public:
    GeSortedBranch() = default;
    GeSortedBranch(const GeSortedBranch&) = delete;
    GeSortedBranch& operator=(const GeSortedBranch&) = delete;
    // Deletes the proxies still held; the meshes are untouched.
    ~GeSortedBranch();

    // Draws each mesh in list order through the actor drawing (culling test
    // included); the meshes' own render would draw nothing while blending is on.
    void render() override;
    void update() override {}
    // Transparent actors cast no shadow volume.
    void renderShadowVolume(Light*) override {}

    // A new proxy for mesh, placed before the first proxy that is not farther
    // away: among equal distances the newest comes first, and a NaN distance
    // goes to the end. Distances are measured from `camera->eyePosition`,
    // which the camera's updateSelf writes before the update walk reaches any
    // actor of that step; the camera must exist.
    void insert(GeBlendableMesh* mesh);
    // Deletes every proxy.
    void clear();

    std::list<GeMeshProxy*>& proxies() { return *this; }
};

// Constructed after world, root and hud.
extern GeSortedBranch sortedBranch;
