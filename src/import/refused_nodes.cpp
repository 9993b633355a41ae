#include "import/refused_nodes.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "import/actor_creation.h"  // invalidActorDescExit

namespace {

bool finite(const KFbxVector4& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

std::string triple(const KFbxVector4& v) {
    char text[128];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v[0], v[1], v[2]);
    return text;
}

bool finite(const KFbxXMatrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m.Get(r, c))) return false;
    return true;
}

// Poses are floats: a finite double beyond FLT_MAX would become infinite.
bool fitsFloat(double value) { return std::fabs(value) <= FLT_MAX; }
bool fitsFloat(const KFbxVector4& v) { return fitsFloat(v[0]) && fitsFloat(v[1]) && fitsFloat(v[2]); }
bool fitsFloat(const KFbxXMatrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!fitsFloat(m.Get(r, c))) return false;
    return true;
}

// "its translation (nan, 0, 0) is not finite", "its scaling (1, 1e+39, 1)
// is beyond float range"; empty when v is sound.
std::string vectorFault(const char* what, const KFbxVector4& v) {
    if (!finite(v)) return std::string("its ") + what + " " + triple(v) + " is not finite";
    if (!fitsFloat(v)) return std::string("its ") + what + " " + triple(v) + " is beyond float range";
    return {};
}

// "X", "X and Z", "X, Y and Z": the axes whose scaling factor is zero.
std::string zeroAxes(const KFbxVector4& scaling) {
    std::string names[3];
    int count = 0;
    for (int axis = 0; axis < 3; ++axis)
        if (scaling[axis] == 0.0) names[count++] = std::string(1, static_cast<char>('X' + axis));
    std::string text;
    for (int i = 0; i < count; ++i) text += (i == 0 ? "" : i == count - 1 ? " and " : ", ") + names[i];
    return text;
}

// The node's own translation, rotation and scaling.
std::string ownTransformFault(KFbxNode* node) {
    KFbxVector4 v;
    std::string fault = vectorFault("translation", node->GetDefaultT(v));
    if (fault.empty()) fault = vectorFault("rotation", node->GetDefaultR(v));
    if (fault.empty()) fault = vectorFault("scaling", node->GetDefaultS(v));
    return fault;
}

// What the node's pivots, offsets, pre- and post-rotations or parents make
// of its transform in the scene.
std::string sceneTransformFault(KFbxNode* node) {
    const KFbxXMatrix global = node->GetGlobalFromDefaultTake();
    if (!finite(global)) return "its transform in the scene is not finite";
    if (!fitsFloat(global)) return "its transform in the scene is beyond float range";
    return {};
}

}  // namespace

std::string transformFault(KFbxNode* node) {
    const std::string fault = ownTransformFault(node);
    return fault.empty() ? sceneTransformFault(node) : fault;
}

std::string childMeshFault(KFbxNode* node) {
    // Actors are posed in floats too: a mesh node's transform is held to the
    // same range as a marker's.
    std::string fault = ownTransformFault(node);
    if (fault.empty())
        fault = vectorFault("geometric translation", node->GetGeometricTranslation(KFbxNode::eSOURCE_SET));
    if (fault.empty()) fault = vectorFault("geometric rotation", node->GetGeometricRotation(KFbxNode::eSOURCE_SET));
    if (fault.empty()) fault = vectorFault("geometric scaling", node->GetGeometricScaling(KFbxNode::eSOURCE_SET));
    if (fault.empty()) fault = sceneTransformFault(node);
    if (!fault.empty()) return fault;

    const KFbxMesh* mesh = node->GetMesh();
    if (mesh == nullptr) return {};
    // Only the vertices the triangles use are drawn and bounded; a stray one
    // only reaches the cooking, which refuses it by itself.
    for (int polygon = 0; polygon < mesh->GetPolygonCount(); ++polygon)
        for (int corner = 0; corner < mesh->GetPolygonSize(polygon); ++corner) {
            const int index = mesh->GetPolygonVertex(polygon, corner);
            const KFbxVector4 point = mesh->GetControlPointAt(index);
            if (!finite(point)) return "its mesh's vertex " + std::to_string(index) + " " + triple(point) + " is not finite";
        }
    return {};
}

std::string meshNodeFault(KFbxNode* node) {
    const std::string fault = childMeshFault(node);
    if (!fault.empty()) return fault;
    // An actor or zone is bounded by its triangles: without any it has no
    // place or size to take.
    const KFbxMesh* mesh = node->GetMesh();
    if (mesh == nullptr || mesh->GetPolygonCount() == 0) return "its mesh has no triangles";
    return {};
}

std::string refusalReason(KFbxNode* node, const NxActorDesc& description) {
    std::string fault = meshNodeFault(node);
    if (!fault.empty()) return fault;
    KFbxVector4 scaling;
    node->GetDefaultS(scaling);
    if (scaling[0] == 0.0 || scaling[1] == 0.0 || scaling[2] == 0.0)
        return "its scaling " + triple(scaling) + " is zero along " + zeroAxes(scaling);
    for (const NxShapeDesc* shape : description.shapes) {
        const auto* sphere = shape != nullptr && shape->getType() == NX_SHAPE_SPHERE
            ? static_cast<const NxSphereShapeDesc*>(shape) : nullptr;
        if (sphere != nullptr && sphere->radius == 0.0f) return "its mesh has no size: every corner lies at its origin";
    }
    const char* problem = description.validityProblem();
    return std::string("the physics refuses its actor: ") + (problem != nullptr ? problem : "no reason given");
}

void refuseNode(KFbxNode* node, const std::string& why) {
    std::printf("Invalid ActorDesc!\n");
    std::printf("\tNode %s: %s\n", node->GetName(), why.c_str());
    std::fflush(stdout);
    invalidActorDescExit(1);
}
