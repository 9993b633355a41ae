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
    if (nameLetter(name, 2) != 'R') return 0;
    switch (nameLetter(name, 3)) {
        case 'X': return 1;
        case 'Y': return 2;
        case 'Z': return 4;
        default: return 0;
    }
}

}  // namespace

void importSubMeshes(KFbxNode* node, GeActor* parent) {
    for (int i = 0; i < node->GetChildCount(); ++i) {
        KFbxNode* child = node->GetChild(i);
        if (child->GetMesh() == nullptr || nameLetter(child->GetName(), 0) != 'M') continue;
        std::printf("SubMesh found: %s\n", child->GetName());
        fbxGeometryConverter->TriangulateInPlace(child);
        KFbxMesh* mesh = child->GetMesh();

        KFbxXMatrix geometric;
        geometricTransform(child, geometric);
        const KFbxXMatrix transform = child->GetGlobalFromDefaultTake() * geometric;
        Texture* texture = nullptr;
        auto* data = new MeshData{};
        buildMeshData(transform, texture, data, mesh);

        auto* sub = new GeMesh(data);
        readMaterial(mesh, sub->material);
        if (texture != nullptr) sub->texture = texture;
        const int axis = spinAxis(child->GetName());
        if (axis != 0) sub->attachAnimator(axis);
        parent->subMeshes().push_back(sub);
    }
}
