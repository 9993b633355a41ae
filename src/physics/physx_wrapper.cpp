/*
 * Holds the single physics wrapper and its start-up tables. init reaches the SDK, the cooking
 * library and the scene only through entryPoints. It sets the skin width, visualisation, default
 * material, timing and gravity, then applies the pair-notification and collision tables. During a
 * step, the contact and trigger callbacks route each report by actor group: to lights, to culled
 * actors, to the contact handlers of two game objects, or to a trigger record's callback. The
 * SDK's console output goes through reportError and print.
 */
#include "physics/physx_wrapper.h"

#include <cstdio>

#include "engine/ge_actor.h"
#include "engine/light.h"
#include "physics/physics_groups.h"
#include "physics/trigger_record.h"

PhysXWrapper physXWrapper;

namespace {

// One row for setActorGroupPairFlags: which notifications the scene sends for contacts between
// actors of groups a and b.
struct PairFlags {
    NxActorGroup a, b;
    NxU32 flags;
};

// Which actor pairs are reported, and how.
constexpr PairFlags kPairFlags[] = {
    {kVehicleActorGroup, kGravitySurfaceActorGroup, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH},
    {kVehicleActorGroup, kItemActorGroup, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH},
    // Culling of items and gravity surfaces, and the lights in view.
    {kFrustumActorGroup, kItemActorGroup, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH},
    {kFrustumActorGroup, kGravitySurfaceActorGroup, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH},
    {kFrustumActorGroup, kLightActorGroup, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH},
};

// One row for setGroupCollisionFlag; false keeps shapes of the two groups from interacting at all.
struct CollisionFlag {
    NxCollisionGroup a, b;
    bool collide;
};

// Shape group 3 holds no shape, but its row is set like the others.
constexpr NxCollisionGroup kUnusedShapeGroup = 3;

// Every pair of shape groups 0 to 5, set in this order.
constexpr CollisionFlag kCollisionFlags[] = {
    {kFrustumShapeGroup, kFrustumShapeGroup, false},
    {kBoundingShapeGroup, kBoundingShapeGroup, false},
    {kBoundingShapeGroup, kFrustumShapeGroup, true},
    {kCollisionShapeGroup, kBoundingShapeGroup, false},
    {kCollisionShapeGroup, kFrustumShapeGroup, false},
    {kCollisionShapeGroup, kCollisionShapeGroup, true},
    {kUnusedShapeGroup, kUnusedShapeGroup, false},
    {kUnusedShapeGroup, kBoundingShapeGroup, false},
    {kUnusedShapeGroup, kCollisionShapeGroup, false},
    {kUnusedShapeGroup, kFrustumShapeGroup, false},
    {kLightShapeGroup, kLightShapeGroup, false},
    {kLightShapeGroup, kCollisionShapeGroup, false},
    {kLightShapeGroup, kBoundingShapeGroup, true},
    {kLightShapeGroup, kFrustumShapeGroup, true},
    {kLightShapeGroup, kUnusedShapeGroup, false},
    {kTriggerShapeGroup, kLightShapeGroup, false},
    {kTriggerShapeGroup, kCollisionShapeGroup, true},
    {kTriggerShapeGroup, kBoundingShapeGroup, false},
    {kTriggerShapeGroup, kFrustumShapeGroup, false},
    {kTriggerShapeGroup, kUnusedShapeGroup, false},
    {kTriggerShapeGroup, kTriggerShapeGroup, false},
};

// The given output stream, the wrapper in init, receives the SDK's errors and prints.
NxPhysicsSDK* createSdk(NxUserOutputStream* output) {
    return NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, output, NxPhysicsSDKDesc());
}

NxCookingInterface* cookingLibrary() { return NxGetCookingLib(NX_PHYSICS_SDK_VERSION); }

NxScene* createScene(NxPhysicsSDK& sdk, const NxSceneDesc& desc) { return sdk.createScene(desc); }

}  // namespace

// The default value of every PhysXWrapper's entryPoints.
const PhysicsEntryPoints realPhysicsEntryPoints = {createSdk, cookingLibrary, createScene};

// The scene is released through the SDK before the SDK itself. Without an SDK, the pointers are
// only cleared.
void PhysXWrapper::release() {
    if (sdk != nullptr) {
        if (cooking != nullptr) cooking->NxCloseCooking();
        if (scene != nullptr) sdk->releaseScene(*scene);
        sdk->release();
    }
    cooking = nullptr;
    scene = nullptr;
    sdk = nullptr;
}

bool PhysXWrapper::init() {
    sdk = entryPoints.createSdk(this);
    if (sdk == nullptr) {
        printf("Error: Unable to init PhysX SDK\n");
        return false;
    }
    cooking = entryPoints.cookingLibrary();
    // When the cooking library is missing or fails to start, the SDK stays created; release frees
    // it later.
    if (cooking == nullptr || !cooking->NxInitCooking(nullptr, this)) {
        printf("Error: Unable to init the Cooking Interface\n");
        return false;
    }

    // The visualisation parameters decide what the scene's debug renderable holds for the debug
    // view.
    sdk->setParameter(NX_SKIN_WIDTH, 0.002f);
    sdk->setParameter(NX_VISUALIZATION_SCALE, 1.0f);
    sdk->setParameter(NX_VISUALIZE_COLLISION_SHAPES, 1.0f);
    sdk->setParameter(NX_VISUALIZE_ACTOR_AXES, 1.0f);
    sdk->setParameter(NX_VISUALIZE_CONTACT_POINT, 1.0f);
    sdk->setParameter(NX_VISUALIZE_CONTACT_NORMAL, 1.0f);

    NxSceneDesc sceneDesc;
    // Hardware simulation is tried first and software is the fallback. The software message is
    // printed even when that second attempt also fails.
    sceneDesc.simType = NX_SIMULATION_HW;
    scene = entryPoints.createScene(*sdk, sceneDesc);
    if (scene == nullptr) {
        sceneDesc.simType = NX_SIMULATION_SW;
        scene = entryPoints.createScene(*sdk, sceneDesc);
        printf("Running PhysX in Software Mode\n");
    } else {
        printf("Running PhysX in Hardware Mode\n");
    }
    if (scene == nullptr) {
        printf("Error: Unable to create a PhysX scene\n");
        return false;
    }

    // Material 0 is the scene's default, so these values apply to every shape given no material of
    // its own.
    NxMaterial* defaultMaterial = scene->getMaterialFromIndex(0);
    defaultMaterial->setRestitution(0.5f);
    defaultMaterial->setStaticFriction(0.5f);
    defaultMaterial->setDynamicFriction(0.5f);

    scene->setUserContactReport(this);
    scene->setUserTriggerReport(this);
    // Fixed steps of 0.02 s, with at most 8 substeps for each simulate call.
    scene->setTiming(0.02f, 8, NX_TIMESTEP_FIXED);
    // This must follow scene creation because setGravity writes to the scene. It gives gravity (0,
    // 0, -20).
    setGravity(NxVec3(0, 0, -1));

    for (const PairFlags& p : kPairFlags) scene->setActorGroupPairFlags(p.a, p.b, p.flags);
    for (const CollisionFlag& c : kCollisionFlags) scene->setGroupCollisionFlag(c.a, c.b, c.collide);
    return true;
}

// The scale is applied to whatever vector is passed; this code does not normalise it. For example,
// (0, 0, -1) becomes (0, 0, -20).
void PhysXWrapper::setGravity(NxVec3 direction) {
    gravityDirection = direction;
    scene->setGravity(NxVec3(direction.x * 20, direction.y * 20, direction.z * 20));
}

// When either actor is the frustum, the other actor is the one culled or lit.
void PhysXWrapper::onContactNotify(NxContactPair& pair, NxU32 events) {
    NxActor* frustumOther = nullptr;
    if (pair.actors[0]->getGroup() == kFrustumActorGroup)
        frustumOther = pair.actors[1];
    else if (pair.actors[1]->getGroup() == kFrustumActorGroup)
        frustumOther = pair.actors[0];

    if (frustumOther != nullptr) {
        // An actor that carries no game object has nothing to cull or light.
        if (frustumOther->userData == nullptr) return;
        const bool start = (events & NX_NOTIFY_ON_START_TOUCH) != 0;
        const bool end = (events & NX_NOTIFY_ON_END_TOUCH) != 0;
        // A report carrying only touch bits, with neither start nor end set, changes nothing for
        // frustum pairs.
        if (!start && !end) return;
        if (frustumOther->getGroup() == kLightActorGroup) {
            // When start and end arrive together, start wins and the light counts as in view.
            static_cast<Light*>(frustumOther->userData)->inView = start ? 1 : 0;
        } else {
            // Entering the frustum unculls the actor; leaving it culls the actor.
            static_cast<GeActor*>(frustumOther->userData)->setCulled(!start);
        }
        return;
    }

    // Every other reported pair is treated as two GeActors, such as the vehicle with a gravity
    // surface or an item. Each one is told about the other, in this order.
    auto* a = static_cast<GeActor*>(pair.actors[0]->userData);
    auto* b = static_cast<GeActor*>(pair.actors[1]->userData);
    if (a == nullptr || b == nullptr) return;
    a->onContact(b, events, pair);
    b->onContact(a, events, pair);
}

void PhysXWrapper::onTrigger(NxShape& triggerShape, NxShape& otherShape, NxTriggerFlag status) {
    NxActor& zone = triggerShape.getActor();
    // Only zone actors of the trigger group that carry a record are dispatched; the callback
    // receives the other shape's actor.
    if (zone.getGroup() != kTriggerActorGroup || zone.userData == nullptr) return;
    auto* record = static_cast<TriggerRecord*>(zone.userData);
    if (record->callback != nullptr) record->callback(&otherShape.getActor(), record, status);
}

void PhysXWrapper::reportError(NxErrorCode code, const char* message, const char*, int) {
    // Codes ordered at or after NXE_DB_INFO are dropped. The file and line are ignored.
    if (code < NXE_DB_INFO) printf("PhysX OutputStream: %s\n", message);
}

// Every assertion is told to continue.
NxAssertResponse PhysXWrapper::reportAssertViolation(const char*, const char*, int) { return NX_AR_CONTINUE; }

void PhysXWrapper::print(const char* message) { printf("SDK says: %s\n", message); }
