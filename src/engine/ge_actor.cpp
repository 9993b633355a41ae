/*
 * Draws, updates and shadows meshes posed by their physics actor each frame; the transparent
 * subclass skips the tree-order draw and shadows, and queues itself for the sorted pass instead.
 */
#include "engine/ge_actor.h"

#include <GL/glew.h>

#include "engine/ge_sorted_branch.h"
#include "engine/settings.h"
#include "physics/physx_wrapper.h"

GeActor::GeActor(MeshData* data, NxActor* physicsActor) : GeMesh(data), actor(physicsActor) {}

GeActor::GeActor(const GeActor& source, NxActorGroup group) : GeMesh(source), actor(source.actor) {
    actor->userData = this;
    if (group != 0) actor->setGroup(group);
}

GeActor::GeActor(const GeMesh& mesh, NxActor* physicsActor) : GeMesh(mesh), actor(physicsActor) {}

GeActor::~GeActor() {
    // A null actor releases nothing in the scene.
    if (actor != nullptr) physXWrapper.scene->releaseActor(*actor);
}

void GeActor::render() {
    if ((settings.flags & FLAG_FRUSTUM_CULLING) && culled) return;
    glPushMatrix();
    // The pose is read again at every draw, and the push and pop keep it from leaking into
    // siblings, while sub-meshes compose their local poses on it.
    poseToMatrix(actor->getGlobalPose(), worldMatrix);
    glMultMatrixf(worldMatrix);
    drawOwnGeometry();
    for (GeMesh* subMesh : subMeshes()) {
        if (subMesh->visible) subMesh->renderWithLocalPose();
    }
    glPopMatrix();
}

void GeActor::update() {
    // A sleeping actor has not moved, so its cached shadows stay valid.
    if (!actor->isSleeping()) invalidateShadows();
    for (GeMesh* subMesh : subMeshes()) subMesh->update();
}

void GeActor::renderShadowVolume(Light* light) {
    if (actor->isDynamic() || castsShadowWhenStatic) {
        poseToMatrix(actor->getGlobalPose(), worldMatrix);
        geometry->drawShadowVolume(worldMatrix, light);
    }
    // Sub-mesh volumes are cast even by a static actor, from its current global pose.
    for (GeMesh* subMesh : subMeshes()) subMesh->renderSubMeshShadowVolume(light, actor->getGlobalPose());
}

void GeActor::onContact(GeActor*, uint32_t, NxContactPair&) {}

void GeActor::setCulled(bool value) { culled = value ? 1 : 0; }

void GeBlendableMesh::render() {
    if (settings.flags & FLAG_ALPHA_BLENDING) return;
    GeActor::render();
}

void GeBlendableMesh::update() {
    // Off blending, the update does nothing at all.
    if (settings.flags & FLAG_ALPHA_BLENDING) sortedBranch.insert(this);
}

void GeBlendableMesh::renderShadowVolume(Light*) {}
