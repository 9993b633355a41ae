#pragma once
// Meshes whose world pose comes from a physics actor. A GeActor owns its
// NxActor and releases it when destroyed; the actor's userData points back at
// the GeActor (set by whoever pairs them), which is how the physics reports
// reach it: the frustum contacts set `culled`, other contacts call onContact
// (both inside fetchResults, on the main thread). Drawing and shadow passes
// read the pose of the last completed physics step.
//
// A GeBlendableMesh is a transparent actor: while alpha blending is on, the
// update walk hands it to `sortedBranch`, which draws it back to front after
// the opaque pass, and it is not drawn in tree order. It casts no shadow.

#include <cstdint>
#include <string>

#include "engine/ge_mesh.h"

class GeActor : public GeMesh {
public:
    // The mesh over freshly imported data, posed by actor. Leaves the actor's
    // userData alone.
    GeActor(MeshData* data, NxActor* physicsActor);
    // A copy of the mesh that takes over the source's physics actor reference
    // (userData now points at the copy; group 0 leaves the actor group
    // alone). The caller settles at once which of the two owns the actor:
    // the source gives its reference up, or the copy gets an actor of its own.
    // tag, culled and castsShadowWhenStatic are not copied.
    GeActor(const GeActor& source, NxActorGroup group);
    // A new instance of a model: a copy of the mesh part of `mesh` (see the
    // GeMesh copy) posed by its own physicsActor. Neither `mesh` nor its
    // physics actor is touched; the new actor's userData is left alone.
    GeActor(const GeMesh& mesh, NxActor* physicsActor);
    GeActor(const GeActor&) = delete;
    GeActor& operator=(const GeActor&) = delete;

    // Nothing while frustum culling is on and the actor is culled; otherwise
    // the mesh at its physics pose, with its visible sub-meshes at their
    // local poses.
    void render() override;
    // Awake: the shadow caches are invalidated (the actor may have moved
    // relative to the lights). Then every sub-mesh; no updateSelf, and an
    // animator on the actor itself is not stepped.
    void update() override;
    // Its own volume when dynamic or marked to cast one while static; its
    // sub-meshes' volumes in every case. Culled actors cast shadows too.
    void renderShadowVolume(Light* light) override;
    ~GeActor() override;

    // Called on both actors of a reported contact pair; nothing here.
    virtual void onContact(GeActor* other, uint32_t events, NxContactPair& pair);
    // Set by the frustum contacts: true when the frustum stops touching the actor.
    virtual void setCulled(bool value);

    uint8_t culled = 1;                 // drawn nothing while frustum culling is on
    uint8_t castsShadowWhenStatic = 0;
    NxActor* actor;                     // owned: released through the physics scene
    std::string tag;                    // the last two characters of the node name, from the import
};

class GeBlendableMesh : public GeActor {
public:
    GeBlendableMesh(MeshData* data, NxActor* physicsActor) : GeActor(data, physicsActor) {}
    GeBlendableMesh(const GeActor& source, NxActorGroup group) : GeActor(source, group) {}
    GeBlendableMesh(const GeMesh& mesh, NxActor* physicsActor) : GeActor(mesh, physicsActor) {}

    // Nothing while alpha blending is on (the sorted pass draws it), else the actor's drawing.
    void render() override;
    // Into `sortedBranch` while alpha blending is on, else nothing. Neither
    // invalidates shadow caches nor updates the sub-meshes.
    void update() override;
    // Nothing: transparent actors cast no shadow volume.
    void renderShadowVolume(Light* light) override;
};
