/*
 * Builds and maintains the Bullet objects behind one physics actor, and copies Bullet's results
 * back into the actor's cached pose and velocities. A static actor gets one collision object per
 * colliding shape. A dynamic actor gets a rigid body whose shape is a lone solid shape, an empty
 * shape or a compound of its solid shapes laid out from the mass frame; colliding trigger or
 * no-response shapes get their own kinematic objects, which syncSensors keeps on the body. rebuild
 * tears all of this down and builds it again after shape or actor-flag changes, while body
 * settings, velocities, forces and sleep state are changed on the existing body. Mutators first
 * ask the scene whether it may write; when given bad input they report it through REPORT and
 * change nothing.
 */
#include "platform/physx/nx_actor.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>

#include "platform/physx/nx_scene_impl.h"
#include "platform/physx/nx_sdk.h"

// Needs a variable named scene in scope; the report carries this file, the line and a printf-style
// message.
#define REPORT(code, ...) nxReportError(scene->output(), code, __FILE__, __LINE__, __VA_ARGS__)

namespace {

// Loose test: each rotation entry within 1e-6 of the identity, and an offset shorter than 1e-6
// (squared length below 1e-12). rebuild uses it to decide whether one solid shape can be the
// body's shape without a compound.
bool nearlyIdentity(const NxMat34& m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(m.M.M[r][c] - (r == c ? 1.0f : 0.0f)) > 1e-6f) return false;
    return m.t.magnitudeSquared() < 1e-12f;
}

// Bullet scales velocity by (1 − d)^dt per step; the layer's damping d' takes
// off d'·dt per step: (1 − d)^dt = 1 − d'·dt.
btScalar dampingToBullet(NxReal damping, NxReal step) {
    // No damping, or no step to spread it over, gives 0.
    if (damping <= 0 || step <= 0) return 0;
    // Example: damping 0.5 at a step of 1/60 keeps 1 - 0.5/60 ≈ 0.99167 per step; 0.99167^60 ≈
    // 0.605, so Bullet gets about 0.395.
    double keep = 1.0 - double(damping) * step;
    // Damping that would remove all velocity within one step (d·dt ≥ 1) maps to Bullet's full
    // damping of 1, where the power would be undefined.
    if (keep <= 0) return 1;
    return btScalar(1.0 - std::pow(keep, 1.0 / step));
}

// Exact test: publish skips the multiplication by bodyToActor only for an exact identity, so any
// non-zero offset, however small, is still applied.
bool isIdentity(const NxMat34& m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m.M.M[r][c] != (r == c ? 1.0f : 0.0f)) return false;
    return m.t.isZero();
}

bool shapeCollides(const NxShape* s) { return !s->getFlag(NX_SF_DISABLE_COLLISION); }

// A solid shape becomes part of the rigid body. A colliding trigger or no-response shape gets an
// object of its own instead.
bool isSolid(const NxShape* s) {
    return shapeCollides(s) && !s->isTrigger() && !s->responseDisabled();
}

}  // namespace

// Copies the description, and a body description makes the actor dynamic. No Bullet object is made
// here; they come from rebuild, which createShape calls.
NxActor::NxActor(NxScene* owner, const NxActorDesc& desc, NxU32 id)
    : userData(desc.userData),
      scene(owner),
      creationId(id),
      dynamic(desc.body != nullptr),
      name(desc.name),
      actorGroup(desc.group),
      actorFlags(desc.flags),
      density(desc.density),
      pose(desc.globalPose) {
    // bodyRecord becomes the rigid body's user pointer, so code holding the Bullet object can find
    // this actor.
    bodyRecord.actor = this;
    bodyRecord.isStatic = !dynamic;
    bodyRecord.actorGroup = actorGroup;
    bodyRecord.actorId = creationId;
    if (dynamic) {
        const NxBodyDesc& b = *desc.body;
        const NxPhysicsSDK& sdk = scene->getPhysicsSDK();
        descMass = b.mass;
        givenMassFrame = b.massLocalPose;
        givenInertia = b.massSpaceInertia;
        linearVelocity = b.linearVelocity;
        angularVelocity = b.angularVelocity;
        linearDamping = b.linearDamping;
        angularDamping = b.angularDamping;
        // A negative value in the body description means that the SDK's parameter is used instead.
        maxAngularVelocity = b.maxAngularVelocity >= 0 ? b.maxAngularVelocity
                                                      : sdk.getParameter(NX_MAX_ANGULAR_VELOCITY);
        // The SDK keeps sleep thresholds as squared speeds while Bullet takes plain speeds: a
        // default of 0.0225 gives 0.15.
        sleepLinear = b.sleepLinearVelocity >= 0
                          ? b.sleepLinearVelocity
                          : std::sqrt(sdk.getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED));
        sleepAngular = b.sleepAngularVelocity >= 0
                           ? b.sleepAngularVelocity
                           : std::sqrt(sdk.getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED));
        bodyFlags = b.flags;
        // Kept for rebuild, which applies it again whenever an awake actor's body is made anew.
        initialWakeCounter = b.wakeUpCounter;
    }
}

NxActor::~NxActor() {
    // The Bullet objects leave the world and are deleted before the shapes they point into.
    removeObjects();
    for (NxShape* s : shapes) delete s;
}

bool NxActor::writable(const char* what) const { return scene->checkWritable(what); }

bool NxActor::needsBody(const char* what) const {
    if (dynamic) return true;
    REPORT(NXE_INVALID_OPERATION, "%s: the actor is static", what);
    return false;
}

// Maps a contact's compound child index back to its shape. With a direct body shape every index
// gives that shape; an index out of range falls back to the first child, or to null when there is
// none.
NxShape* NxActor::bodyShapeFor(int childIndex) const {
    if (directBodyShape != nullptr) return directBodyShape;
    if (childIndex >= 0 && childIndex < int(compoundChildren.size())) return compoundChildren[childIndex];
    return compoundChildren.empty() ? nullptr : compoundChildren.front();
}

void NxActor::computeMassProperties() {
    NxReal shapeMass = 0;
    NxVec3 weighted;
    for (NxShape* s : shapes) {
        // Shapes that bear no mass or do not collide are left out here and in the inertia pass.
        if (!s->bearsMass() || !shapeCollides(s)) continue;
        NxReal m = s->massFor(density);
        // Written as !(m > 0) so that NaN masses are skipped too.
        if (!(m > 0)) continue;
        shapeMass += m;
        weighted += (s->localPose * s->localCentre()) * m;
    }
    // A given mass overrides the shapes' total; the shapes then set only the centre and how the
    // mass is spread.
    mass = descMass > 0 ? descMass : shapeMass;
    // A given inertia is used as is, with the given mass frame, whatever the shapes are.
    if (!givenInertia.isZero()) {
        massFrame = givenMassFrame;
        inertia = givenInertia;
        return;
    }
    if (!(shapeMass > 0)) {
        massFrame.id();
        // With no shape mass, the frame is the actor's own: a mass of 2 gets inertia (2, 2, 2).
        inertia = NxVec3(mass);
        return;
    }
    NxVec3 centre = weighted / shapeMass;
    // Rescales each shape's mass so that the masses add up to the given mass: shapes totalling 4
    // with a given mass of 2 each count at half.
    NxReal scale = mass / shapeMass;
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (NxShape* s : shapes) {
        if (!s->bearsMass() || !shapeCollides(s)) continue;
        NxReal m = s->massFor(density) * scale;
        if (!(m > 0)) continue;
        NxVec3 unit = s->unitInertia();
        btMatrix3x3 rotation = toBt(s->localPose).getBasis();
        btMatrix3x3 local(unit.x, 0, 0, 0, unit.y, 0, 0, 0, unit.z);
        // unitInertia is taken per unit mass in the shape's frame; R·I·Rᵀ turns it into the
        // actor's frame before it is weighted.
        tensor += (rotation * local * rotation.transpose()) * m;
        btVector3 d = toBt(s->localPose * s->localCentre() - centre);
        // Parallel-axis term m(|d|²E − d dᵀ) for the offset d of the shape's centre from the
        // common centre.
        btMatrix3x3 shift(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(),
                          -d.y() * d.x(), d.dot(d) - d.y() * d.y(), -d.y() * d.z(),
                          -d.z() * d.x(), -d.z() * d.y(), d.dot(d) - d.z() * d.z());
        tensor += shift * m;
    }
    btMatrix3x3 axes;
    axes.setIdentity();
    // Jacobi diagonalization (tolerance 1e-5, at most 20 sweeps): the diagonal becomes the
    // principal moments, and the columns of axes the principal directions.
    tensor.diagonalize(axes, btScalar(1e-5), 20);
    // A reflection (determinant −1) becomes a rotation when the first column is negated; the
    // moments stay as they are.
    if (axes.determinant() < 0) axes.setValue(-axes[0][0], axes[0][1], axes[0][2], -axes[1][0], axes[1][1], axes[1][2],
                                              -axes[2][0], axes[2][1], axes[2][2]);
    massFrame = toNx(btTransform(axes, toBt(centre)));
    // Each moment is floored at 1e-6, so that no axis has zero inertia.
    inertia = NxVec3(std::max<float>(tensor[0][0], 1e-6f), std::max<float>(tensor[1][1], 1e-6f),
                     std::max<float>(tensor[2][2], 1e-6f));
}

// Brings Bullet up to date after a shape's local pose changes, in the cheapest way the shape's
// placement allows.
void NxActor::moveShape(NxShape* shape) {
    if (shape->isWheel()) return;  // read from its local pose at every sub-step
    btDiscreteDynamicsWorld& world = scene->impl().world;
    if (shape->object != nullptr) {
        // A shape with its own object on a dynamic actor is a sensor, so it is placed from the
        // body; on a static actor it is placed directly.
        if (dynamic)
            syncSensors();
        else
            shape->object->setWorldTransform(toBt(pose * shape->localPose));
        world.updateSingleAabb(shape->object);
        return;
    }
    // A compound child moves in place, relative to the mass frame as when the compound was built.
    // Only the body's bounding box needs refreshing.
    if (compound && shape->childIndex >= 0) {
        compound->updateChildTransform(shape->childIndex, toBt(massFrame.getInverseRT() * shape->localPose), true);
        world.updateSingleAabb(body.get());
        return;
    }
    // Anything else, such as a direct body shape or a shape with no Bullet object, needs
    // everything rebuilt.
    rebuild();
}

void NxActor::rebuild() {
    // Forces given since the last step act on the rebuilt body.
    btVector3 force(0, 0, 0), torque(0, 0, 0);
    if (body) {
        force = body->getTotalForce();
        torque = body->getTotalTorque();
    }
    // Each shape's link to Bullet is cleared, so no stale object or child index survives; shapes
    // given nothing below stay unlinked.
    removeObjects();
    directBodyShape = nullptr;
    compoundChildren.clear();
    sensorCount = 0;
    for (NxShape* s : shapes) {
        s->object = nullptr;
        s->childIndex = -1;
    }
    // NX_AF_DISABLE_COLLISION keeps the objects in the world, but gives their records no group
    // bits and so an empty collide mask.
    const bool collisionOff = (actorFlags & NX_AF_DISABLE_COLLISION) != 0;
    auto fillRecord = [&](NxObjectRecord& r, NxU32 groupBits) {
        r.groupBits = collisionOff ? 0 : groupBits;
        r.collideMask = 0;
        // The mask is the union of the scene's rows for the object's groups: an object in groups 1
        // and 3 gets everything row 1 or row 3 allows.
        for (int g = 0; g < NX_NUM_SHAPE_GROUPS; ++g)
            if (r.groupBits & (1u << g)) r.collideMask |= scene->collisionRow(NxCollisionGroup(g));
    };
    // The record lives inside the shape and is the object's user pointer, so the shape must
    // outlive the object.
    auto makeOwnObject = [&](NxShape* s) {
        auto* object = new btCollisionObject();
        object->setCollisionShape(s->bulletShape());
        s->object = object;
        s->record = NxObjectRecord();
        s->record.actor = this;
        s->record.shape = s;
        s->record.isStatic = !dynamic;
        s->record.trigger = s->isTrigger();
        s->record.actorGroup = actorGroup;
        s->record.actorId = creationId;
        fillRecord(s->record, 1u << s->getGroup());
        object->setUserPointer(&s->record);
        object->setWorldTransform(toBt(pose * s->localPose));
    };

    if (!dynamic) {
        for (NxShape* s : shapes) {
            if (!shapeCollides(s)) continue;
            // Every colliding shape of a static actor gets an object, triggers included.
            makeOwnObject(s);
            // A static shape sleeps, as Bullet's static bodies do: a body
            // asleep on it is then left alone until something wakes it, where
            // an awake static shape has Bullet look at every such pair in
            // every step. A trigger zone stays awake, so that a body asleep
            // inside it from the start still enters it.
            if (!s->isTrigger()) s->object->forceActivationState(ISLAND_SLEEPING);
        }
    } else {
        // Mass properties come first, because the compound's children and the body's pose are both
        // laid out against the mass frame.
        computeMassProperties();
        bodyToActor = massFrame.getInverseRT();
        massFrameIsIdentity = isIdentity(massFrame);
        const NxMat34& toBody = bodyToActor;
        std::vector<NxShape*> solid;
        NxU32 groupBits = 0;
        for (NxShape* s : shapes) {
            if (s->isWheel()) continue;  // no Bullet object: it casts its ray
            if (isSolid(s)) {
                solid.push_back(s);
                groupBits |= 1u << s->getGroup();
            } else if (shapeCollides(s)) {
                makeOwnObject(s);
                ++sensorCount;
            }
        }
        btCollisionShape* bodyShape;
        // One solid shape whose pose matches the mass frame is the body's shape directly;
        // otherwise the solid shapes become compound children placed relative to the mass frame.
        if (solid.size() == 1 && nearlyIdentity(toBody * solid[0]->localPose)) {
            directBodyShape = solid[0];
            bodyShape = solid[0]->bulletShape();
        } else if (solid.empty()) {
            emptyShape = std::make_unique<btEmptyShape>();
            bodyShape = emptyShape.get();
        } else {
            compound = std::make_unique<btCompoundShape>(true, int(solid.size()));
            for (NxShape* s : solid) {
                s->childIndex = compound->getNumChildShapes();
                compound->addChildShape(toBt(toBody * s->localPose), s->bulletShape());
                compoundChildren.push_back(s);
            }
            bodyShape = compound.get();
        }
        // The body's record takes the union of its solid shapes' groups.
        fillRecord(bodyRecord, groupBits);
        // The motion state is null: the body's world transform is set and read directly, as
        // publish does.
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, bodyShape, toBt(inertia));
        body = std::make_unique<btRigidBody>(info);
        body->setUserPointer(&bodyRecord);
        body->setWorldTransform(toBt(pose * massFrame));
        // Matching the interpolation transform to the pose keeps it from holding the constructor's
        // transform.
        body->setInterpolationWorldTransform(body->getWorldTransform());
        body->setLinearVelocity(toBt(linearVelocity));
        body->setAngularVelocity(toBt(angularVelocity));
        applyBodySettings();
        // The forces saved at the start go back onto the new body.
        body->applyCentralForce(force);
        body->applyTorque(torque);
    }
    applyResponseFlags();
    addObjects();
    // sensorActors lists the dynamic actors whose sensors must follow their body; this actor
    // appears in it at most once, and only while it has sensors.
    if (dynamic) {
        std::vector<NxActor*>& following = scene->impl().sensorActors;
        auto it = std::find(following.begin(), following.end(), this);
        if (sensorCount > 0 && it == following.end()) following.push_back(this);
        if (sensorCount == 0 && it != following.end()) following.erase(it);
        // A sleeping actor is rebuilt asleep; an awake one is given its description's wake counter
        // again.
        if (sleeping) {
            body->forceActivationState(ISLAND_SLEEPING);
        } else {
            applyWakeCounter(initialWakeCounter);
        }
        // Sensors are placed on the new body at once, before any step.
        syncSensors();
    }
}

// Example: a counter of NX_SLEEP_INTERVAL starts the clock at 0, so a full interval of rest passes
// before sleep; a counter of 0 starts it at the limit. Sensor objects wake along with the body.
void NxActor::applyWakeCounter(NxReal counter) {
    body->forceActivationState(ACTIVE_TAG);
    // Bullet lets a resting body sleep once its clock passes gDeactivationTime,
    // which the layer sets to NX_SLEEP_INTERVAL.
    body->setDeactivationTime(gDeactivationTime - counter);
    for (NxShape* s : shapes)
        if (s->object) s->object->forceActivationState(ACTIVE_TAG);
    sensorsAsleep = false;
}

void NxActor::applyBodySettings() {
    if (!body) return;
    scene->impl().spinLimitsStale = true;  // the body or its flags may be new
    NxReal step, unusedMax;
    NxU32 iterations;
    NxTimeStepMethod method;
    scene->getTiming(unusedMax, iterations, method);
    step = unusedMax;
    // Damping is stored in the layer's terms and converted again on each call, so a change of step
    // length is picked up here.
    body->setDamping(dampingToBullet(linearDamping, step), dampingToBullet(angularDamping, step));
    body->setSleepingThresholds(sleepLinear, sleepAngular);
    // With BT_DISABLE_WORLD_GRAVITY set, Bullet's world-gravity updates pass over the body and its
    // zero gravity stays. Otherwise the scene's gravity is copied now.
    if (bodyFlags & NX_BF_DISABLE_GRAVITY) {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    } else {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        NxVec3 g;
        scene->getGravity(g);
        body->setGravity(toBt(g));
    }
    // A frozen axis gets factor 0, so the solver never changes velocity along it.
    // setLinearVelocity and the velocity-change modes apply the same factors.
    body->setLinearFactor(btVector3((bodyFlags & NX_BF_FROZEN_POS_X) ? 0 : 1, (bodyFlags & NX_BF_FROZEN_POS_Y) ? 0 : 1,
                                    (bodyFlags & NX_BF_FROZEN_POS_Z) ? 0 : 1));
    body->setAngularFactor(btVector3((bodyFlags & NX_BF_FROZEN_ROT_X) ? 0 : 1, (bodyFlags & NX_BF_FROZEN_ROT_Y) ? 0 : 1,
                                     (bodyFlags & NX_BF_FROZEN_ROT_Z) ? 0 : 1));
}

// Every object asks for the custom material callback. Sensors are kinematic on a dynamic actor,
// since syncSensors moves them, and static on a static one. Triggers, no-response shapes and,
// under NX_AF_DISABLE_RESPONSE, every object get contacts from Bullet that are never resolved.
void NxActor::applyResponseFlags() {
    const bool actorNoResponse = (actorFlags & NX_AF_DISABLE_RESPONSE) != 0;
    const int material = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    const int noResponse = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (body) body->setCollisionFlags(material | (actorNoResponse ? noResponse : 0));
    for (NxShape* s : shapes) {
        if (!s->object) continue;
        int flags = material | (dynamic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT);
        if (actorNoResponse || s->isTrigger() || s->responseDisabled()) flags |= noResponse;
        s->object->setCollisionFlags(flags);
    }
}

void NxActor::addObjects() {
    btDiscreteDynamicsWorld& world = scene->impl().world;
    // Each object joins with the default group and the all mask, so Bullet's own broadphase filter
    // lets every pair through.
    if (body) world.addRigidBody(body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    for (NxShape* s : shapes)
        if (s->object) world.addCollisionObject(s->object, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

// Objects leave the world before they are deleted. The compound and empty shapes go last, once the
// body that used them is gone.
void NxActor::removeObjects() {
    btDiscreteDynamicsWorld& world = scene->impl().world;
    for (NxShape* s : shapes) {
        if (!s->object) continue;
        world.removeCollisionObject(s->object);
        delete s->object;
        s->object = nullptr;
    }
    if (body) {
        world.removeRigidBody(body.get());
        body.reset();
        scene->impl().spinLimitsStale = true;
    }
    compound.reset();
    emptyShape.reset();
}

// Copies a step's results into the cached pose, velocities and sleep state.
void NxActor::publish() {
    if (!body) return;
    const bool asleep = body->getActivationState() == ISLAND_SLEEPING;
    // Asleep before and after the step: Bullet moved nothing. Velocities set
    // on the sleeping body since are zeroed by the step, as when it fell asleep.
    if (asleep && sleeping && !velocitiesChanged) return;
    const btTransform& t = body->getWorldTransform();
    // The body sits at the mass frame, so bodyToActor turns its transform back into the actor's
    // pose; with an identity mass frame the transform is already the pose.
    pose = massFrameIsIdentity ? toNx(t) : toNx(t) * bodyToActor;
    linearVelocity = toNx(body->getLinearVelocity());
    angularVelocity = toNx(body->getAngularVelocity());
    sleeping = asleep;
    velocitiesChanged = false;
}

// Each sensor goes to body pose × (mass frame⁻¹ × local pose), and sleeps or wakes with the body.
void NxActor::syncSensors() {
    if (sensorCount == 0 || !body) return;
    const btTransform& bodyPose = body->getWorldTransform();
    sensorsAsleep = body->getActivationState() == ISLAND_SLEEPING;
    const int state = sensorsAsleep ? ISLAND_SLEEPING : ACTIVE_TAG;
    for (NxShape* s : shapes) {
        if (!s->object) continue;
        s->object->setWorldTransform(bodyPose * toBt(bodyToActor * s->localPose));
        s->object->forceActivationState(state);
    }
}

void NxActor::followBody() {
    if (sensorCount == 0 || !body) return;
    // Skipped only when the sensors were asleep and the body still is, since neither has moved.
    if (sensorsAsleep && body->getActivationState() == ISLAND_SLEEPING) return;
    syncSensors();
}

// A teleport: the body wakes with a full wake counter, and sleeping is cleared so that publish
// reads it back.
void NxActor::applyPoseToBullet() {
    btDiscreteDynamicsWorld& world = scene->impl().world;
    if (body) {
        btTransform t = toBt(pose * massFrame);
        body->setWorldTransform(t);
        body->setInterpolationWorldTransform(t);
        applyWakeCounter(NX_SLEEP_INTERVAL);
        sleeping = false;
        syncSensors();
        world.updateSingleAabb(body.get());
    }
    for (NxShape* s : shapes) {
        if (!s->object) continue;
        // Sensors of a dynamic actor were placed by syncSensors above, so only static objects are
        // placed here. Every bounding box is refreshed so the broadphase sees the new place.
        if (!dynamic) s->object->setWorldTransform(toBt(pose * s->localPose));
        world.updateSingleAabb(s->object);
    }
}

// Changes.

void NxActor::setGroup(NxActorGroup group) {
    if (!writable("setGroup")) return;
    actorGroup = group;
    bodyRecord.actorGroup = group;
    // The group lives in the records, so each one is updated and no rebuild is needed.
    for (NxShape* s : shapes) s->record.actorGroup = group;
    scene->impl().dispatcher.markStale();
}

void NxActor::setGlobalPose(const NxMat34& p) {
    if (!writable("setGlobalPose")) return;
    // A pose that is not finite is refused before anything changes.
    if (!p.isFinite()) {
        REPORT(NXE_INVALID_PARAMETER, "setGlobalPose: the pose is not finite");
        return;
    }
    pose = p;
    applyPoseToBullet();
}

void NxActor::setGlobalPosition(const NxVec3& position) {
    // Keeps the current orientation and goes through setGlobalPose with its checks.
    NxMat34 p = pose;
    p.t = position;
    setGlobalPose(p);
}

void NxActor::setGlobalOrientation(const NxMat33& orientation) {
    NxMat34 p = pose;
    p.M = orientation;
    setGlobalPose(p);
}

void NxActor::setGlobalOrientationQuat(const NxQuat& orientation) {
    NxQuat q = orientation;
    // Normalized first, so a quaternion of any non-zero length gives a rotation.
    q.normalize();
    setGlobalOrientation(NxMat33(q));
}

NxQuat NxActor::getGlobalOrientationQuat() const {
    NxQuat q;
    pose.M.toQuat(q);
    return q;
}

NxShape* NxActor::createShape(const NxShapeDesc& desc) {
    if (!writable("createShape")) return nullptr;
    NxShape* shape = scene->makeShape(this, desc);
    // makeShape may refuse the description; the actor then stays as it was.
    if (shape == nullptr) return nullptr;
    shapes.push_back(shape);
    // Each new shape rebuilds every Bullet object, and so recomputes the mass.
    rebuild();
    return shape;
}

void NxActor::releaseShape(NxShape& shape) {
    if (!writable("releaseShape")) return;
    auto it = std::find(shapes.begin(), shapes.end(), &shape);
    if (it == shapes.end()) {
        REPORT(NXE_INVALID_PARAMETER, "releaseShape: not a shape of this actor");
        return;
    }
    if (shapes.size() == 1) {
        REPORT(NXE_INVALID_OPERATION, "releaseShape: an actor keeps at least one shape");
        return;
    }
    // The Bullet objects go before the shape is erased and deleted: removeObjects walks the shape
    // list, and the body may use this shape's Bullet shape.
    removeObjects();
    shapes.erase(it);
    scene->forgetShape(&shape);
    delete &shape;
    rebuild();
}

void NxActor::raiseActorFlag(NxActorFlag flag) {
    if (!writable("raiseActorFlag")) return;
    actorFlags |= flag;
    // Actor flags decide group bits and response, so the objects are built again.
    rebuild();
}

void NxActor::clearActorFlag(NxActorFlag flag) {
    if (!writable("clearActorFlag")) return;
    actorFlags &= ~NxU32(flag);
    rebuild();
}

void NxActor::raiseBodyFlag(NxBodyFlag flag) {
    if (!writable("raiseBodyFlag") || !needsBody("raiseBodyFlag")) return;
    bodyFlags |= flag;
    // Body flags change the existing body in place, without a rebuild.
    applyBodySettings();
}

void NxActor::clearBodyFlag(NxBodyFlag flag) {
    if (!writable("clearBodyFlag") || !needsBody("clearBodyFlag")) return;
    bodyFlags &= ~NxU32(flag);
    applyBodySettings();
}

void NxActor::setMass(NxReal m) {
    if (!writable("setMass") || !needsBody("setMass")) return;
    if (!std::isfinite(m) || m <= 0) {
        REPORT(NXE_INVALID_PARAMETER, "setMass: the mass must be positive and finite");
        return;
    }
    // Inertia scales with the mass and the mass frame stays: doubling the mass doubles each
    // moment. descMass keeps the value through a later rebuild.
    if (mass > 0) inertia *= m / mass;
    mass = m;
    descMass = m;
    body->setMassProps(m, toBt(inertia));
    body->updateInertiaTensor();
}

void NxActor::setLinearDamping(NxReal d) {
    if (!writable("setLinearDamping") || !needsBody("setLinearDamping")) return;
    if (!std::isfinite(d) || d < 0) {
        REPORT(NXE_INVALID_PARAMETER, "setLinearDamping: negative or not finite");
        return;
    }
    linearDamping = d;
    applyBodySettings();
}

void NxActor::setAngularDamping(NxReal d) {
    if (!writable("setAngularDamping") || !needsBody("setAngularDamping")) return;
    if (!std::isfinite(d) || d < 0) {
        REPORT(NXE_INVALID_PARAMETER, "setAngularDamping: negative or not finite");
        return;
    }
    angularDamping = d;
    applyBodySettings();
}

void NxActor::setMaxAngularVelocity(NxReal w) {
    if (!writable("setMaxAngularVelocity") || !needsBody("setMaxAngularVelocity")) return;
    if (!std::isfinite(w)) {
        REPORT(NXE_INVALID_PARAMETER, "setMaxAngularVelocity: not finite");
        return;
    }
    maxAngularVelocity = w;
    // The limit is not given to Bullet here; the scene is marked so that its spin limits are
    // redone.
    scene->impl().spinLimitsStale = true;
}

void NxActor::setLinearVelocity(const NxVec3& v) {
    if (!writable("setLinearVelocity") || !needsBody("setLinearVelocity")) return;
    if (!v.isFinite()) {
        REPORT(NXE_INVALID_PARAMETER, "setLinearVelocity: not finite");
        return;
    }
    // The frozen axes' factors zero those components, and the cache reads back what Bullet holds.
    // velocitiesChanged makes publish copy even a sleeping body.
    body->setLinearVelocity(toBt(v) * body->getLinearFactor());
    linearVelocity = toNx(body->getLinearVelocity());
    velocitiesChanged = true;
}

void NxActor::setAngularVelocity(const NxVec3& v) {
    if (!writable("setAngularVelocity") || !needsBody("setAngularVelocity")) return;
    if (!v.isFinite()) {
        REPORT(NXE_INVALID_PARAMETER, "setAngularVelocity: not finite");
        return;
    }
    body->setAngularVelocity(toBt(v) * body->getAngularFactor());
    angularVelocity = toNx(body->getAngularVelocity());
    velocitiesChanged = true;
}

void NxActor::addForce(const NxVec3& force, NxForceMode mode, bool wakeup) {
    if (!writable("addForce") || !needsBody("addForce")) return;
    if (!force.isFinite()) {
        REPORT(NXE_INVALID_PARAMETER, "addForce: not finite");
        return;
    }
    btVector3 f = toBt(force);
    switch (mode) {
    case NX_FORCE: body->applyCentralForce(f); break;
    // Example: an acceleration of 2 on a mass of 3 is a force of 6. Forces act at the next step,
    // so the cached velocity changes only for impulses and velocity changes.
    case NX_ACCELERATION: body->applyCentralForce(f * mass); break;
    case NX_IMPULSE: body->applyCentralImpulse(f); break;
    case NX_VELOCITY_CHANGE: body->setLinearVelocity(body->getLinearVelocity() + f * body->getLinearFactor()); break;
    default:
        REPORT(NXE_INVALID_PARAMETER, "addForce: unknown force mode %d", int(mode));
        return;
    }
    linearVelocity = toNx(body->getLinearVelocity());
    velocitiesChanged = true;
    // The change is already on the body when wakeUp runs its own checks.
    if (wakeup) wakeUp();
}

void NxActor::addTorque(const NxVec3& torque, NxForceMode mode, bool wakeup) {
    if (!writable("addTorque") || !needsBody("addTorque")) return;
    if (!torque.isFinite()) {
        REPORT(NXE_INVALID_PARAMETER, "addTorque: not finite");
        return;
    }
    btVector3 t = toBt(torque);
    switch (mode) {
    case NX_FORCE: body->applyTorque(t); break;
    // Acceleration becomes torque through the world inertia tensor, the inverse of Bullet's
    // inverse tensor.
    case NX_ACCELERATION: body->applyTorque(body->getInvInertiaTensorWorld().inverse() * t); break;
    case NX_IMPULSE: body->applyTorqueImpulse(t); break;
    case NX_VELOCITY_CHANGE: body->setAngularVelocity(body->getAngularVelocity() + t * body->getAngularFactor()); break;
    default:
        REPORT(NXE_INVALID_PARAMETER, "addTorque: unknown force mode %d", int(mode));
        return;
    }
    angularVelocity = toNx(body->getAngularVelocity());
    velocitiesChanged = true;
    if (wakeup) wakeUp();
}

void NxActor::wakeUp(NxReal counter) {
    if (!writable("wakeUp") || !needsBody("wakeUp")) return;
    // A counter of 0 is accepted: the body wakes but may sleep at the next check.
    if (!std::isfinite(counter) || counter < 0) {
        REPORT(NXE_INVALID_PARAMETER, "wakeUp: the wake counter must be a finite value of 0 or more");
        return;
    }
    applyWakeCounter(counter);
    sleeping = false;
}

// Velocities are zeroed in Bullet and in the cache, and the sensors sleep with the body, so
// followBody leaves them alone until it wakes.
void NxActor::putToSleep() {
    if (!writable("putToSleep") || !needsBody("putToSleep")) return;
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->forceActivationState(ISLAND_SLEEPING);
    for (NxShape* s : shapes)
        if (s->object) s->object->forceActivationState(ISLAND_SLEEPING);
    sensorsAsleep = true;
    linearVelocity.zero();
    angularVelocity.zero();
    sleeping = true;
}
