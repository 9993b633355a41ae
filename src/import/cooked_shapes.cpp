/*
 * Turns an FBX mesh's control points into cooked convex or triangle-mesh collision shapes.
 * transformedPoints carries each point through the transform into a packed float buffer; the cook
 * functions build a physics mesh description over that buffer and have physXWrapper cook it into a
 * CookedMesh record. The create functions first take a record cooked ahead for the same mesh,
 * transform and shape letter, and cook on the spot only when there is none.
 */
#include "import/cooked_shapes.h"

#include <vector>

#include "import/prepared_meshes.h"
#include "physics/cooked_mesh.h"
#include "physics/physx_wrapper.h"

namespace {

std::vector<float> transformedPoints(const KFbxXMatrix& transform, const KFbxMesh* mesh) {
    const int count = mesh->GetControlPointsCount();
    const KFbxVector4* points = mesh->GetControlPoints();
    // Three floats per point, packed, so a stride of 3 * sizeof(float) walks the buffer point by
    // point.
    std::vector<float> out(3 * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // w is 1 so that the transform's translation is applied as well as its rotation and
        // scaling.
        const KFbxVector4 p = transform.MultT(KFbxVector4(points[i][0], points[i][1], points[i][2], 1.0));
        for (int axis = 0; axis < 3; ++axis) out[3 * i + axis] = static_cast<float>(p[axis]);
    }
    return out;
}

}  // namespace

void cookConvexMesh(const KFbxXMatrix& transform, const KFbxMesh* mesh, CookedMesh& cooked) {
    // The description only points into this buffer, so it must stay alive until the cooking call
    // returns.
    const std::vector<float> points = transformedPoints(transform, mesh);
    NxConvexMeshDesc desc;
    desc.numVertices = static_cast<NxU32>(mesh->GetControlPointsCount());
    desc.pointStrideBytes = 3 * sizeof(float);
    desc.points = points.data();
    // The cooker builds the hull itself from the loose points; they need not already form one.
    desc.flags = NX_CF_COMPUTE_CONVEX;
    physXWrapper.cookConvexMesh(desc, cooked);
}

void cookTriangleMesh(const KFbxMesh* mesh, const KFbxXMatrix& transform, CookedMesh& cooked) {
    const std::vector<float> points = transformedPoints(transform, mesh);
    NxTriangleMeshDesc desc;
    desc.numVertices = static_cast<NxU32>(mesh->GetControlPointsCount());
    desc.numTriangles = static_cast<NxU32>(mesh->GetPolygonCount());
    desc.pointStrideBytes = 3 * sizeof(float);
    desc.points = points.data();
    desc.triangleStrideBytes = 3 * sizeof(int);
    // Indices are read straight from the mesh, three per polygon, which holds only because the
    // mesh is triangulated.
    desc.triangles = mesh->GetPolygonVertices();
    physXWrapper.cookTriangleMesh(desc, cooked);
}

NxConvexShapeDesc* createConvexShapeDesc(KFbxXMatrix transform, KFbxMesh* mesh) {
    // The record is freed when this scope ends, after the shape has been built from it.
    if (const std::unique_ptr<CookedMesh> ahead = takeCookedShape(mesh, transform, 'C'))
        return physXWrapper.convexShapeFromCooked(*ahead);
    CookedMesh cooked;
    cookConvexMesh(transform, mesh, cooked);
    return physXWrapper.convexShapeFromCooked(cooked);
}

NxTriangleMeshShapeDesc* createTriangleMeshShapeDesc(KFbxMesh* mesh, KFbxXMatrix transform) {
    if (const std::unique_ptr<CookedMesh> ahead = takeCookedShape(mesh, transform, 'M'))
        return physXWrapper.triangleMeshShapeFromCooked(*ahead);
    CookedMesh cooked;
    cookTriangleMesh(mesh, transform, cooked);
    return physXWrapper.triangleMeshShapeFromCooked(cooked);
}
