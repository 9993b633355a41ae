#pragma once
// The game's one physics object: it starts the physics SDK, the cooking
// library and the scene, fills the group tables, and turns the SDK's
// callbacks into the game's events (view-frustum culling, lights in view,
// contact handling, trigger zones, console lines). Everything runs on the
// main thread; the reports arrive inside NxScene::fetchResults.
//
// The actor and shape groups, and what each actor's userData points at,
// are in physics/physics_groups.h.

#include "platform/physx/nx_physics.h"

// How init reaches the SDK. The game keeps the real entry points; a test puts
// a failing one here to walk each start-up failure.
struct PhysicsEntryPoints {
    NxPhysicsSDK* (*createSdk)(NxUserOutputStream* output);
    NxCookingInterface* (*cookingLibrary)();
    NxScene* (*createScene)(NxPhysicsSDK& sdk, const NxSceneDesc& desc);
};
extern const PhysicsEntryPoints realPhysicsEntryPoints;

class CookedMesh;

class PhysXWrapper : public NxUserTriggerReport, public NxUserContactReport, public NxUserOutputStream {
public:
    // Starts SDK, cooking library and scene and configures them; false after
    // printing why. Releases nothing on failure: the shutdown does.
    bool init();
    // The shutdown's release of what init made: closes the cooking library and
    // releases the scene (waiting for a step still in flight) and the SDK, each
    // only when it exists, and clears the pointers, so init may run again.
    void release();
    // Stores the unit direction and gives the scene gravity 20 times it.
    void setGravity(NxVec3 direction);

    // Cook a mesh description and build the shape description from it; null
    // when cooking fails (the cooking library has said why). The caller owns
    // the result; its meshData is null when the SDK could not read the mesh.
    NxConvexShapeDesc* cookConvexShape(NxConvexMeshDesc& desc);
    NxTriangleMeshShapeDesc* cookTriangleMeshShape(NxTriangleMeshDesc& desc);
    // The same in two halves, so that the cooking can run ahead on other
    // threads. The first half cooks into `cooked` (any thread, several at
    // once; needs init), a triangle mesh also read back with its collision
    // data built; the second, on the main thread, passes the reports of both
    // on and gives the SDK the mesh, in a shape description, null when
    // cooking failed.
    void cookConvexMesh(const NxConvexMeshDesc& desc, CookedMesh& cooked) const;
    void cookTriangleMesh(const NxTriangleMeshDesc& desc, CookedMesh& cooked) const;
    NxConvexShapeDesc* convexShapeFromCooked(const CookedMesh& cooked);
    NxTriangleMeshShapeDesc* triangleMeshShapeFromCooked(CookedMesh& cooked);

    void onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) override;
    void onContactNotify(NxContactPair& pair, NxU32 events) override;
    void reportError(NxErrorCode code, const char* message, const char* file, int line) override;
    NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) override;
    void print(const char* message) override;

    NxCookingInterface* cooking = nullptr;  // not owned: closed by the shutdown
    NxPhysicsSDK* sdk = nullptr;            // released by the shutdown
    NxScene* scene = nullptr;               // released by the shutdown
    NxVec3 gravityDirection;                // (0, 0, -1) after init
    PhysicsEntryPoints entryPoints = realPhysicsEntryPoints;
};

extern PhysXWrapper physXWrapper;
