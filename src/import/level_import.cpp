#include "import/level_import.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/ge_actor.h"
#include "engine/light.h"        // lightList
#include "import/actor_creation.h"
#include "import/fbx_sdk_objects.h"
#include "import/light_import.h"
#include "import/material_conversion.h"
#include "import/model_cache.h"  // modelCache
#include "import/name_letters.h"
#include "import/placements.h"
#include "import/prepared_meshes.h"
#include "import/refused_nodes.h"  // transformFault
#include "import/transforms.h"
#include "import/trigger_zones.h"

GeActor* startMarkerTarget = nullptr;

namespace {

constexpr const char* kLevelRule = "======================\n";

// A constraint has no line of its own: FBX 7 files keep constraints as
// objects beside the nodes, never as a node's attribute, so the reader makes
// no constraint attribute.
const char* typeText(KFbxNodeAttribute::EAttributeType type) {
    switch (type) {
        case KFbxNodeAttribute::eUNIDENTIFIED: return "Type: eUNIDENTIFIED";
        case KFbxNodeAttribute::eNULL: return "Type: eNULL";
        case KFbxNodeAttribute::eMARKER: return "Type: eMARKER";
        case KFbxNodeAttribute::eMESH: return "Type: eMESH";
        case KFbxNodeAttribute::eLIGHT: return "Type: eLIGHT";
        case KFbxNodeAttribute::eOPTICAL_REFERENCE: return "Type: eOPTICAL_REFERENCE";
        case KFbxNodeAttribute::eOPTICAL_MARKER: return "Type: eOPTICAL_MARKER";
        case KFbxNodeAttribute::eBOUNDARY: return "Type: eBOUNDARY";
        default: return "Type: unknown";
    }
}

// The rotation and translation of a global transform as a physics pose;
// scaling is dropped. The quaternion becomes the matrix in double precision,
// each element then rounded once.
NxMat34 poseOf(const KFbxXMatrix& global) {
    const KFbxQuaternion q = global.GetQ();
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double m[3][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
        {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
        {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)},
    };
    NxMat34 pose;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) pose.M.M[r][c] = static_cast<float>(m[r][c]);
    const KFbxVector4 t = global.GetT();
    pose.t = NxVec3(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]));
    return pose;
}

// A model cannot be mirrored: a marker whose frame mirrors (a negative
// scaling factor, as Blender's mirror leaves it) places its model as it
// would stand mirrored along the marker's own X axis instead, so that the
// model's up (Z) and forward (Y) axes follow the marker's. The rotation of
// the mirroring frame itself, its three factors negated, is that pose
// turned half about X: the model would stand upside down.
KFbxXMatrix unmirrored(const KFbxXMatrix& global) {
    if (!(global.Determinant3() < 0.0)) return global;
    return KFbxXMatrix::Scaling(KFbxVector4(-1, 1, 1)) * global;
}

// A mesh node's global transform without its rotation and translation: the
// frame its mesh is converted in (the node's global scaling alone).
KFbxXMatrix meshFrame(const KFbxXMatrix& global) {
    KFbxXMatrix scaling = global;
    scaling.SetR(KFbxVector4(0, 0, 0));
    scaling.SetT(KFbxVector4(0, 0, 0));
    return scaling;
}

// The shortest name of a mesh node: a zone's or an actor's.
size_t meshNameMinimum(const std::string& name) {
    return name[0] == 'T' ? TRIGGER_NAME_MIN : MESH_ACTOR_NAME_MIN;
}

// A name too short for the grammar of its role is skipped as a whole, with a
// line, rather than read past its end.
bool longEnough(const std::string& name, size_t minimum) {
    if (name.size() >= minimum) return true;
    std::printf("\tNode %s skipped: its name is too short\n", name.c_str());
    return false;
}

// A marker whose transform cannot become a pose would put its model, or the
// vehicle, nowhere sensible (the physics refuses a pose that is not finite,
// so a placed model would stay at the origin): it is skipped with a line
// naming it and what is wrong.
bool usablePose(KFbxNode* node, const char* role) {
    const std::string fault = transformFault(node);
    if (fault.empty()) return true;
    std::printf("\t%s %s skipped: %s\n", role, node->GetName(), fault.c_str());
    return false;
}

// 'M' nodes place nothing themselves: a model placement is queued, a start
// marker moves the vehicle (its orientation stays).
void readMarker(KFbxNode* node, const std::string& name, std::vector<Placement>& queue) {
    const KFbxXMatrix global = node->GetGlobalFromDefaultTake();
    if (name.size() > 1 && name[1] == 'L') {
        if (!longEnough(name, PLACEMENT_NAME_MIN) || !usablePose(node, "Placement")) return;
        Placement placement;
        placement.pose = poseOf(unmirrored(global));
        if (KFbxMesh* mesh = node->GetMesh()) {
            Material material;
            placement.alpha = readMaterial(mesh, material).diffuse[3];
        }
        placement.name = name.substr(2);
        queue.push_back(placement);
    } else if (name.size() > 1 && name[1] == 'S') {
        if (!usablePose(node, "Start marker")) return;
        if (startMarkerTarget != nullptr && startMarkerTarget->actor != nullptr)
            startMarkerTarget->actor->setGlobalPosition(poseOf(global).t);
    }
}

// A mesh node becomes a trigger zone ('T') or an actor of the level branch.
// Both are converted in the node's global scaling and then given its global
// rotation and translation as their pose.
void readMesh(KFbxNode* node, const std::string& name, GeBranch& level) {
    if (!longEnough(name, meshNameMinimum(name))) return;
    const KFbxXMatrix global = node->GetGlobalFromDefaultTake();
    const NxMat34 pose = poseOf(global);
    const KFbxXMatrix scaling = meshFrame(global);
    fbxGeometryConverter->TriangulateInPlace(node);

    if (name[0] == 'T') {
        // Zones are not drawn: they stay out of the level branch.
        if (TriggerRecord* record = createTrigger(node, scaling)) {
            record->actor->setGlobalPose(pose);
            triggerList.push_back(record);
        }
        return;
    }
    auto [description, object] = createActorFromMesh(node, name[0] != 'I', scaling);
    // The level makes each actor once: its description is not needed again.
    deleteActorDesc(description);
    if (object == nullptr) return;
    object->actor->setGlobalPose(pose);
    object->tag = name.substr(name.size() - 2);
    level.push_back(object);
}

// The mesh nodes the walk will read, prepared ahead side by side: the shape
// letter and the transform are the ones the walk will convert and cook the
// mesh with (its geometric offset, then the node's global scaling).
void prepareLevelMeshes(KFbxNode* root) {
    std::vector<PrepareRequest> requests;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        KFbxNode* node = root->GetChild(i);
        const std::string name = node->GetName();
        if (node->GetMesh() == nullptr || name.empty() || name[0] == 'M' || name.size() < meshNameMinimum(name))
            continue;
        KFbxXMatrix geometric;
        geometricTransform(node, geometric);
        requests.push_back({node, geometric * meshFrame(node->GetGlobalFromDefaultTake()), name[1]});
    }
    prepareMeshes(requests);
}

}  // namespace

GeBranch* importLevel(const char* path) {
    KFbxScene* scene = openFbxScene(path);
    KFbxNode* root = scene->GetRootNode();
    auto* level = new GeBranch();
    std::vector<Placement> queue;

    std::printf("%s", kLevelRule);
    std::printf("Importing FBX Level...\n");
    prepareLevelMeshes(root);
    for (int i = 0; i < root->GetChildCount(); ++i) {
        KFbxNode* node = root->GetChild(i);
        const KFbxNodeAttribute* attribute = node->GetNodeAttribute();
        if (attribute == nullptr) continue;
        const std::string name = node->GetName();
        std::printf("\tImporting FBX Node: %s\n\t", name.c_str());
        std::printf("%s", typeText(attribute->GetAttributeType()));
        std::printf("\n");

        if (!name.empty() && name[0] == 'M') {
            readMarker(node, name, queue);
        } else if (attribute->GetAttributeType() == KFbxNodeAttribute::eMESH) {
            readMesh(node, name, *level);
        } else if (attribute->GetAttributeType() == KFbxNodeAttribute::eLIGHT) {
            if (Light* light = importLight(node, node->GetGlobalFromDefaultTake())) lightList.push_back(light);
        }
    }
    // The placements read further files through the model cache; the level's
    // own scene is no longer needed.
    dropPreparedMeshes();
    scene->Destroy();

    if (modelCache != nullptr) {
        for (const Placement& placement : queue)
            if (GeActor* object = placeModel(placement, *modelCache)) level->push_back(object);
    }
    std::printf("%s", kLevelRule);
    return level;
}
