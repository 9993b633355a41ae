#include "game/character.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "engine/ge_camera.h"
#include "physics/physics_groups.h"
#include "physics/physx_wrapper.h"
#include "platform/glfw/glfw2.h"

KeyPoll pollKey = glfw2::getKey;
Character* character = nullptr;

namespace {

// Per physics step: the motor's torque ramp and the steering.
constexpr NxReal kTorqueStep = 100;
constexpr NxReal kTorqueLimit = 2000;
constexpr NxReal kBrakeTorque = 2000;
constexpr double kSteerStep = 0.05654866690393057;  // about 3.24 degrees

// The jump: a fifth of the velocity kept, plus this impulse against gravity.
constexpr NxReal kJumpVelocityShare = 0.2f;
constexpr NxReal kJumpImpulse = 4;

// A gravity surface's normal is taken within about 45.6 degrees of gravity,
// but not when it is gravity already (the surface the last turn was made on).
constexpr double kGravityAcceptance = 0.7;
constexpr NxReal kGravitySameWithin = 0.001f;

constexpr NxReal kTwoPi = 6.2831855f;

bool held(int key) { return pollKey(key) == glfw2::PRESS; }

// Rotation by angle about a unit axis, as a quaternion (x, y, z, w).
NxQuat axisAngle(const NxVec3& axis, NxReal angle) {
    const NxReal s = std::sin(angle / 2);
    return NxQuat(axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2));
}

NxMat33 rotationAboutX(NxReal r) {
    return NxMat33(NxVec3(1, 0, 0), NxVec3(0, std::cos(r), -std::sin(r)), NxVec3(0, std::sin(r), std::cos(r)));
}

NxMat33 rotationAboutY(NxReal s) {
    return NxMat33(NxVec3(std::cos(s), 0, std::sin(s)), NxVec3(0, 1, 0), NxVec3(-std::sin(s), 0, std::cos(s)));
}

}  // namespace

Character::Character(GeActor& prototype) : GeActor(prototype, kVehicleActorGroup) {
    // The vehicle owns the actor from now on; the model cache keeps the
    // prototype without one. Reports take userData as the GeActor part.
    prototype.actor = nullptr;
    actor->userData = static_cast<GeActor*>(this);
    gravityChangePending = 0;
    followSteer = 1;
    // The main loop may draw a frame before the first update.
    const NxMat34 identity;
    poseToMatrix(identity, glMatrix);
    setupWheel();
}

void Character::setupWheel() {
    NxScene& scene = *physXWrapper.scene;
    // Bouncy and frictionless: the body slides off what it touches, and all
    // grip comes from the wheel's tire functions.
    NxMaterialDesc materialDesc;
    materialDesc.restitution = 1.0f;
    materialDesc.staticFriction = 0;
    materialDesc.dynamicFriction = 0;
    materialDesc.staticFrictionV = 0;
    materialDesc.dynamicFrictionV = 0;
    materialDesc.dirOfAnisotropy = NxVec3(1, 0, 0);
    materialDesc.frictionCombineMode = NX_CM_AVERAGE;
    materialDesc.restitutionCombineMode = NX_CM_AVERAGE;
    bodyMaterial = scene.createMaterial(materialDesc);
    materialDesc.flags = NX_MF_DISABLE_FRICTION;
    wheelMaterial = scene.createMaterial(materialDesc);

    NxShape& boundingSphere = *actor->getShapes()[0];
    const NxReal radius = boundingSphere.isSphere()->getRadius();
    // The bounding sphere sits at the mesh's centre, which need not be the
    // actor's origin that the mesh is drawn and turned about.
    drawnRadius = radius + boundingSphere.getLocalPosition().magnitude();
    actor->setMaxAngularVelocity(0);

    visualShape = actor->getShapes()[1];
    visualShape->setMaterial(bodyMaterial->getMaterialIndex());
    visualShapeOrientation = visualShape->getLocalOrientation();

    // The level import moves it to the start marker.
    actor->setGlobalPosition(NxVec3(0, 0, 0));
    // Contacts never turn the body: only a gravity change does.
    actor->raiseBodyFlag(NX_BF_FROZEN_ROT);
    actor->setAngularDamping(0.5f);

    // The wheel's local Y (its ray runs along −Y) is the body's Z; its axle the body's X.
    NxWheelShapeDesc wheelDesc;
    wheelDesc.localPose.M = NxMat33(NxVec3(1, 0, 0), NxVec3(0, 0, -1), NxVec3(0, 1, 0));
    wheelDesc.localPose.t = NxVec3(0, 0, 0);
    wheelDesc.materialIndex = wheelMaterial->getMaterialIndex();
    wheelDesc.radius = radius;
    wheelDesc.suspensionTravel = 0;
    wheelDesc.suspension.spring = 0;
    wheelDesc.suspension.damper = 0;
    wheelDesc.suspension.targetValue = 0;
    wheelDesc.inverseWheelMass = 0.1f;
    wheelDesc.wheelFlags = 0;
    wheelDesc.motorTorque = 0;
    wheelDesc.brakeTorque = 0;
    wheelDesc.steerAngle = 0;
    wheelDesc.group = kCollisionShapeGroup;
    wheelDesc.density = 1.0f;
    wheelDesc.mass = -1.0f;
    NxShape* shape = actor->createShape(wheelDesc);
    wheel = shape != nullptr ? shape->isWheel() : nullptr;
    rollAngle = 0;
}

Character::~Character() {
    // The actor first, as the actor's own destruction would; then the
    // materials its shapes named.
    physXWrapper.scene->releaseActor(*actor);
    actor = nullptr;
    physXWrapper.scene->releaseMaterial(*bodyMaterial);
    physXWrapper.scene->releaseMaterial(*wheelMaterial);
}

void Character::update() {
    jumpedThisStep = 0;
    if (jumpRequested) {
        jumpRequested = 0;
        jumpNow();
    }
    if (gravityChangePending) {
        turnToGravity();
        gravityChangePending = 0;
    }
    updateWheelTransform();
    // The camera updated itself earlier in this step (it is an ancestor of the
    // world branch); its frustum follows the vehicle from here.
    if (camera != nullptr && camera->frustumActor != nullptr)
        camera->frustumActor->setGlobalPosition(actor->getGlobalPosition());
    drive();
    steer();
}

void Character::drive() {
    const NxReal t = wheel->getMotorTorque();
    NxReal motor = t;
    NxReal brake = 0;
    if (held('W')) {
        // W drives with negative torque; a wheel still driven backwards brakes first.
        if (t > 0) {
            motor = 0;
            brake = kBrakeTorque;
        } else if (t > -kTorqueLimit) {
            motor = t - kTorqueStep;
        }
    } else if (held('S')) {
        if (t < 0) {
            motor = 0;
            brake = kBrakeTorque;
        } else if (t < kTorqueLimit) {
            motor = t + kTorqueStep;
        }
    } else {
        // Released: the motor stops and the brake keeps its last value, so a
        // braking vehicle stays braked until W or S is pressed again.
        wheel->setMotorTorque(0);
        return;
    }
    actor->wakeUp(NX_SLEEP_INTERVAL);
    if (motor != t) wheel->setMotorTorque(motor);
    wheel->setBrakeTorque(brake);
    if (followSteer) GeCamera::followSteerAngle(wheel->getSteerAngle());
}

void Character::steer() {
    double change = 0;
    if (held('A')) {
        change = kSteerStep;
    } else if (held('D')) {
        change = -kSteerStep;
    } else {
        return;
    }
    // Unlimited, and it stays where it is left.
    wheel->setSteerAngle(static_cast<NxReal>(double(wheel->getSteerAngle()) + change));
}

void Character::turnToGravity() {
    const NxVec3 n = newGravityDirection;
    const NxVec3 g = physXWrapper.gravityDirection;

    // Up against the new gravity, the heading kept: the local Y projected
    // onto the plane normal to n.
    const NxVec3 u = actor->getGlobalOrientation().getColumn(1);
    NxVec3 x = n.cross(u);
    x.normalize();
    NxMat33 body;
    body.setColumn(0, x);
    body.setColumn(1, x.cross(n));
    body.setColumn(2, -n);
    actor->setGlobalOrientation(body);

    // The camera turns with the world by the rotation between the two gravities.
    NxVec3 axis = n.cross(g);
    axis.normalize();
    // Rounding must not take an accepted pair past the arc cosine's domain.
    const NxReal angle = std::acos(std::clamp(n.dot(g), -1.0f, 1.0f));
    GeCamera::turnOrientation(axisAngle(axis, angle));

    physXWrapper.setGravity(n);
}

void Character::updateWheelTransform() {
    rollAngle = static_cast<NxReal>(rollAngle + wheel->getAxleSpeed() / 60.0f);
    // Whole turns only, so the drawn wheel turns smoothly either way.
    while (rollAngle > kTwoPi) rollAngle -= kTwoPi;
    while (rollAngle < -kTwoPi) rollAngle += kTwoPi;

    const NxMat34 wheelPose = wheel->getGlobalPose();
    const NxReal s = wheel->getSteerAngle();
    NxVec3 a = wheel->getGlobalOrientation().getColumn(1);
    a.normalize();
    const NxMat33 steering(axisAngle(a, s));
    const NxMat33 roll = rotationAboutX(rollAngle);

    // The mesh in the wheel's frame, turned by the steering about the wheel's
    // vertical and rolled about its axle.
    NxMat34 drawn;
    drawn.M = steering * wheelPose.M * roll;
    drawn.t = wheelPose.t;
    poseToMatrix(drawn, glMatrix);

    visualShape->setGlobalOrientation(wheel->getGlobalOrientation() * rotationAboutY(s) * roll *
                                      visualShapeOrientation);
}

void Character::jump() {
    Character* self = character;
    if (self == nullptr) return;
    // Space arrives inside the buffer swap, while the step in flight
    // simulates and the actor may not be touched.
    if (physXWrapper.scene->isSimulating()) {
        self->jumpRequested = 1;
        return;
    }
    self->jumpNow();
}

void Character::jumpNow() {
    if (jumpedThisStep) return;
    NxWheelContactData contact;
    if (wheel->getContact(contact) == nullptr) return;
    jumpedThisStep = 1;
    const NxVec3 v = actor->getLinearVelocity();
    actor->addForce(v * kJumpVelocityShare - physXWrapper.gravityDirection * kJumpImpulse, NX_IMPULSE, true);
}

void Character::onContact(GeActor* other, uint32_t /*events*/, NxContactPair& pair) {
    if (other->actor->getGroup() != kGravitySurfaceActorGroup) return;
    NxContactStreamIterator it(pair.stream);
    if (!it.goNextPair() || !it.goNextPatch()) return;
    NxVec3 n = it.getPatchNormal();
    n.normalize();  // a zero normal stays zero and fails the test below

    const NxVec3 g = physXWrapper.gravityDirection;
    const NxReal along = n.dot(g);
    const bool differs = std::fabs(g.x - n.x) >= kGravitySameWithin || std::fabs(g.y - n.y) >= kGravitySameWithin ||
                         std::fabs(g.z - n.z) >= kGravitySameWithin;
    if (double(along) >= kGravityAcceptance && differs) {
        // The last accepted contact of a step wins.
        newGravityDirection = n;
        gravityChangePending = 1;
    }
}

void Character::render() {
    // Drawn whatever the frustum culling says: the camera always looks at it.
    // But an eye pulled in close by a wall or the floor, or one the tire has
    // rolled up to before the camera's next step, would see the tire from
    // inside or filling the picture: then it is left out, as third-person
    // games fade the player out, and its shadow still falls.
    if (actor != nullptr && camera != nullptr &&
        camera->isTooNear(NxVec3(glMatrix[12], glMatrix[13], glMatrix[14]), drawnRadius))
        return;
    if (actor != nullptr) {
        glPushMatrix();
        glMultMatrixf(glMatrix);
    }
    drawOwnGeometry();
    if (actor != nullptr) glPopMatrix();
}

void Character::renderShadowVolume(Light* light) {
    // Without an actor there is no pose to cast from.
    if (actor == nullptr) return;
    // It moves every step: its silhouettes are rebuilt for every light and frame.
    invalidateShadows();
    geometry->drawShadowVolume(glMatrix, light);
}
