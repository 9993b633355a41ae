#include "import/trigger_zones.h"

#include <cstdio>

#include "engine/mesh_data.h"
#include "import/actor_creation.h"
#include "import/cooked_shapes.h"
#include "import/mesh_bounds.h"
#include "import/mesh_conversion.h"
#include "import/name_letters.h"
#include "import/refused_nodes.h"
#include "import/transforms.h"
#include "physics/physics_groups.h"
#include "physics/physx_wrapper.h"

std::map<std::string, TriggerCallback> triggerCallbacks;
std::list<TriggerRecord*> triggerList;

namespace {

// The zone's extent in its own frame, from the mesh as it would be drawn.
// The converted arrays are needed for nothing else and go at once.
MeshBounds zoneBounds(const KFbxXMatrix& transform, KFbxMesh* mesh) {
    MeshData data{};
    Texture* texture = nullptr;  // stays in the texture cache, which owns it
    buildMeshData(transform, texture, &data, mesh);
    const MeshBounds bounds = meshBounds(data);
    deleteMeshArrays(data);
    return bounds;
}

// The zone's one shape by the shape letter. A triangle mesh or convex hull
// that cannot be cooked becomes the box over the same bounds.
NxShapeDesc* zoneShape(char letter, KFbxMesh* mesh, const KFbxXMatrix& transform, const MeshBounds& bounds) {
    NxShapeDesc* cooked = nullptr;
    switch (letter) {
        case 'S': {
            auto* sphere = new NxSphereShapeDesc();
            sphere->radius = static_cast<float>(bounds.radius);
            sphere->localPose.t = NxVec3(bounds.centre[0], bounds.centre[1], bounds.centre[2]);
            return sphere;
        }
        case 'M': cooked = createTriangleMeshShapeDesc(mesh, transform); break;
        case 'C': cooked = createConvexShapeDesc(transform, mesh); break;
        default: break;
    }
    return cooked != nullptr ? cooked : createBoundsBoxDesc(bounds);
}

}  // namespace

TriggerRecord* createTrigger(KFbxNode* node, KFbxXMatrix meshMatrix) {
    const std::string name = node->GetName();
    if (name.size() < TRIGGER_NAME_MIN) return nullptr;
    const std::string key = name.substr(2, name.size() - 4);
    const auto registered = triggerCallbacks.find(key);
    if (registered == triggerCallbacks.end()) {
        // Without its callback the zone could never count an item, and a
        // target missing in silence leaves a level nobody can win; Blender's
        // copy suffix (".001") is the usual cause.
        std::printf("\tTrigger zone %s skipped: no callback named \"%s\"\n", name.c_str(), key.c_str());
        return nullptr;
    }

    const std::string fault = meshNodeFault(node);
    if (!fault.empty()) {
        refuseNode(node, fault);
        return nullptr;  // only a replaced exit comes back here
    }
    KFbxXMatrix geometric;
    geometricTransform(node, geometric);
    const KFbxXMatrix transform = geometric * meshMatrix;
    KFbxMesh* mesh = node->GetMesh();
    NxShapeDesc* shape = zoneShape(name[1], mesh, transform, zoneBounds(transform, mesh));
    shape->shapeFlags |= NX_TRIGGER_ON_ENTER | NX_TRIGGER_ON_LEAVE;
    shape->group = kTriggerShapeGroup;

    // No body: the zone is static.
    NxActorDesc description;
    description.shapes.push_back(shape);
    description.group = kTriggerActorGroup;
    auto* record = new TriggerRecord();
    record->callback = registered->second;
    record->tag = name.substr(name.size() - 2);
    description.userData = record;

    if (!description.isValid()) {
        refuseNode(node, refusalReason(node, description));
        // Only a replaced exit comes back here.
        delete shape;
        delete record;
        return nullptr;
    }
    record->actor = physXWrapper.scene->createActor(description);
    delete shape;
    // A zone without an actor could never be entered.
    if (record->actor == nullptr) {
        delete record;
        return nullptr;
    }
    return record;
}
