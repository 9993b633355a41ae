/*
 * Runs the scene's step on a worker thread and delivers its results on the calling thread.
 * simulate stores the elapsed time and raises stepRequested under the mutex; runWorker or
 * awaitStep claims that request through takeStep, so one of the two threads runs it, and step
 * drives Bullet and gathers reports. fetchResults then waits for stepFinished, publishes body and
 * wheel state, and hands contact and trigger reports to the game, deleting afterwards any actor
 * released inside a report. During a step the Bullet hooks apply material combining, shape-group
 * filtering inside compounds, velocity clamps and wheel forces, and every write to the scene is
 * refused while simulating is set.
 */
#include "platform/physx/nx_scene.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/physx/nx_scene_impl.h"
#include "platform/physx/nx_sdk.h"

// Sends an error with this file and line to the SDK's output stream; each use passes a format
// string and then its arguments.
#define REPORT(code, ...) nxReportError(output(), code, __FILE__, __LINE__, __VA_ARGS__)

// Bullet hooks. They run on the scene's worker thread during a step and read
// only what no call may change while a step is in flight.

namespace {

// The Bullet shape's user pointer names its NxShape when set; otherwise the object's record
// decides, and an object without a record gives null.
NxShape* shapeOf(const btCollisionObjectWrapper* wrap) {
    if (void* p = wrap->getCollisionShape()->getUserPointer()) return static_cast<NxShape*>(p);
    // A triangle of a mesh: the object is that one mesh shape's own.
    NxObjectRecord* record = recordOf(wrap->getCollisionObject());
    if (record == nullptr) return nullptr;
    return record->shape != nullptr ? record->shape : record->actor->bodyShapeFor(-1);
}

// For a = 0.4 and b = 0.6: MIN gives 0.4, MULTIPLY 0.24, MAX 0.6, and any other mode the mean,
// 0.5.
btScalar combine(NxCombineMode mode, btScalar a, btScalar b) {
    switch (mode) {
    case NX_CM_MIN: return std::min(a, b);
    case NX_CM_MULTIPLY: return a * b;
    case NX_CM_MAX: return std::max(a, b);
    default: return (a + b) * 0.5f;
    }
}

// The scene whose step runs on this thread: Bullet's contact callback names
// no world.
thread_local const NxScene* steppingScene = nullptr;

// The material index of one side of a new contact, or -1 when it has none. A
// shape's own Bullet shape carries its index, so that the callback need not
// read the shape; a triangle of a mesh is a Bullet shape of the moment.
int materialOf(const btCollisionObjectWrapper* wrap) {
    // A non-negative user index is the material index itself; a negative one sends the lookup
    // through the shape.
    const int index = wrap->getCollisionShape()->getUserIndex();
    if (index >= 0) return index;
    NxShape* shape = shapeOf(wrap);
    return shape != nullptr ? int(shape->getMaterial()) : -1;
}

// Returns false, leaving Bullet's own combined values, when either side has no material or no step
// of this layer runs on this thread.
bool applyMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int, int,
                    const btCollisionObjectWrapper* w1, int, int) {
    const int i0 = materialOf(w0);
    const int i1 = materialOf(w1);
    if (i0 < 0 || i1 < 0 || steppingScene == nullptr) return false;
    const NxScene& scene = *steppingScene;
    const NxMaterialDesc& m0 = scene.materialFor(NxMaterialIndex(i0));
    // materialFor gives the default material for an index whose material was released, so a shape
    // naming a released material still combines.
    const NxMaterialDesc& m1 = scene.materialFor(NxMaterialIndex(i1));
    // The stronger combine mode of the two wins.
    if ((m0.flags | m1.flags) & NX_MF_DISABLE_FRICTION) {
        // Either material asking for no friction is enough to zero it.
        point.m_combinedFriction = 0;
    } else {
        // Only dynamic friction is combined; static friction is not read here.
        point.m_combinedFriction = combine(std::max(m0.frictionCombineMode, m1.frictionCombineMode),
                                           m0.dynamicFriction, m1.dynamicFriction);
    }
    point.m_combinedRestitution = combine(std::max(m0.restitutionCombineMode, m1.restitutionCombineMode),
                                          m0.restitution, m1.restitution);
    return true;
}

// Shape-group filtering of the shapes inside a body's compound.
bool childShapesCollide(const btCollisionShape* a, const btCollisionShape* b) {
    auto* s0 = static_cast<NxShape*>(a->getUserPointer());
    auto* s1 = static_cast<NxShape*>(b->getUserPointer());
    // Children without an NxShape are not filtered. Otherwise bit s1's group of s0's group row
    // decides: groups 3 and 5 collide when bit 5 of row 3 is set, and setGroupCollisionFlag keeps
    // the table symmetric, so the order of a and b does not matter.
    if (s0 == nullptr || s1 == nullptr) return true;
    return (s0->getActor().getScene().collisionRow(s0->getGroup()) >> s1->getGroup()) & 1u;
}

// Clamps the angular velocity of an awake body to its maximum; frozen axes
// keep no velocity, however it was given.
void clampVelocities(const NxSceneImpl::SpinLimit& limit) {
    btRigidBody* body = limit.body;
    // A sleeping body keeps its velocities as they are.
    if (!body->isActive()) return;
    // Each component is multiplied by the body's linear factor, so any axis whose factor is zero
    // loses its velocity.
    if (limit.frozenFlags & NX_BF_FROZEN_POS) body->setLinearVelocity(body->getLinearVelocity() * body->getLinearFactor());
    if (limit.frozenFlags & NX_BF_FROZEN_ROT) body->setAngularVelocity(body->getAngularVelocity() * body->getAngularFactor());
    // A negative maximum means no limit on spin.
    if (limit.maxAngularVelocity < 0) return;
    btVector3 w = body->getAngularVelocity();
    btScalar length = w.length();
    // The direction is kept and the length cut: w of length 20 with a maximum of 10 is scaled by
    // 0.5.
    if (length > limit.maxAngularVelocity)
        body->setAngularVelocity(length > 0 ? w * (limit.maxAngularVelocity / length) : w);
}

// Registered as Bullet's pre-tick callback, so it runs before every sub-step; the clamps come
// before the wheels push.
void preTick(btDynamicsWorld* world, btScalar timeStep) {
    auto* impl = static_cast<NxSceneImpl*>(world->getWorldUserInfo());
    for (const NxSceneImpl::SpinLimit& limit : impl->spinLimits) clampVelocities(limit);
    // Wheels push their actors before Bullet integrates this sub-step.
    for (NxWheelShape* w : impl->wheels) w->step(timeStep);
}

// Trigger and response-disabled shapes follow their bodies to where this
// sub-step left them, so the next sub-step and the queries after the step
// find them there.
void postTick(btDynamicsWorld* world, btScalar) {
    auto* impl = static_cast<NxSceneImpl*>(world->getWorldUserInfo());
    for (NxActor* a : impl->sensorActors) a->followBody();
}

}  // namespace

// Sets Bullet's process-wide globals, so every world in the process uses these callbacks; to be
// called before scenes step.
void nxInstallBulletHooks() {
    gContactAddedCallback = applyMaterials;
    gCompoundChildShapePairCallback = childShapesCollide;
    gCompoundCompoundChildShapePairCallback = childShapesCollide;
    // A resting body may sleep after NX_SLEEP_INTERVAL (Bullet's default is
    // 2 s). This is a Bullet-wide setting: every world in the process shares it.
    gDeactivationTime = NX_SLEEP_INTERVAL;
}

// Pairs are refused when either object has no record, both belong to one actor, both are static or
// both are triggers; otherwise r0's group bits are tested against r1's collide mask, in that one
// direction only.
bool NxSceneImpl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    NxObjectRecord* r0 = recordOf(o0);
    NxObjectRecord* r1 = recordOf(o1);
    if (r0 == nullptr || r1 == nullptr) return false;
    if (r0->actor == r1->actor) return false;
    if (r0->isStatic && r1->isStatic) return false;
    if (r0->trigger && r1->trigger) return false;
    return (r0->groupBits & r1->collideMask) != 0;
}

// The same user info goes to both callbacks; true registers preTick before each sub-step, false
// registers postTick after it.
NxSceneImpl::NxSceneImpl(NxScene* owner) : scene(owner) {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setInternalTickCallback(preTick, this, true);
    world.setInternalTickCallback(postTick, this, false);
}

// quit is set under the mutex so that a worker checking its wait predicate cannot miss it; the
// worker is joined before members it reads are destroyed.
NxSceneImpl::~NxSceneImpl() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
}

// Lists only bodies with a spin limit or a frozen axis, so preTick visits nothing for the rest;
// simulate rebuilds it before a step starts, so the worker reads a list that stays as it is during
// the step.
void NxSceneImpl::refreshSpinLimits() {
    spinLimits.clear();
    for (NxActor* a : dynamicActors) {
        btRigidBody* body = a->rigidBody();
        const NxU32 frozen = a->frozenFlags();
        if (body == nullptr || (a->getMaxAngularVelocity() < 0 && frozen == 0)) continue;
        spinLimits.push_back({body, a->getMaxAngularVelocity(), frozen});
    }
    spinLimitsStale = false;
}

// Spins on the flag, reading the clock once every 64 turns; past the deadline it blocks on the
// condition instead. Setters store the flag under the same mutex before notifying, so the wait
// cannot miss the change; quit ends the wait too.
void NxSceneImpl::waitFor(const std::atomic<bool>& flag, std::condition_variable& condition,
                          int spinMicroseconds) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::microseconds(spinMicroseconds);
    for (int i = 0; !flag.load(std::memory_order_acquire); ++i) {
        if ((i & 63) == 0 && std::chrono::steady_clock::now() > giveUp) {
            std::unique_lock<std::mutex> lock(mutex);
            condition.wait(lock, [&] { return flag.load(std::memory_order_acquire) || quit.load(); });
            return;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

void NxSceneImpl::runWorker() {
    for (;;) {
        // A request or quit wakes it; quit also ends a spin.
        for (;;) {
            if (quit.load()) return;
            if (stepRequested.load(std::memory_order_acquire)) break;
            waitFor(stepRequested, wake, kWorkerSpin);
        }
        NxReal elapsed;
        // takeStep fails when awaitStep on the main thread has already claimed this request and
        // runs it there.
        if (!takeStep(elapsed)) continue;  // the main thread ran it
        step(elapsed);
        {
            // Stored under the mutex before notifying, so a thread in waitFor's blocking wait sees
            // it.
            std::lock_guard<std::mutex> lock(mutex);
            stepFinished.store(true, std::memory_order_release);
        }
        done.notify_all();
    }
}

// Clearing the request under the mutex makes exactly one caller, worker or main thread, run a
// given step.
bool NxSceneImpl::takeStep(NxReal& elapsed) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!stepRequested.load(std::memory_order_relaxed)) return false;
    stepRequested = false;
    elapsed = stepTime;
    return true;
}

void NxSceneImpl::awaitStep() {
    NxReal elapsed;
    // When the worker has not picked the step up yet, the calling thread runs it itself rather
    // than wait for a wake-up.
    if (takeStep(elapsed)) {
        step(elapsed);
        std::lock_guard<std::mutex> lock(mutex);
        stepFinished.store(true, std::memory_order_release);
        return;
    }
    waitFor(stepFinished, done, kFetchSpin);
}

void NxSceneImpl::step(NxReal elapsed) {
    // applyMaterials finds the scene through this, since Bullet's contact callback is given no
    // world.
    steppingScene = scene;
    NxReal maxTimestep;
    NxU32 maxIter;
    NxTimeStepMethod method;
    scene->getTiming(maxTimestep, maxIter, method);
    // Fixed: Bullet cuts elapsed into sub-steps of maxTimestep, at most maxIter, and keeps the
    // remainder for a later call; with 0.04 and 1/60 it runs two sub-steps and carries about
    // 0.0067. Variable: zero sub-steps makes one step of the whole elapsed time.
    if (method == NX_TIMESTEP_FIXED)
        world.stepSimulation(elapsed, int(maxIter), maxTimestep);
    else
        world.stepSimulation(elapsed, 0);
    gatherReports();
}

// Scene.

NxScene::NxScene(NxPhysicsSDK* owner, const NxSceneDesc& desc)
    : sdk(owner), internal(std::make_unique<NxSceneImpl>(this)), debugRenderable(this) {
    // Every shape group starts colliding with every other.
    std::fill(std::begin(collisionTable), std::end(collisionTable), 0xFFFFFFFFu);
    // Index 0 is the default material, which releaseMaterial refuses and createMaterial never
    // hands out.
    materials.push_back(std::make_unique<NxMaterial>(this, 0, NxMaterialDesc()));
    contactReport = desc.userContactReport;
    triggerReport = desc.userTriggerReport;
    maxTimestepValue = desc.maxTimestep;
    maxIterValue = desc.maxIter;
    timeStepMethod = desc.timeStepMethod;
    // Goes through setGravity's check, so a non-finite desc.gravity is reported and not applied.
    setGravity(desc.gravity);
}

NxScene::~NxScene() {
    // A step in flight may still read the actors, so it ends before they are deleted; resetting
    // internal last joins the worker.
    waitForStep();
    for (NxActor* a : actors) delete a;
    actors.clear();
    internal.reset();  // stops the worker
}

NxUserOutputStream* NxScene::output() const { return sdk->getOutputStream(); }

bool NxScene::checkWritable(const char* what) const {
    if (!simulating) return true;
    REPORT(NXE_INVALID_OPERATION, "%s: not allowed while the scene simulates", what);
    return false;
}

// Clears both flags so the next simulate starts from a finished state.
void NxScene::waitForStep() {
    if (!simulating) return;
    internal->awaitStep();
    internal->stepFinished = false;
    simulating = false;
}

NxShape* NxScene::makeShape(NxActor* actor, const NxShapeDesc& desc) {
    if (!desc.isValid()) {
        REPORT(NXE_INVALID_PARAMETER, "createShape: invalid shape description");
        return nullptr;
    }
    // The id is drawn from the same counter as actors before the type is checked, so a refused
    // shape still uses one up.
    NxU32 id = nextId();
    NxShape* shape = nullptr;
    switch (desc.getType()) {
    case NX_SHAPE_SPHERE:
        shape = new NxSphereShape(actor, static_cast<const NxSphereShapeDesc&>(desc), id);
        break;
    case NX_SHAPE_BOX:
        shape = new NxBoxShape(actor, static_cast<const NxBoxShapeDesc&>(desc), id);
        break;
    case NX_SHAPE_CONVEX:
        shape = new NxConvexShape(actor, static_cast<const NxConvexShapeDesc&>(desc), id);
        break;
    case NX_SHAPE_MESH:
        if (actor->isDynamic()) {
            REPORT(NXE_INVALID_PARAMETER, "createShape: a triangle mesh shape needs a static actor");
            return nullptr;
        }
        shape = new NxTriangleMeshShape(actor, static_cast<const NxTriangleMeshShapeDesc&>(desc), id);
        break;
    case NX_SHAPE_WHEEL:
        if (!actor->isDynamic()) {
            REPORT(NXE_INVALID_PARAMETER, "createShape: a wheel shape needs a dynamic actor");
            return nullptr;
        }
        shape = new NxWheelShape(actor, static_cast<const NxWheelShapeDesc&>(desc), id);
        // Wheels are listed so that preTick steps them and publish reads them back.
        internal->wheels.push_back(static_cast<NxWheelShape*>(shape));
        break;
    default:
        REPORT(NXE_INVALID_PARAMETER, "createShape: shape type %d is not supported", int(desc.getType()));
        return nullptr;
    }
    internal->shapesById[id] = shape;
    return shape;
}

NxActor* NxScene::createActor(const NxActorDesc& desc) {
    if (!checkWritable("createActor")) return nullptr;
    if (const char* problem = desc.validityProblem()) {
        REPORT(NXE_INVALID_PARAMETER, "createActor: %s", problem);
        return nullptr;
    }
    auto* actor = new NxActor(this, desc, nextId());
    for (const NxShapeDesc* s : desc.shapes) {
        NxShape* shape = makeShape(actor, *s);
        if (shape == nullptr) {  // not reached for a valid description
            delete actor;
            return nullptr;
        }
        actor->shapes.push_back(shape);
    }
    // Built once every shape is attached, so the body is made from all of them at once.
    actor->rebuild();
    actors.push_back(actor);
    // The dynamic list is what spin limits, gravity, timing and publish walk.
    if (actor->isDynamic()) internal->dynamicActors.push_back(actor);
    return actor;
}

void NxScene::releaseActor(NxActor& actor) {
    if (!checkWritable("releaseActor")) return;
    if (&actor.getScene() != this || actor.released) {
        REPORT(NXE_INVALID_PARAMETER, "releaseActor: not a live actor of this scene");
        return;
    }
    // A report still to be delivered may name this actor: it leaves the world now and is deleted
    // after delivery.
    if (delivering) {
        // Reports still to come may name it: take it out of the world now,
        // delete it once they are delivered.
        actor.released = true;
        actor.removeObjects();
        releasedDuringDelivery.push_back(&actor);
        return;
    }
    releaseActorNow(&actor);
}

void NxScene::releaseActorNow(NxActor* actor) {
    // Its objects and shapes leave the lookup tables before the actor is deleted, so nothing keeps
    // a pointer to freed memory.
    internal->forgetActor(actor);
    for (NxU32 i = 0; i < actor->getNbShapes(); ++i) forgetShape(actor->getShapes()[i]);
    actors.erase(std::find(actors.begin(), actors.end(), actor));
    auto& dyn = internal->dynamicActors;
    dyn.erase(std::remove(dyn.begin(), dyn.end(), actor), dyn.end());
    auto& following = internal->sensorActors;
    following.erase(std::remove(following.begin(), following.end(), actor), following.end());
    delete actor;
}

void NxScene::deleteReleased() {
    std::vector<NxActor*> released;
    // Swapped out first, so the list is empty while the releases run.
    released.swap(releasedDuringDelivery);
    for (NxActor* a : released) releaseActorNow(a);
}

void NxScene::forgetShape(NxShape* shape) {
    internal->forgetShape(shape);
}

NxMaterial* NxScene::createMaterial(const NxMaterialDesc& desc) {
    if (!checkWritable("createMaterial")) return nullptr;
    if (!desc.isValid()) {
        REPORT(NXE_INVALID_PARAMETER, "createMaterial: invalid material description");
        return nullptr;
    }
    // Takes the first free slot from 1, reusing released ones: with slots 0, 1 and an empty 2, the
    // new material gets 2.
    size_t index = 1;
    while (index < materials.size() && materials[index]) ++index;
    if (index > 0xFFFF) {
        REPORT(NXE_OUT_OF_MEMORY, "createMaterial: no material index left");
        return nullptr;
    }
    if (index == materials.size()) materials.emplace_back();
    materials[index] = std::make_unique<NxMaterial>(this, NxMaterialIndex(index), desc);
    return materials[index].get();
}

void NxScene::releaseMaterial(NxMaterial& material) {
    if (!checkWritable("releaseMaterial")) return;
    NxMaterialIndex index = material.getMaterialIndex();
    if (index == 0) {
        REPORT(NXE_INVALID_OPERATION, "releaseMaterial: the default material stays");
        return;
    }
    if (index >= materials.size() || materials[index].get() != &material) {
        REPORT(NXE_INVALID_PARAMETER, "releaseMaterial: not a material of this scene");
        return;
    }
    materials[index].reset();  // shapes that name it fall back to the default
}

NxMaterial* NxScene::getMaterialFromIndex(NxMaterialIndex index) const {
    return index < materials.size() ? materials[index].get() : nullptr;
}

NxU32 NxScene::getNbMaterials() const {
    return NxU32(std::count_if(materials.begin(), materials.end(), [](auto& m) { return m != nullptr; }));
}

const NxMaterialDesc& NxScene::materialFor(NxMaterialIndex index) const {
    if (index < materials.size() && materials[index]) return materials[index]->desc();
    return materials[0]->desc();
}

void NxScene::setGroupCollisionFlag(NxCollisionGroup g1, NxCollisionGroup g2, bool enable) {
    if (!checkWritable("setGroupCollisionFlag")) return;
    if (g1 >= NX_NUM_SHAPE_GROUPS || g2 >= NX_NUM_SHAPE_GROUPS) {
        REPORT(NXE_INVALID_PARAMETER, "setGroupCollisionFlag: shape groups are 0 to 31");
        return;
    }
    // Both rows change, keeping the table symmetric for childShapesCollide and collisionRow.
    if (enable) {
        collisionTable[g1] |= 1u << g2;
        collisionTable[g2] |= 1u << g1;
    } else {
        collisionTable[g1] &= ~(1u << g2);
        collisionTable[g2] &= ~(1u << g1);
    }
    // Pairs Bullet has already formed were filtered under the old table, so every actor is
    // rebuilt.
    if (!actors.empty()) refreshFiltering();
}

bool NxScene::getGroupCollisionFlag(NxCollisionGroup g1, NxCollisionGroup g2) const {
    if (g1 >= NX_NUM_SHAPE_GROUPS || g2 >= NX_NUM_SHAPE_GROUPS) return false;
    return (collisionTable[g1] >> g2) & 1u;
}

void NxScene::refreshFiltering() {
    // Rebuilding re-adds every object, so Bullet forms its pairs under the new table.
    for (NxActor* a : actors)
        if (!a->released) a->rebuild();
}

void NxScene::setActorGroupPairFlags(NxActorGroup g1, NxActorGroup g2, NxU32 flags) {
    if (!checkWritable("setActorGroupPairFlags")) return;
    internal->pairFlags.set(g1, g2, flags);
    // The report list was built under the old flags; marking it stale makes the next refresh
    // rebuild it from every manifold.
    internal->dispatcher.markStale();
}

NxU32 NxScene::getActorGroupPairFlags(NxActorGroup g1, NxActorGroup g2) const {
    return internal->pairFlags.get(g1, g2);
}

void NxScene::setUserContactReport(NxUserContactReport* callback) {
    if (!checkWritable("setUserContactReport")) return;
    contactReport = callback;
}

void NxScene::setUserTriggerReport(NxUserTriggerReport* callback) {
    if (!checkWritable("setUserTriggerReport")) return;
    triggerReport = callback;
}

void NxScene::setTiming(NxReal maxTimestep, NxU32 maxIter, NxTimeStepMethod method) {
    if (!checkWritable("setTiming")) return;
    if (!std::isfinite(maxTimestep) || maxTimestep <= 0 || maxIter == 0 ||
        (method != NX_TIMESTEP_FIXED && method != NX_TIMESTEP_VARIABLE)) {
        REPORT(NXE_INVALID_PARAMETER, "setTiming: invalid step length, count or method");
        return;
    }
    maxTimestepValue = maxTimestep;
    maxIterValue = maxIter;
    timeStepMethod = method;
    // Damping is converted per step length.
    for (NxActor* a : internal->dynamicActors) a->applyBodySettings();
}

void NxScene::getTiming(NxReal& maxTimestep, NxU32& maxIter, NxTimeStepMethod& method) const {
    maxTimestep = maxTimestepValue;
    maxIter = maxIterValue;
    method = timeStepMethod;
}

void NxScene::setGravity(const NxVec3& gravity) {
    if (!checkWritable("setGravity")) return;
    if (!gravity.isFinite()) {
        REPORT(NXE_INVALID_PARAMETER, "setGravity: not finite");
        return;
    }
    gravityValue = gravity;
    // Bullet's world hands a new gravity to the awake bodies only; a sleeping
    // one would wake later still pulled the old way. Every body without
    // NX_BF_DISABLE_GRAVITY takes it here, asleep or not, and stays as it is.
    internal->world.setGravity(toBt(gravity));
    for (NxActor* actor : internal->dynamicActors) {
        btRigidBody* body = actor->rigidBody();
        if (body != nullptr && !actor->readBodyFlag(NX_BF_DISABLE_GRAVITY)) body->setGravity(toBt(gravity));
    }
}

void NxScene::simulate(NxReal elapsedTime) {
    if (simulating) {
        REPORT(NXE_INVALID_OPERATION, "simulate: a step is still in flight; call fetchResults first");
        return;
    }
    if (delivering) {
        REPORT(NXE_INVALID_OPERATION, "simulate: not from inside a report");
        return;
    }
    if (!std::isfinite(elapsedTime) || elapsedTime < 0) {
        REPORT(NXE_INVALID_PARAMETER, "simulate: the elapsed time must be finite and not negative");
        return;
    }
    NxSceneImpl& s = *internal;
    // Contact points for the debug view come from every manifold in the
    // world: gathered only while someone reads the view.
    s.wantVisContacts = s.debugViewRead && sdk->getParameter(NX_VISUALIZATION_SCALE) > 0 &&
                        (sdk->getParameter(NX_VISUALIZE_CONTACT_POINT) > 0 ||
                         sdk->getParameter(NX_VISUALIZE_CONTACT_NORMAL) > 0);
    // Cleared after use, so the next step gathers contact points only if the view is read again.
    s.debugViewRead = false;
    if (s.spinLimitsStale) s.refreshSpinLimits();
    // The worker starts on the first simulate and lives until the scene's internals are destroyed.
    if (!s.worker.joinable()) s.worker = std::thread([&s] { s.runWorker(); });
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stepTime = elapsedTime;
        s.stepFinished = false;
        s.stepRequested.store(true, std::memory_order_release);
    }
    // Set before the wake-up; a worker that has not yet waited finds stepRequested raised on its
    // own.
    simulating = true;
    s.wake.notify_one();
}

// Without blocking this only asks whether the worker has finished; blocking may run the step on
// this thread.
bool NxScene::checkResults(NxSimulationStatus, bool block) {
    if (!simulating) return false;
    if (block) internal->awaitStep();
    return internal->stepFinished.load(std::memory_order_acquire);
}

bool NxScene::fetchResults(NxSimulationStatus status, bool block, NxU32* errorState) {
    // This layer reports no error state: it is always 0.
    if (errorState) *errorState = 0;
    if (delivering) {
        REPORT(NXE_INVALID_OPERATION, "fetchResults: called from inside a report");
        return false;
    }
    if (!checkResults(status, block)) return false;
    waitForStep();
    publish();
    deliverReports();
    return true;
}

void NxScene::publish() {
    for (NxActor* a : internal->dynamicActors) a->publish();
    for (NxWheelShape* w : internal->wheels) w->publish();
    // The contacts gathered by the finished step become the visible set, and the buffer is emptied
    // for the next.
    internal->visContacts.swap(internal->visContactsNext);
    internal->visContactsNext.clear();
    debugRenderable.invalidate();
}

void NxScene::deliverReports() {
    NxSceneImpl& s = *internal;
    delivering = true;
    // Reports whose stream index is ~0u, the end of a touch, get this empty stream.
    static const NxContactStreamData emptyStream;
    if (contactReport != nullptr) {
        for (const NxPendingContact& c : s.pendingContacts) {
            // An actor released by an earlier report in this delivery is skipped in every later
            // one.
            if (c.actors[0]->released || c.actors[1]->released) continue;
            NxContactPair pair;
            pair.actors[0] = c.actors[0];
            pair.actors[1] = c.actors[1];
            pair.stream = c.streamIndex == ~0u ? &emptyStream : &s.streams[c.streamIndex];
            contactReport->onContactNotify(pair, c.events);
        }
    }
    if (triggerReport != nullptr) {
        for (const NxPendingTrigger& t : s.pendingTriggers) {
            if (t.triggerShape->getActor().released || t.otherShape->getActor().released) continue;
            triggerReport->onTrigger(*t.triggerShape, *t.otherShape, t.status);
        }
    }
    // Cleared only after both kinds are delivered, since a report may still release actors.
    s.pendingContacts.clear();
    s.pendingTriggers.clear();
    delivering = false;
    // delivering is cleared first, so releases made in here now go straight to releaseActorNow.
    deleteReleased();
}
