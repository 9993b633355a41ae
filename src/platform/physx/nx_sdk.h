#pragma once
// The entry points: the physics SDK (scenes, meshes, parameters) and the
// cooking library (descriptions → cooked streams). Both are asked for with
// the version word NX_PHYSICS_SDK_VERSION; any other version gets null.
// There is no physics hardware: createScene refuses NX_SIMULATION_HW with
// null (and an NXE_DB_INFO message) so that callers fall back to software.

#include <memory>
#include <vector>

#include "platform/physx/nx_mesh.h"
#include "platform/physx/nx_scene.h"
#include "platform/physx/nx_stream.h"

// Custom allocators are accepted and not used: the layer allocates with new.
class NxUserAllocator;

class NxPhysicsSDK {
public:
    NxPhysicsSDK(const NxPhysicsSDK&) = delete;
    NxPhysicsSDK& operator=(const NxPhysicsSDK&) = delete;

    // False (with an error) for an unknown parameter or a value it cannot take.
    bool setParameter(NxParameter parameter, NxReal value);
    NxReal getParameter(NxParameter parameter) const;

    NxScene* createScene(const NxSceneDesc& desc);
    void releaseScene(NxScene& scene);
    NxU32 getNbScenes() const { return static_cast<NxU32>(scenes.size()); }
    NxScene* getScene(NxU32 i) const { return i < scenes.size() ? scenes[i].get() : nullptr; }

    // Null (with an error) when the stream holds no valid cooked mesh.
    NxConvexMesh* createConvexMesh(const NxStream& stream);
    void releaseConvexMesh(NxConvexMesh& mesh);
    NxTriangleMesh* createTriangleMesh(const NxStream& stream);
    void releaseTriangleMesh(NxTriangleMesh& mesh);
    // createTriangleMesh in two halves. Reading builds the mesh's collision
    // data (its bounding-volume tree, the slow part) and touches nothing but
    // its arguments, so it may run on any thread, several at once; null, after
    // a report to output (which may be null), for a stream without a valid
    // cooked triangle mesh. Adopting (on the SDK's thread) keeps the result;
    // null in, null out.
    static std::unique_ptr<NxTriangleMesh> readTriangleMesh(const NxStream& stream, NxUserOutputStream* output);
    NxTriangleMesh* adoptTriangleMesh(std::unique_ptr<NxTriangleMesh> mesh);
    NxU32 getNbConvexMeshes() const { return static_cast<NxU32>(convexMeshes.size()); }
    NxU32 getNbTriangleMeshes() const { return static_cast<NxU32>(triangleMeshes.size()); }

    // Releases the scenes (waiting for steps in flight), the meshes and the SDK.
    void release();

    NxUserOutputStream* getOutputStream() const { return output; }

    // Layer-internal: made by NxCreatePhysicsSDK.
    explicit NxPhysicsSDK(NxUserOutputStream* out);
    ~NxPhysicsSDK();

private:
    NxUserOutputStream* output;
    NxReal parameters[NX_PARAMS_NUM_VALUES];
    std::vector<std::unique_ptr<NxScene>> scenes;
    std::vector<std::unique_ptr<NxConvexMesh>> convexMeshes;
    std::vector<std::unique_ptr<NxTriangleMesh>> triangleMeshes;
};

NxPhysicsSDK* NxCreatePhysicsSDK(NxU32 sdkVersion, NxUserAllocator* allocator = nullptr,
                                 NxUserOutputStream* outputStream = nullptr,
                                 const NxPhysicsSDKDesc& desc = NxPhysicsSDKDesc(),
                                 NxSDKCreateError* errorCode = nullptr);

struct NxCookingParams {
    NxReal skinWidth = 0.025f;  // stored; the cooked format does not depend on it
};

// The cooking library: one per process, handed out by NxGetCookingLib.
class NxCookingInterface {
public:
    // Must be called before cooking; the output stream receives cooking errors.
    bool NxInitCooking(NxUserAllocator* allocator = nullptr, NxUserOutputStream* outputStream = nullptr);
    void NxCloseCooking();
    bool NxSetCookingParams(const NxCookingParams& params);
    const NxCookingParams& NxGetCookingParams() const { return params; }
    // Write the cooked format of nx_mesh.h into the stream; false (with an
    // error, nothing written) for an invalid description or a degenerate hull.
    bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream);
    bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream);
    // The same, reporting to `output` (which may be null) instead of the
    // library's stream. These read nothing of the library but whether it is
    // initialised, so several may run at once on any threads, each with its
    // own description, stream and output.
    bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream, NxUserOutputStream* output) const;
    bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream, NxUserOutputStream* output) const;

    bool isInitialised() const { return initialised; }

private:
    bool initialised = false;
    NxUserOutputStream* output = nullptr;
    NxCookingParams params;
};

NxCookingInterface* NxGetCookingLib(NxU32 sdkVersion);
