#include "import/actor_creation.h"

#include <cmath>
#include <cstdlib>

#include "engine/ge_actor.h"
#include "engine/mesh_data.h"
#include "import/compound_shapes.h"
#include "import/cooked_shapes.h"
#include "import/material_conversion.h"
#include "import/mesh_bounds.h"
#include "import/mesh_conversion.h"
#include "import/name_letters.h"
#include "import/refused_nodes.h"
#include "import/sub_meshes.h"
#include "import/transforms.h"
#include "physics/physics_groups.h"
#include "physics/physx_wrapper.h"

void (*invalidActorDescExit)(int exitCode) = std::exit;

namespace {

struct ActorGroup {
    NxActorGroup group;
    bool castsShadowWhenStatic;
};

ActorGroup actorGroupOf(const char* name) {
    switch (nameLetter(name, 0)) {
        case 'W': return {kGravitySurfaceActorGroup, false};
        case 'S': return {kGravitySurfaceActorGroup, true};
        case 'I': return {kItemActorGroup, false};
        default: return {kLevelActorGroup, false};
    }
}

// Where the actor's frame lies in the scene: what the caller's transform
// leaves of the node's global rotation and translation for the actor's pose.
// The level converts a node's mesh in its global scaling alone and poses the
// actor at its global rotation and translation, which are then the frame; a
// model's mesh is converted in its whole global transform, and the model's
// frame is the file's (the identity).
KFbxXMatrix actorFrame(KFbxNode* node, const KFbxXMatrix& transform) {
    KFbxXMatrix applied = transform, global = node->GetGlobalFromDefaultTake();
    applied.SetS(KFbxVector4(1, 1, 1));
    global.SetS(KFbxVector4(1, 1, 1));
    bool same = true;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) same = same && applied.Get(r, c) == global.Get(r, c);
    return same ? KFbxXMatrix() : applied.Inverse() * global;
}

// The first child mesh the actor takes in (a part of its compound shape, a
// sub-mesh) whose own values cannot be used, with what is wrong in fault;
// null when there is none. Children are made after the actor's own mesh and
// shapes: checked ahead, a refused node leaves nothing half made behind.
KFbxNode* faultyChild(KFbxNode* node, std::string& fault) {
    const bool compound = nameLetter(node->GetName(), 1) == 'H';
    for (int i = 0; i < node->GetChildCount(); ++i) {
        KFbxNode* child = node->GetChild(i);
        if (!(compound && isCompoundPart(child)) && !isSubMesh(child)) continue;
        fault = childMeshFault(child);
        if (!fault.empty()) return child;
    }
    return nullptr;
}

}  // namespace

void deleteActorDesc(NxActorDesc* description) {
    if (description == nullptr) return;
    for (NxShapeDesc* shape : description->shapes) delete shape;
    delete description->body;
    delete description;
}

std::pair<NxActorDesc*, GeActor*> createActorFromMesh(KFbxNode* node, bool isStatic, KFbxXMatrix transform) {
    const char* name = node->GetName();
    KFbxMesh* mesh = node->GetMesh();
    KFbxNode* refused = node;
    std::string fault = meshNodeFault(node);
    if (fault.empty()) refused = faultyChild(node, fault);
    if (!fault.empty()) {
        refuseNode(refused, fault);
        return {nullptr, nullptr};  // only a replaced exit comes back here
    }

    // The mesh in its geometric offset, then in the caller's transform.
    KFbxXMatrix geometric;
    geometricTransform(node, geometric);
    const KFbxXMatrix meshTransform = geometric * transform;
    auto* data = new MeshData{};
    Texture* texture = nullptr;
    buildMeshData(meshTransform, texture, data, mesh);

    const MeshBounds bounds = meshBounds(*data);
    const NxVec3 centre(bounds.centre[0], bounds.centre[1], bounds.centre[2]);
    const ActorGroup group = actorGroupOf(name);

    auto* description = new NxActorDesc();
    // The culling sphere: reported against the view frustum only, never
    // pushing anything, and without mass of its own.
    auto* sphere = new NxSphereShapeDesc();
    sphere->radius = static_cast<float>(bounds.radius);
    sphere->shapeFlags = (sphere->shapeFlags & ~static_cast<NxU32>(NX_SF_VISUALIZATION)) | NX_SF_DISABLE_RESPONSE;
    sphere->group = kBoundingShapeGroup;
    sphere->localPose = NxMat34(NxMat33(), centre);
    sphere->mass = 0;
    description->shapes.push_back(sphere);

    if (!isStatic) {
        auto* body = new NxBodyDesc();
        body->linearDamping = 2.0f;
        description->body = body;
    }

    NxShapeDesc* collision = nullptr;
    bool boxInstead = false;
    switch (nameLetter(name, 1)) {
        case 'S': {
            auto* second = new NxSphereShapeDesc();
            second->radius = sphere->radius;
            second->localPose = sphere->localPose;
            second->group = kCollisionShapeGroup;
            collision = second;
            break;
        }
        case 'H':
            createCompoundShapes(node, description, actorFrame(node, transform));
            break;
        case 'M':
            collision = createTriangleMeshShapeDesc(mesh, meshTransform);
            boxInstead = collision == nullptr;
            break;
        case 'C':
            collision = createConvexShapeDesc(meshTransform, mesh);
            boxInstead = collision == nullptr;
            break;
        case 'N':
            description->flags |= NX_AF_DISABLE_RESPONSE;
            break;
        default:
            boxInstead = true;
            break;
    }
    if (boxInstead) collision = createBoundsBoxDesc(bounds);
    if (collision != nullptr) {
        collision->group = kCollisionShapeGroup;
        description->shapes.push_back(collision);
    }

    description->density = 1.0f;
    description->group = group.group;

    if (!description->isValid()) {
        refuseNode(node, refusalReason(node, *description));
        // Only a replaced exit comes back here.
        deleteMeshArrays(*data);
        delete data;
        deleteActorDesc(description);
        return {nullptr, nullptr};
    }
    NxActor* actor = physXWrapper.scene->createActor(*description);

    Material material;
    readMaterial(mesh, material);
    GeActor* object;
    if (material.diffuse[3] == 1.0f) {
        object = new GeActor(data, actor);
    } else {
        object = new GeBlendableMesh(data, actor);
        object->setCulled(false);  // transparent objects start drawn
    }
    object->material = material;
    actor->userData = object;
    object->castsShadowWhenStatic = group.castsShadowWhenStatic ? 1 : 0;
    if (texture != nullptr) object->texture = texture;

    if (!isStatic) {
        // Dynamic objects start asleep and drawn.
        actor->putToSleep();
        object->setCulled(false);
    }
    importSubMeshes(node, object, actorFrame(node, transform));
    return {description, object};
}
