#include "import/compound_shapes.h"

#include <cmath>

#include "import/cooked_shapes.h"
#include "import/fbx_sdk_objects.h"
#include "import/name_letters.h"
#include "import/transforms.h"
#include "physics/physics_groups.h"

namespace {

// The child's shape placement in the actor's frame: the child's global
// transform, then its geometric offset, then out of the frame the actor is
// posed in; split into a rotation and translation for the local pose and the
// scaling that the shape's points or size carry.
struct ChildFrame {
    NxMat33 rotation;        // of the quaternion, rounded to single precision
    KFbxVector4 translation;
    KFbxVector4 scaling;     // signed scaling factors
    KFbxXMatrix scaledOnly;  // the scaling alone
};

ChildFrame childFrame(KFbxNode* child, const KFbxXMatrix* intoActor) {
    KFbxXMatrix geometric;
    geometricTransform(child, geometric);
    KFbxXMatrix l = child->GetGlobalFromDefaultTake() * geometric;
    if (intoActor != nullptr) l = l * *intoActor;
    ChildFrame f;
    const KFbxQuaternion q = l.GetQ();
    f.rotation.fromQuat(NxQuat(static_cast<float>(q[0]), static_cast<float>(q[1]),
                               static_cast<float>(q[2]), static_cast<float>(q[3])));
    f.translation = l.GetT();
    f.scaling = l.GetS();
    f.scaledOnly.SetS(f.scaling);
    return f;
}

bool isIdentity(const KFbxXMatrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.Get(r, c) != (r == c ? 1.0 : 0.0)) return false;
    return true;
}

// Every shape stands where the child's mesh is drawn: cooked shapes carry the
// scaling in their points, boxes in their size, and each is posed at the
// child's rotation and translation, a box or sphere about the scaled centre
// of the points turned with the child. (Spheres keep the points' unscaled
// radius.)
NxShapeDesc* childShape(char letter, KFbxMesh* mesh, const ChildFrame& f) {
    const NxVec3 translation(static_cast<float>(f.translation[0]), static_cast<float>(f.translation[1]),
                             static_cast<float>(f.translation[2]));
    if (letter == 'M' || letter == 'C') {
        NxShapeDesc* shape = letter == 'M'
            ? static_cast<NxShapeDesc*>(createTriangleMeshShapeDesc(mesh, f.scaledOnly))
            : static_cast<NxShapeDesc*>(createConvexShapeDesc(f.scaledOnly, mesh));
        if (shape != nullptr) shape->localPose = NxMat34(f.rotation, translation);
        return shape;
    }
    const int count = mesh->GetControlPointsCount();
    const KFbxVector4* points = mesh->GetControlPoints();
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0}, radiusSquared = 0;
    for (int i = 0; i < count; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            if (i == 0 || points[i][axis] < lo[axis]) lo[axis] = points[i][axis];
            if (i == 0 || points[i][axis] > hi[axis]) hi[axis] = points[i][axis];
        }
        radiusSquared = std::fmax(radiusSquared, points[i][0] * points[i][0] + points[i][1] * points[i][1] +
                                                     points[i][2] * points[i][2]);
    }
    const double centre[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    const double u[3] = {centre[0] * f.scaling[0], centre[1] * f.scaling[1], centre[2] * f.scaling[2]};
    const NxVec3 position =
        translation + f.rotation * NxVec3(static_cast<float>(u[0]), static_cast<float>(u[1]), static_cast<float>(u[2]));
    if (letter == 'S') {
        auto* sphere = new NxSphereShapeDesc();
        sphere->radius = static_cast<float>(std::sqrt(radiusSquared));
        sphere->localPose = NxMat34(f.rotation, position);
        return sphere;
    }
    auto* box = new NxBoxShapeDesc();
    const double scaledMax[3] = {hi[0] * f.scaling[0], hi[1] * f.scaling[1], hi[2] * f.scaling[2]};
    box->dimensions = NxVec3(static_cast<float>(scaledMax[0] - u[0]), static_cast<float>(scaledMax[1] - u[1]),
                             static_cast<float>(scaledMax[2] - u[2]));
    box->localPose = NxMat34(f.rotation, position);
    return box;
}

}  // namespace

bool isCompoundPart(KFbxNode* child) {
    return child->GetMesh() != nullptr && nameLetter(child->GetName(), 1) != 'N';
}

void createCompoundShapes(KFbxNode* node, NxActorDesc* description, const KFbxXMatrix& actorFrame) {
    // An actor posed in the file's own frame (a model) takes the children's
    // transforms as they are, to the last bit.
    const KFbxXMatrix intoActor = actorFrame.Inverse();
    const KFbxXMatrix* into = isIdentity(actorFrame) ? nullptr : &intoActor;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        KFbxNode* child = node->GetChild(i);
        if (!isCompoundPart(child)) continue;
        fbxGeometryConverter->TriangulateInPlace(child);
        NxShapeDesc* shape = childShape(nameLetter(child->GetName(), 1), child->GetMesh(), childFrame(child, into));
        if (shape == nullptr) continue;
        shape->group = kCollisionShapeGroup;
        description->shapes.push_back(shape);
    }
}
