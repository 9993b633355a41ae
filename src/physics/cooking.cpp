// PhysXWrapper's cooking: a mesh description through the cooking library into
// memory, and from there into an SDK mesh and a ready shape description.

#include "physics/memory_buffers.h"
#include "physics/physx_wrapper.h"

NxConvexShapeDesc* PhysXWrapper::cookConvexShape(NxConvexMeshDesc& desc) {
    MemoryWriteBuffer written;
    if (!cooking->NxCookConvexMesh(desc, written)) return nullptr;
    auto* shape = new NxConvexShapeDesc();
    MemoryReadBuffer read(written.bytes, written.size);
    shape->meshData = sdk->createConvexMesh(read);
    return shape;  // the SDK keeps its own copy; the written bytes go with the buffer
}

NxTriangleMeshShapeDesc* PhysXWrapper::cookTriangleMeshShape(NxTriangleMeshDesc& desc) {
    MemoryWriteBuffer written;
    if (!cooking->NxCookTriangleMesh(desc, written)) return nullptr;
    auto* shape = new NxTriangleMeshShapeDesc();
    MemoryReadBuffer read(written.bytes, written.size);
    shape->meshData = sdk->createTriangleMesh(read);
    return shape;
}
