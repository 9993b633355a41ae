#include "platform/physx/nx_wheel.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/physx/nx_scene_impl.h"
#include "platform/physx/nx_sdk.h"

namespace {

bool finite(NxReal v) { return std::isfinite(v); }

// Bisection steps of the implicit tire solve: the slip left is found to
// 2^-20 of the free slip, far below anything the step can show.
constexpr int kTireBisections = 20;
// Passes over the contact, brake and tire rows in each sub-step.
constexpr int kSolverPasses = 8;

// The inverse mass a body shows at a point along a direction, with its frozen
// axes taken out. Null bodies (static ground) show none.
btScalar inverseMassAlong(const btRigidBody* body, const btVector3& offset, const btVector3& direction) {
    if (body == nullptr) return 0;
    btScalar k = body->getInvMass() * (direction * body->getLinearFactor()).dot(direction);
    btVector3 arm = offset.cross(direction);
    k += ((body->getInvInertiaTensorWorld() * arm) * body->getAngularFactor()).dot(arm);
    return k;
}

btVector3 velocityAt(const btRigidBody* body, const btVector3& offset) {
    return body ? body->getVelocityInLocalPoint(offset) : btVector3(0, 0, 0);
}

// The ground a wheel may stand on: the closest shape of another actor that
// the wheel's shape group collides with and that answers contacts.
struct GroundRay : NxClosestShapeRay {
    const NxActor* self;
    NxU32 collideRow;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        NxObjectRecord* r = recordOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return r != nullptr && r->actor != self && !r->trigger && !r->actor->released &&
               (r->groupBits & collideRow) != 0;
    }

    bool accepts(const NxShape& s) const override {
        return !s.isTrigger() && !s.responseDisabled() && !s.getFlag(NX_SF_DISABLE_COLLISION) &&
               !s.getActor().readActorFlag(NX_AF_DISABLE_RESPONSE) && ((collideRow >> s.getGroup()) & 1u);
    }
};

}  // namespace

// Descriptions.

bool NxSpringDesc::isValid() const {
    return finite(spring) && spring >= 0 && finite(damper) && damper >= 0 && finite(targetValue) &&
           targetValue >= 0 && targetValue <= 1;
}

bool NxTireFunctionDesc::isValid() const {
    return finite(extremumSlip) && extremumSlip > 0 && finite(asymptoteSlip) && asymptoteSlip > extremumSlip &&
           finite(extremumValue) && extremumValue >= 0 && finite(asymptoteValue) && asymptoteValue >= 0 &&
           finite(stiffnessFactor) && stiffnessFactor >= 0;
}

NxReal NxTireFunctionDesc::hermiteEval(NxReal slip) const {
    const NxReal s = std::fabs(slip);
    NxReal value;
    if (s < extremumSlip) {
        // Steepest at no slip, flat at the extremum.
        const NxReal rest = 1 - s / extremumSlip;
        value = extremumValue * (1 - rest * rest * rest);
    } else if (s < asymptoteSlip) {
        const NxReal t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
        value = extremumValue + (asymptoteValue - extremumValue) * t * t * (3 - 2 * t);
    } else {
        value = asymptoteValue;
    }
    return value * stiffnessFactor;
}

bool NxWheelShapeDesc::isValid() const {
    return NxShapeDesc::isValid() && finite(radius) && radius > 0 && finite(suspensionTravel) &&
           suspensionTravel >= 0 && suspension.isValid() && longitudalTireForceFunction.isValid() &&
           lateralTireForceFunction.isValid() && finite(inverseWheelMass) && inverseWheelMass > 0 &&
           finite(motorTorque) && finite(brakeTorque) && brakeTorque >= 0 && finite(steerAngle) &&
           wheelContactModify == nullptr;
}

// Shape.

NxWheelShape::NxWheelShape(NxActor* owner, const NxWheelShapeDesc& desc, NxU32 id)
    : NxShape(owner, desc, id),
      radius(desc.radius),
      suspensionTravel(desc.suspensionTravel),
      suspension(desc.suspension),
      longitudinal(desc.longitudalTireForceFunction),
      lateral(desc.lateralTireForceFunction),
      inverseWheelMass(desc.inverseWheelMass),
      wheelFlags(desc.wheelFlags),
      motorTorque(desc.motorTorque),
      brakeTorque(desc.brakeTorque),
      steerAngle(desc.steerAngle) {}

bool NxWheelShape::accepts(bool valueOk, const char* what) const {
    if (!actor->getScene().checkWritable(what)) return false;
    if (valueOk) return true;
    nxReportError(actor->getScene().output(), NXE_INVALID_PARAMETER, __FILE__, __LINE__, "%s: invalid value", what);
    return false;
}

void NxWheelShape::setMotorTorque(NxReal torque) {
    if (accepts(finite(torque), "setMotorTorque")) motorTorque = torque;
}

void NxWheelShape::setBrakeTorque(NxReal torque) {
    if (accepts(finite(torque) && torque >= 0, "setBrakeTorque")) brakeTorque = torque;
}

void NxWheelShape::setSteerAngle(NxReal angle) {
    if (accepts(finite(angle), "setSteerAngle")) steerAngle = angle;
}

NxShape* NxWheelShape::getContact(NxWheelContactData& data) const {
    data = published.ground ? published.contact : NxWheelContactData();
    return published.ground;
}

void NxWheelShape::publish() {
    // A body that has fallen asleep rests on its contact, and the wheel rests
    // with it: a trace of spin left from the landing would otherwise turn the
    // drawn tire for as long as it sleeps.
    if (actor->isSleeping()) live.axleSpeed = 0;
    published = live;
}

void NxWheelShape::forgetShape(const NxShape* shape) {
    if (live.ground == shape) {
        live.ground = nullptr;
        live.contact = NxWheelContactData();
    }
    if (published.ground == shape) {
        published.ground = nullptr;
        published.contact = NxWheelContactData();
    }
}

// The step. The wheel's rows are solved with gravity's share of the sub-step
// already in the velocities, so that the contact holds the weight of this
// sub-step and the tires grip under that load; that share is taken out again
// before Bullet adds it.
void NxWheelShape::step(NxReal dt) {
    btRigidBody* body = actor->rigidBody();
    if (body == nullptr || actor->released || !(dt > 0)) {
        live.ground = nullptr;
        live.contact = NxWheelContactData();
        return;
    }
    if (!body->isActive()) return;  // asleep: spin and contact stay as they were

    const NxMat34 pose = toNx(body->getWorldTransform()) * actor->getMassFrame().getInverseRT() * getLocalPose();
    const btVector3 centre = toBt(pose.t);
    btVector3 up = toBt(pose.M.getColumn(1)).normalized();
    const NxReal c = std::cos(steerAngle), s = std::sin(steerAngle);
    const btVector3 forward = toBt(pose.M * NxVec3(s, 0, c)).normalized();
    const btVector3 axle = toBt(pose.M * NxVec3(c, 0, -s)).normalized();
    const btScalar inverseInertia = inverseWheelMass;
    const btScalar inertia = 1 / inverseInertia;

    // The motor, implicitly over the step so that no torque overshoots its
    // no-load speed; the brake is a row below, so that it can hold the wheel
    // against the tire.
    btScalar spin = live.axleSpeed;
    if (motorTorque != 0) {
        const btScalar direction = motorTorque > 0 ? 1 : -1;
        const btScalar noLoad = kMotorSurfaceSpeed / radius;
        const btScalar gain = std::fabs(motorTorque) * inverseInertia * dt;
        const btScalar speed = spin * direction;  // along the torque
        btScalar next = speed;
        if (speed < 0) {
            next = speed + gain;  // against its turning the motor gives its full torque
            if (next > 0) next /= 1 + next / noLoad;
        } else if (speed < noLoad) {
            next = (speed + gain) / (1 + gain / noLoad);
        }
        spin = next * direction;
    }
    const btScalar brakeLimit = brakeTorque * dt;

    const btScalar reach = radius + suspensionTravel;
    GroundRay ray;
    // Bullet's default ray against convex shapes is approximate to a few
    // hundredths, enough to lift a resting wheel off its contact now and then.
    ray.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    ray.self = actor;
    ray.collideRow = getFlag(NX_SF_DISABLE_COLLISION) || actor->readActorFlag(NX_AF_DISABLE_COLLISION)
                         ? 0
                         : actor->getScene().collisionRow(getGroup());
    btDiscreteDynamicsWorld& world = actor->getScene().impl().world;
    if (ray.collideRow != 0) world.rayTest(centre, centre - up * reach, ray);
    if (ray.shape == nullptr) {
        // In the air the brake alone slows the wheel, never past standing still.
        const btScalar braking = brakeLimit * inverseInertia;
        spin = std::fabs(spin) <= braking ? 0 : spin - std::copysign(braking, spin);
        live.axleSpeed = float(spin);
        live.ground = nullptr;
        live.contact = NxWheelContactData();
        return;
    }

    const btScalar distance = ray.m_closestHitFraction * reach;
    btVector3 normal = ray.normal.normalized();
    if (normal.dot(up) < 0) normal = -normal;  // a back face seen from above
    const btVector3 point = centre - up * distance;
    btRigidBody* ground = btRigidBody::upcast(const_cast<btCollisionObject*>(ray.m_collisionObject));
    if (ground != nullptr && !(ground->getInvMass() > 0)) ground = nullptr;

    const btVector3 armA = point - body->getCenterOfMassPosition();
    const btVector3 armB = ground ? point - ground->getCenterOfMassPosition() : btVector3(0, 0, 0);
    const btVector3 gravityA = body->getTotalForce() * body->getInvMass() * dt * body->getLinearFactor();
    const btVector3 gravityB =
        ground ? ground->getTotalForce() * ground->getInvMass() * dt * ground->getLinearFactor() : btVector3(0, 0, 0);
    body->setLinearVelocity(body->getLinearVelocity() + gravityA);
    if (ground) ground->setLinearVelocity(ground->getLinearVelocity() + gravityB);

    // The tire directions in the ground's plane.
    btVector3 along = forward - normal * forward.dot(normal);
    if (along.length2() < 1e-8f) along = normal.cross(axle);
    along.normalize();
    const btVector3 across = normal.cross(along);

    auto relative = [&](const btVector3& direction) {
        return (velocityAt(body, armA) - velocityAt(ground, armB)).dot(direction);
    };
    auto push = [&](const btVector3& impulse) {  // on the wheel's actor; the ground takes the opposite
        body->applyImpulse(impulse, armA);
        if (ground) ground->applyImpulse(-impulse, armB);
    };
    const btScalar kNormal = inverseMassAlong(body, armA, normal) + inverseMassAlong(ground, armB, normal);
    const btScalar kAlong = inverseMassAlong(body, armA, along) + inverseMassAlong(ground, armB, along) +
                            radius * radius * inverseInertia;
    const btScalar kAcross = inverseMassAlong(body, armA, across) + inverseMassAlong(ground, armB, across);

    // Suspension within its travel: a spring-damper solved implicitly over
    // the step, pushing along the contact normal.
    btScalar load = 0;
    const btScalar upness = std::max<btScalar>(normal.dot(up), btScalar(0.05));
    if (suspensionTravel > 0 && (suspension.spring > 0 || suspension.damper > 0) && kNormal > 0) {
        const btScalar compression = std::min<btScalar>(reach - distance, suspensionTravel);
        const btScalar stretch = compression - suspension.targetValue * suspensionTravel;
        const btScalar k = suspension.spring, damping = suspension.damper;
        const btScalar approach = relative(normal);
        btScalar impulse = dt * (k * stretch * upness - (k * dt + damping) * approach) /
                           (1 + dt * kNormal * (k * dt + damping));
        impulse = std::max<btScalar>(impulse, 0);
        push(normal * impulse);
        load += impulse;
    }

    // Within one radius the contact is rigid: no approach, and most of a
    // penetration beyond the slop is taken back each step.
    const bool rigid = distance <= radius;
    const btScalar penetration = (radius - distance) * upness;
    const btScalar separation =
        rigid ? std::max<btScalar>(penetration - kContactSlop, 0) * kContactCorrection / dt : 0;

    // Implicit tire impulse: with free slip f (no tire impulse at all), the
    // impulse x leaves slip f − k·x, and the tire can pass grip(f − k·x)·load.
    // The answer is where both meet; the impulse grows and the grip left
    // falls monotonically along σ = f − k·x, so bisection finds it.
    auto tireImpulse = [&](const NxTireFunctionDesc& curve, btScalar freeSlip, btScalar k, btScalar normalLoad) {
        const btScalar f = std::fabs(freeSlip);
        if (!(k > 0) || !(normalLoad > 0) || f == 0) return btScalar(0);
        btScalar lo = 0, hi = f;  // the slip left
        for (int i = 0; i < kTireBisections; ++i) {
            const btScalar sigma = (lo + hi) * 0.5f;
            const btScalar wanted = (f - sigma) / k;
            const btScalar grip = curve.hermiteEval(sigma) * kGripPerStiffness * normalLoad;
            (wanted > grip ? lo : hi) = sigma;
        }
        return std::copysign((f - hi) / k, freeSlip);
    };

    btScalar contactImpulse = 0, brakeImpulse = 0, alongImpulse = 0, acrossImpulse = 0;
    for (int pass = 0; pass < kSolverPasses; ++pass) {
        if (rigid && kNormal > 0) {
            const btScalar wanted = contactImpulse + (separation - relative(normal)) / kNormal;
            const btScalar next = std::max<btScalar>(wanted, 0);
            push(normal * (next - contactImpulse));
            contactImpulse = next;
        }
        const btScalar totalLoad = load + contactImpulse;
        // Longitudinal: the tread's speed over the ground; an impulse −x·along
        // on the actor turns the wheel by x·radius·inverseInertia.
        {
            const btScalar slip = relative(along) - spin * radius;
            const btScalar next = tireImpulse(longitudinal, slip + kAlong * alongImpulse, kAlong, totalLoad);
            push(-along * (next - alongImpulse));
            spin += (next - alongImpulse) * radius * inverseInertia;
            alongImpulse = next;
        }
        {
            const btScalar slip = relative(across);
            const btScalar next = tireImpulse(lateral, slip + kAcross * acrossImpulse, kAcross, totalLoad);
            push(-across * (next - acrossImpulse));
            acrossImpulse = next;
        }
        // Last in the pass: a brake that can hold the wheel leaves it standing.
        if (brakeLimit > 0) {
            const btScalar wanted = brakeImpulse - spin * inertia;
            const btScalar next = std::clamp<btScalar>(wanted, -brakeLimit, brakeLimit);
            spin = next == wanted ? 0 : spin + (next - brakeImpulse) * inverseInertia;
            brakeImpulse = next;
        }
    }

    body->setLinearVelocity(body->getLinearVelocity() - gravityA);
    if (ground) {
        ground->setLinearVelocity(ground->getLinearVelocity() - gravityB);
        if (contactImpulse + load > 0) ground->activate();
    }

    live.axleSpeed = float(spin);
    live.ground = ray.shape;
    NxWheelContactData& d = live.contact;
    d.contactPoint = toNx(point);
    d.contactNormal = toNx(normal);
    d.longitudalDirection = toNx(along);
    d.lateralDirection = toNx(across);
    d.contactForce = float((load + contactImpulse) / dt);
    d.longitudalSlip = float(relative(along) + gravityA.dot(along) - spin * radius);
    d.lateralSlip = float(relative(across) + gravityA.dot(across));
    d.longitudalImpulse = float(-alongImpulse);
    d.lateralImpulse = float(-acrossImpulse);
    d.otherShapeMaterialIndex = ray.shape->getMaterial();
    d.contactPosition = float(distance);
}

// Debug view.

void NxWheelShape::debugLines(std::vector<NxDebugLine>& lines, NxU32 colour) const {
    const NxMat34 pose = getGlobalPose();
    const NxReal c = std::cos(steerAngle), s = std::sin(steerAngle);
    const NxVec3 forward = pose.M * NxVec3(s, 0, c);
    const NxVec3 axle = pose.M * NxVec3(c, 0, -s);
    const NxVec3 up = pose.M.getColumn(1);
    const int segments = 16;
    NxVec3 previous;
    for (int i = 0; i <= segments; ++i) {
        const NxReal a = 2 * 3.14159265f * i / segments;
        const NxVec3 p = pose.t + (forward * std::cos(a) + up * std::sin(a)) * radius;
        if (i > 0) lines.push_back({previous, p, colour});
        previous = p;
    }
    lines.push_back({pose.t - axle * (radius * 0.5f), pose.t + axle * (radius * 0.5f), colour});
    // The ray: to the ground while the wheel touches it, its full reach in the air.
    const NxVec3 end = published.ground ? published.contact.contactPoint
                                        : pose.t - up * (radius + suspensionTravel);
    lines.push_back({pose.t, end, published.ground ? 0x00FF00u : 0xFF0000u});
}
