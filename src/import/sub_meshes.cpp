/*
 * Turns an actor node's direct child meshes whose names begin with 'M' into GeMesh sub-meshes
 * appended to the parent actor. importSubMeshes uses isSubMesh to pick the children. Each chosen
 * mesh is triangulated, converted through its global and geometric transform and then into the
 * parent's frame, and given its material, any texture found, and a spin animator chosen by its
 * name letters.
 */
#include "import/sub_meshes.h"

#include <cstdio>

#include "engine/ge_actor.h"
#include "import/fbx_sdk_objects.h"
#include "import/material_conversion.h"
#include "import/mesh_conversion.h"
#include "import/name_letters.h"
#include "import/transforms.h"

namespace {

// Animator axis flags: X 1, Y 2, Z 4; 0 for a sub-mesh that does not spin.
int spinAxis(const char* name) {
    // A third letter 'R' with a fourth 'Y' gives 2; any other fourth letter gives 0, and no
    // animator is attached.
    if (nameLetter(name, 2) != 'R') return 0;
    switch (nameLetter(name, 3)) {
        case 'X': return 1;
        case 'Y': return 2;
        case 'Z': return 4;
        default: return 0;
    }
}

bool isIdentity(const KFbxXMatrix& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.Get(r, c) != (r == c ? 1.0 : 0.0)) return false;
    return true;
}

}  // namespace

bool isSubMesh(KFbxNode* child) {
    return child->GetMesh() != nullptr && nameLetter(child->GetName(), 0) == 'M';
}

void importSubMeshes(KFbxNode* node, GeActor* parent, const KFbxXMatrix& parentFrame) {
    // A parent posed in the file's own frame (a model) leaves the positions
    // as they are, to the last bit.
    const bool inFileFrame = isIdentity(parentFrame);
    // With row vectors, appending the inverse after the global transform carries scene positions
    // into the parent's frame; an identity frame skips it, so nothing is rounded.
    const KFbxXMatrix intoParent = inFileFrame ? KFbxXMatrix() : parentFrame.Inverse();
    for (int i = 0; i < node->GetChildCount(); ++i) {
        KFbxNode* child = node->GetChild(i);
        if (!isSubMesh(child)) continue;
        std::printf("SubMesh found: %s\n", child->GetName());
        fbxGeometryConverter->TriangulateInPlace(child);
        KFbxMesh* mesh = child->GetMesh();

        KFbxXMatrix geometric;
        geometricTransform(child, geometric);
        KFbxXMatrix transform = child->GetGlobalFromDefaultTake() * geometric;
        if (!inFileFrame) transform = transform * intoParent;
        Texture* texture = nullptr;
        auto* data = new MeshData{};
        buildMeshData(transform, texture, data, mesh);

        auto* sub = new GeMesh(data);
        readMaterial(mesh, sub->material);
        // The GeMesh keeps its own texture unless the conversion found one.
        if (texture != nullptr) sub->texture = texture;
        const int axis = spinAxis(child->GetName());
        if (axis != 0) sub->attachAnimator(axis);
        parent->subMeshes().push_back(sub);
    }
}
