#pragma once
// Convex and triangle meshes as the SDK holds them after reading cooked data.
// Owned by the NxPhysicsSDK that made them; shapes refer to them and keep a
// reference count, so a mesh in use cannot be released.
//
// The cooked format (ours; written by NxCookingInterface, read by
// NxPhysicsSDK::createConvexMesh/createTriangleMesh), every value as the
// NxStream stores it, in the machine's byte order:
//   magic      u32  'KXCV' (0x5643584B) for a convex hull, 'KXTM' (0x4D54584B) for a triangle mesh
//   version    u32  1
//   payload    u32  the byte length of what follows up to the checksum
//   vertices   u32  count V
//   triangles  u32  count T
//   points     V × 3 f32
//   indices    T × 3 u32, counter-clockwise seen from outside (a convex hull)
//   checksum   u32  FNV-1a over the payload bytes
//   end        u32  'KEND' (0x444E454B)
// A reader checks the magic, version, payload length against the counts, every
// index against V, every point for finiteness, the checksum and the end mark;
// any failure makes no mesh.

#include <memory>
#include <vector>

#include "platform/physx/nx_math.h"

class btBvhTriangleMeshShape;
class btTriangleIndexVertexArray;

namespace nxcooked {
constexpr NxU32 kConvexMagic = 0x5643584Bu;
constexpr NxU32 kTriangleMeshMagic = 0x4D54584Bu;
constexpr NxU32 kVersion = 1;
constexpr NxU32 kEndMark = 0x444E454Bu;
// Refuses payloads beyond this before allocating anything.
constexpr NxU32 kMaxPayloadBytes = 256u << 20;
}  // namespace nxcooked

// Vertices and triangles shared by both mesh kinds.
struct NxMeshGeometry {
    std::vector<NxVec3> points;
    std::vector<NxU32> indices;  // three per triangle
    NxU32 triangleCount() const { return static_cast<NxU32>(indices.size() / 3); }
};

class NxConvexMesh {
public:
    NxU32 getReferenceCount() const { return referenceCount; }
    const NxMeshGeometry& geometry() const { return hull; }
    // Of the closed hull: volume and centre of mass (of uniform density).
    NxReal volume() const { return hullVolume; }
    const NxVec3& centre() const { return hullCentre; }

    // Layer-internal.
    NxMeshGeometry hull;
    NxReal hullVolume = 0;
    NxVec3 hullCentre;
    NxU32 referenceCount = 0;
};

class NxTriangleMesh {
public:
    NxTriangleMesh();
    ~NxTriangleMesh();
    NxTriangleMesh(const NxTriangleMesh&) = delete;
    NxTriangleMesh& operator=(const NxTriangleMesh&) = delete;

    NxU32 getReferenceCount() const { return referenceCount; }
    const NxMeshGeometry& geometry() const { return mesh; }

    // Layer-internal: builds the Bullet index array over mesh and the
    // bounding-volume tree (called once, after mesh is filled; mesh stays as
    // it is from then on, since Bullet reads its arrays). Shapes share the
    // tree. Meshes of more than kPlainTreeMaxTriangles get a quantized tree.
    void buildCollisionData();
    static constexpr NxU32 kPlainTreeMaxTriangles = 65536;
    btBvhTriangleMeshShape* prototype() const { return bvhShape.get(); }
    btTriangleIndexVertexArray* meshInterface() const { return indexArray.get(); }

    NxMeshGeometry mesh;
    NxU32 referenceCount = 0;

private:
    std::unique_ptr<btTriangleIndexVertexArray> indexArray;
    std::unique_ptr<btBvhTriangleMeshShape> bvhShape;
};

class NxStream;
class NxUserOutputStream;
class NxConvexMeshDesc;
class NxTriangleMeshDesc;

// The cooked format's writer and readers. Each returns false after reporting
// the reason to out (which may be null).
namespace nxcooked {
bool cookConvex(const NxConvexMeshDesc& desc, NxStream& stream, NxUserOutputStream* out);
bool cookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream,
                      NxUserOutputStream* out);
bool readConvex(const NxStream& stream, NxConvexMesh& mesh, NxUserOutputStream* out);
bool readTriangleMesh(const NxStream& stream, NxTriangleMesh& mesh, NxUserOutputStream* out);
}  // namespace nxcooked
