/*
 * Keeps transparent meshes back to front: insert measures squared distance to the eye and keeps
 * the list descending; render draws in order.
 */
#include "engine/ge_sorted_branch.h"

#include "engine/ge_actor.h"
#include "engine/ge_camera.h"

GeSortedBranch::~GeSortedBranch() { clear(); }

void GeSortedBranch::render() {
    for (GeMeshProxy* proxy : proxies()) proxy->mesh->GeActor::render();
}

void GeSortedBranch::insert(GeBlendableMesh* mesh) {
    GeMeshProxy* proxy = new GeMeshProxy{0.0f, mesh};
    const NxVec3 position = mesh->actor->getGlobalPosition();
    const NxVec3& eye = camera->eyePosition;
    const float dx = position.x - eye.x;
    const float dy = position.y - eye.y;
    const float dz = position.z - eye.z;
    proxy->distanceSquared = dx * dx + dy * dy + dz * dz;

    auto place = begin();
    while (place != end() && !((*place)->distanceSquared <= proxy->distanceSquared)) ++place;
    std::list<GeMeshProxy*>::insert(place, proxy);
}

void GeSortedBranch::clear() {
    for (GeMeshProxy* proxy : proxies()) delete proxy;
    std::list<GeMeshProxy*>::clear();
}
