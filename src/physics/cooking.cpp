// PhysXWrapper's cooking: a mesh description through the cooking library into
// memory, and from there into an SDK mesh and a ready shape description.

#include "physics/cooked_mesh.h"
#include "physics/physx_wrapper.h"

void PhysXWrapper::cookConvexMesh(const NxConvexMeshDesc& desc, CookedMesh& cooked) const {
    cooked.ok = cooking->NxCookConvexMesh(desc, cooked.bytes, &cooked);
}

void PhysXWrapper::cookTriangleMesh(const NxTriangleMeshDesc& desc, CookedMesh& cooked) const {
    cooked.ok = cooking->NxCookTriangleMesh(desc, cooked.bytes, &cooked);
    if (!cooked.ok) return;
    MemoryReadBuffer read(cooked.bytes.bytes, cooked.bytes.size);
    cooked.triangleMesh = NxPhysicsSDK::readTriangleMesh(read, &cooked);
}

namespace {

// What the cooking library would have told the wrapper, told now.
void passOn(PhysXWrapper& wrapper, const CookedMesh& cooked) {
    for (const CookedMesh::Report& r : cooked.reports) {
        if (r.isError)
            wrapper.reportError(r.code, r.message.c_str(), r.file.c_str(), r.line);
        else
            wrapper.print(r.message.c_str());
    }
}

}  // namespace

NxConvexShapeDesc* PhysXWrapper::convexShapeFromCooked(const CookedMesh& cooked) {
    passOn(*this, cooked);
    if (!cooked.ok) return nullptr;
    auto* shape = new NxConvexShapeDesc();
    MemoryReadBuffer read(cooked.bytes.bytes, cooked.bytes.size);
    shape->meshData = sdk->createConvexMesh(read);
    return shape;  // the SDK keeps its own copy; the cooked bytes go with the record
}

NxTriangleMeshShapeDesc* PhysXWrapper::triangleMeshShapeFromCooked(CookedMesh& cooked) {
    passOn(*this, cooked);
    if (!cooked.ok) return nullptr;
    auto* shape = new NxTriangleMeshShapeDesc();
    shape->meshData = sdk->adoptTriangleMesh(std::move(cooked.triangleMesh));
    return shape;
}

NxConvexShapeDesc* PhysXWrapper::cookConvexShape(NxConvexMeshDesc& desc) {
    CookedMesh cooked;
    cookConvexMesh(desc, cooked);
    return convexShapeFromCooked(cooked);
}

NxTriangleMeshShapeDesc* PhysXWrapper::cookTriangleMeshShape(NxTriangleMeshDesc& desc) {
    CookedMesh cooked;
    cookTriangleMesh(desc, cooked);
    return triangleMeshShapeFromCooked(cooked);
}
