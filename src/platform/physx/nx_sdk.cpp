/*
 * Creates and owns the physics SDK's scenes and meshes, and provides the single cooking library.
 * The SDK holds its objects in vectors of unique_ptr, hands out raw pointers that stay valid until
 * the matching release, and reports refusals to its output stream through REPORT. Parameters live
 * in a table filled with defaults at construction and change only while no scene simulates.
 * Cooking must be initialised before any cook call succeeds.
 */
#include "platform/physx/nx_sdk.h"

#include <algorithm>
#include <cmath>

#include "platform/physx/nx_scene_impl.h"

// Expands to use whichever member named output is in scope, so it serves both classes.
#define REPORT(code, ...) nxReportError(output, code, __FILE__, __LINE__, __VA_ARGS__)

namespace {

// The parameters this layer honours; setParameter refuses any other and getParameter reads it as
// zero.
bool knownParameter(int p) {
    switch (p) {
    case NX_PENALTY_FORCE: case NX_SKIN_WIDTH: case NX_DEFAULT_SLEEP_LIN_VEL_SQUARED:
    case NX_DEFAULT_SLEEP_ANG_VEL_SQUARED: case NX_BOUNCE_THRESHOLD: case NX_DYN_FRICT_SCALING:
    case NX_STA_FRICT_SCALING: case NX_MAX_ANGULAR_VELOCITY: case NX_CONTINUOUS_CD:
    case NX_VISUALIZATION_SCALE: case NX_VISUALIZE_WORLD_AXES: case NX_VISUALIZE_BODY_AXES:
    case NX_VISUALIZE_CONTACT_POINT: case NX_VISUALIZE_CONTACT_NORMAL:
    case NX_VISUALIZE_ACTOR_AXES: case NX_VISUALIZE_COLLISION_AABBS:
    case NX_VISUALIZE_COLLISION_SHAPES:
        return true;
    default:
        return false;
    }
}

}  // namespace

NxPhysicsSDK::NxPhysicsSDK(NxUserOutputStream* out) : output(out) {
    // Known parameters without a default below start at zero.
    std::fill(std::begin(parameters), std::end(parameters), 0.0f);
    parameters[NX_PENALTY_FORCE] = 0.6f;
    parameters[NX_SKIN_WIDTH] = 0.025f;
    // Sleep thresholds are stored squared: 0.15 squared is 0.0225.
    parameters[NX_DEFAULT_SLEEP_LIN_VEL_SQUARED] = 0.15f * 0.15f;
    parameters[NX_DEFAULT_SLEEP_ANG_VEL_SQUARED] = 0.14f * 0.14f;
    parameters[NX_BOUNCE_THRESHOLD] = -2;
    parameters[NX_DYN_FRICT_SCALING] = 1;
    parameters[NX_STA_FRICT_SCALING] = 1;
    parameters[NX_MAX_ANGULAR_VELOCITY] = 7;
    nxInstallBulletHooks();
}

// Members are destroyed in reverse order of declaration, which would free the meshes before the
// scenes; clearing scenes here avoids that.
NxPhysicsSDK::~NxPhysicsSDK() {
    // Scenes first: their shapes refer to the meshes.
    scenes.clear();
}

bool NxPhysicsSDK::setParameter(NxParameter parameter, NxReal value) {
    if (!knownParameter(parameter)) {
        REPORT(NXE_INVALID_PARAMETER, "setParameter: unknown parameter %d", int(parameter));
        return false;
    }
    // Non-finite values are refused for every parameter, a negative value only for the skin width,
    // so a bounce threshold of -2 is accepted.
    if (!std::isfinite(value) || (parameter == NX_SKIN_WIDTH && value < 0)) {
        REPORT(NXE_INVALID_PARAMETER, "setParameter: value out of range for parameter %d", int(parameter));
        return false;
    }
    // Any one simulating scene blocks the change for all of them.
    for (auto& scene : scenes)
        if (scene->isSimulating()) {
            REPORT(NXE_INVALID_OPERATION, "setParameter: not allowed while a scene simulates");
            return false;
        }
    parameters[parameter] = value;
    return true;
}

NxReal NxPhysicsSDK::getParameter(NxParameter parameter) const {
    return knownParameter(parameter) ? parameters[parameter] : 0.0f;
}

NxScene* NxPhysicsSDK::createScene(const NxSceneDesc& desc) {
    // Checked before validity, so a hardware description gets the information message even if it
    // is also invalid.
    if (desc.simType == NX_SIMULATION_HW) {
        REPORT(NXE_DB_INFO, "createScene: no physics hardware; hardware scenes are not available");
        return nullptr;
    }
    if (!desc.isValid()) {
        REPORT(NXE_INVALID_PARAMETER, "createScene: invalid scene description");
        return nullptr;
    }
    // Each scene sits behind a unique_ptr, so its pointer survives the vector growing.
    scenes.push_back(std::unique_ptr<NxScene>(new NxScene(this, desc)));
    return scenes.back().get();
}

void NxPhysicsSDK::releaseScene(NxScene& scene) {
    auto it = std::find_if(scenes.begin(), scenes.end(), [&](auto& s) { return s.get() == &scene; });
    if (it == scenes.end()) {
        REPORT(NXE_INVALID_PARAMETER, "releaseScene: not a scene of this SDK");
        return;
    }
    if (scene.isDelivering()) {
        REPORT(NXE_INVALID_OPERATION, "releaseScene: not from inside a report");
        return;
    }
    // Erasing destroys the scene, and getScene indices above it shift down by one.
    scenes.erase(it);  // the destructor waits for a step in flight
}

NxConvexMesh* NxPhysicsSDK::createConvexMesh(const NxStream& stream) {
    auto mesh = std::make_unique<NxConvexMesh>();
    // On a failed read the new mesh is destroyed and nothing is added.
    if (!nxcooked::readConvex(stream, *mesh, output)) return nullptr;
    convexMeshes.push_back(std::move(mesh));
    return convexMeshes.back().get();
}

void NxPhysicsSDK::releaseConvexMesh(NxConvexMesh& mesh) {
    // Shapes count themselves on the mesh as they are made and destroyed, so this refuses a mesh
    // that any shape still uses.
    if (mesh.getReferenceCount() > 0) {
        REPORT(NXE_INVALID_OPERATION, "releaseConvexMesh: the mesh is still used by %u shapes",
               mesh.getReferenceCount());
        return;
    }
    auto it = std::find_if(convexMeshes.begin(), convexMeshes.end(), [&](auto& m) { return m.get() == &mesh; });
    // A mesh not in this SDK's list is ignored without a message.
    if (it != convexMeshes.end()) convexMeshes.erase(it);
}

NxTriangleMesh* NxPhysicsSDK::createTriangleMesh(const NxStream& stream) {
    // The two halves run back to back on the calling thread.
    return adoptTriangleMesh(readTriangleMesh(stream, output));
}

std::unique_ptr<NxTriangleMesh> NxPhysicsSDK::readTriangleMesh(const NxStream& stream, NxUserOutputStream* out) {
    auto mesh = std::make_unique<NxTriangleMesh>();
    if (!nxcooked::readTriangleMesh(stream, *mesh, out)) return nullptr;
    return mesh;
}

NxTriangleMesh* NxPhysicsSDK::adoptTriangleMesh(std::unique_ptr<NxTriangleMesh> mesh) {
    if (mesh == nullptr) return nullptr;
    triangleMeshes.push_back(std::move(mesh));
    return triangleMeshes.back().get();
}

void NxPhysicsSDK::releaseTriangleMesh(NxTriangleMesh& mesh) {
    if (mesh.getReferenceCount() > 0) {
        REPORT(NXE_INVALID_OPERATION, "releaseTriangleMesh: the mesh is still used by %u shapes",
               mesh.getReferenceCount());
        return;
    }
    auto it = std::find_if(triangleMeshes.begin(), triangleMeshes.end(),
                           [&](auto& m) { return m.get() == &mesh; });
    if (it != triangleMeshes.end()) triangleMeshes.erase(it);
}

// Runs the destructor, which releases scenes before meshes.
void NxPhysicsSDK::release() { delete this; }

NxPhysicsSDK* NxCreatePhysicsSDK(NxU32 sdkVersion, NxUserAllocator* /*allocator*/,
                                 NxUserOutputStream* outputStream, const NxPhysicsSDKDesc& desc,
                                 NxSDKCreateError* errorCode) {
    // The version is checked before the descriptor; errorCode may be null, and then no code is
    // written.
    if (sdkVersion != NX_PHYSICS_SDK_VERSION) {
        if (errorCode) *errorCode = NXCE_WRONG_VERSION;
        return nullptr;
    }
    if (!desc.isValid()) {
        if (errorCode) *errorCode = NXCE_DESCRIPTOR_INVALID;
        return nullptr;
    }
    if (errorCode) *errorCode = NXCE_NO_ERROR;
    return new NxPhysicsSDK(outputStream);
}

// Cooking.

namespace {
// One library for the process, shared by every caller of NxGetCookingLib.
NxCookingInterface cookingLibrary;
}

NxCookingInterface* NxGetCookingLib(NxU32 sdkVersion) {
    return sdkVersion == NX_PHYSICS_SDK_VERSION ? &cookingLibrary : nullptr;
}

// Never fails; calling it again replaces the output stream.
bool NxCookingInterface::NxInitCooking(NxUserAllocator* /*allocator*/, NxUserOutputStream* outputStream) {
    output = outputStream;
    initialised = true;
    return true;
}

void NxCookingInterface::NxCloseCooking() {
    initialised = false;
    // After closing, cook calls return false without reporting anything.
    output = nullptr;
}

// Works whether or not the library is initialised; REPORT goes to the library's output, which is
// null until NxInitCooking sets it.
bool NxCookingInterface::NxSetCookingParams(const NxCookingParams& p) {
    if (!std::isfinite(p.skinWidth) || p.skinWidth < 0) {
        REPORT(NXE_INVALID_PARAMETER, "cooking: invalid skin width");
        return false;
    }
    params = p;
    return true;
}

// Cooks with the library's own output stream.
bool NxCookingInterface::NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream) {
    return NxCookConvexMesh(desc, stream, output);
}

bool NxCookingInterface::NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream) {
    return NxCookTriangleMesh(desc, stream, output);
}

bool NxCookingInterface::NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream,
                                          NxUserOutputStream* out) const {
    if (!initialised) return false;  // no output stream to tell
    return nxcooked::cookConvex(desc, stream, out);
}

bool NxCookingInterface::NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream,
                                            NxUserOutputStream* out) const {
    if (!initialised) return false;
    return nxcooked::cookTriangleMesh(desc, stream, out);
}
