#pragma once
// The wheel shape: a ray-cast wheel on a dynamic actor. It has no collision
// geometry of its own: each sub-step it casts a ray from its centre along its
// local −Y, of length radius + suspensionTravel, and where the ray meets a
// shape it may collide with, it pushes the actor off the ground (a rigid
// contact within one radius, the spring and damper beyond it) and passes its
// tire forces to the ground. Made by NxActor::createShape, owned and released
// by its actor; read from the last completed step, changed only while the
// scene does not simulate.
//
// The wheel's model, where the game leaves the choice:
// - Frame: the wheel rolls about its local X (the axle), its local Z turned by
//   the steer angle about its local Y is forward. A positive axle speed rolls
//   the wheel towards +forward; a negative motor torque drives it towards
//   −forward, which is ahead for the game's vehicle (its wheel's forward is
//   the actor's −Y, its heading the actor's +Y).
// - Spin: inverseWheelMass is the inverse of the wheel's moment of inertia
//   about its axle. The motor and brake torques and the tire's reaction turn
//   it. The motor's torque falls off linearly with the wheel's speed in the
//   torque's direction and vanishes where the tread runs at
//   kMotorSurfaceSpeed, as an electric motor's does at its no-load speed.
//   Without that, the game's torque, about a hundred times what the tire can
//   pass to the ground, would spin the wheel without bound, and a released
//   wheel would go on pushing its actor for a minute. A wheel that the motor
//   does not drive rolls freely.
// - Tire: slip is measured in units per second: longitudinal slip is the
//   ground speed of the tread along forward (the contact's speed minus the
//   wheel's surface speed), lateral slip the contact's speed along the axle.
//   Each tire function maps |slip| to a grip per unit of load, curve ×
//   stiffnessFactor × kGripPerStiffness: the default functions grip with
//   three times the wheel's load at the extremum and one and a half times
//   when sliding.
// - Solver: in each sub-step, before Bullet integrates, the ground contact, the
//   brake and both tire directions are solved together as impulses over the
//   actor, the wheel's spin and a dynamic ground body. Each tire impulse is
//   the implicit solution of "impulse = grip(slip left after it) × load", so
//   the stiff default curves stay stable at 0.02 s steps.

#include <vector>

#include "platform/physx/nx_shape.h"

struct NxDebugLine;

// The spring and damper of a wheel's suspension.
class NxSpringDesc {
public:
    NxReal spring = 0;       // force per unit of compression
    NxReal damper = 0;       // force per unit of compression speed
    NxReal targetValue = 0;  // rest compression, as a fraction of suspensionTravel (0 to 1)

    void setToDefault() { *this = NxSpringDesc(); }
    bool isValid() const;
};

// A tire force function: grip rises from 0 at slip 0 to extremumValue at
// extremumSlip with zero slope there, falls to asymptoteValue at
// asymptoteSlip with zero slope, and stays there; all times stiffnessFactor.
class NxTireFunctionDesc {
public:
    NxReal extremumSlip = 1.0f;
    NxReal extremumValue = 0.02f;
    NxReal asymptoteSlip = 2.0f;
    NxReal asymptoteValue = 0.01f;
    NxReal stiffnessFactor = 1000000.0f;  // 0: no grip in this direction

    void setToDefault() { *this = NxTireFunctionDesc(); }
    bool isValid() const;
    // The curve at |slip|, times stiffnessFactor.
    NxReal hermiteEval(NxReal slip) const;
};

// Per-contact modification callbacks are not offered: descriptions must leave it null.
class NxUserWheelContactModify;

class NxWheelShapeDesc : public NxShapeDesc {
public:
    NxWheelShapeDesc() : NxShapeDesc(NX_SHAPE_WHEEL) {
        shapeFlags = NX_SF_VISUALIZATION | NX_SF_CLOTH_TWOWAY | NX_SF_SOFTBODY_TWOWAY;
    }
    bool isValid() const override;
    void setToDefault() { *this = NxWheelShapeDesc(); }

    NxReal radius = 1;
    NxReal suspensionTravel = 1;
    NxSpringDesc suspension;
    NxTireFunctionDesc longitudalTireForceFunction;
    NxTireFunctionDesc lateralTireForceFunction;
    NxReal inverseWheelMass = 1;
    NxU32 wheelFlags = 0;  // kept; no flag changes the wheel
    NxReal motorTorque = 0;
    NxReal brakeTorque = 0;  // not negative
    NxReal steerAngle = 0;   // radians
    NxUserWheelContactModify* wheelContactModify = nullptr;
};

// What a wheel touched in the last step.
struct NxWheelContactData {
    NxVec3 contactPoint;          // world position where the ray met the ground
    NxVec3 contactNormal;         // the ground's normal there
    NxVec3 longitudalDirection;   // forward, in the ground's plane
    NxVec3 lateralDirection;      // the axle, in the ground's plane
    NxReal contactForce = 0;      // normal force on the wheel
    NxReal longitudalSlip = 0;    // units per second, after the step's impulses
    NxReal lateralSlip = 0;
    NxReal longitudalImpulse = 0; // tire impulses of the step, along the directions above
    NxReal lateralImpulse = 0;
    NxMaterialIndex otherShapeMaterialIndex = 0;
    NxReal contactPosition = 0;   // distance from the wheel's centre to the contact, along the ray
};

class NxWheelShape : public NxShape {
public:
    // Grip per unit of load, per unit of tire-curve value × stiffnessFactor.
    static constexpr NxReal kGripPerStiffness = 1.5e-4f;
    // Tread speed (units per second) at which the motor's torque has fallen to nothing.
    static constexpr NxReal kMotorSurfaceSpeed = 15.0f;
    // Penetration of the rigid contact left uncorrected (a resting wheel
    // keeps touching), and the share of the rest corrected per step.
    static constexpr NxReal kContactSlop = 0.005f;
    static constexpr NxReal kContactCorrection = 0.2f;

    NxWheelShape(NxActor* owner, const NxWheelShapeDesc& desc, NxU32 creationId);

    NxReal getRadius() const { return radius; }
    NxReal getSuspensionTravel() const { return suspensionTravel; }
    NxSpringDesc getSuspension() const { return suspension; }
    NxTireFunctionDesc getLongitudalTireForceFunction() const { return longitudinal; }
    NxTireFunctionDesc getLateralTireForceFunction() const { return lateral; }
    NxReal getInverseWheelMass() const { return inverseWheelMass; }
    NxU32 getWheelFlags() const { return wheelFlags; }

    void setMotorTorque(NxReal torque);
    NxReal getMotorTorque() const { return motorTorque; }
    void setBrakeTorque(NxReal torque);
    NxReal getBrakeTorque() const { return brakeTorque; }
    void setSteerAngle(NxReal angle);
    NxReal getSteerAngle() const { return steerAngle; }
    // Radians per second about the axle.
    NxReal getAxleSpeed() const { return published.axleSpeed; }

    // The shape touched in the last step, with the contact's data; null (and
    // the data cleared) when the wheel is in the air.
    NxShape* getContact(NxWheelContactData& data) const;

    bool bearsMass() const override { return false; }
    NxReal volume() const override { return 0; }
    NxVec3 unitInertia() const override { return NxVec3(); }

    // Layer-internal. step runs on the worker in each sub-step; publish copies
    // the result for the main thread after the step; forgetShape drops a
    // released shape that the wheel may still name as its ground.
    void step(NxReal dt);
    void publish();
    void forgetShape(const NxShape* shape);
    // Outline, axle and ray for the debug view.
    void debugLines(std::vector<NxDebugLine>& lines, NxU32 colour) const;

protected:
    void buildCollisionShape() override {}

private:
    struct State {
        NxReal axleSpeed = 0;
        NxShape* ground = nullptr;
        NxWheelContactData contact;
    };
    // Reports and refuses a change while the scene simulates or with a bad value.
    bool accepts(bool valueOk, const char* what) const;

    NxReal radius;
    NxReal suspensionTravel;
    NxSpringDesc suspension;
    NxTireFunctionDesc longitudinal;
    NxTireFunctionDesc lateral;
    NxReal inverseWheelMass;
    NxU32 wheelFlags;
    NxReal motorTorque;
    NxReal brakeTorque;
    NxReal steerAngle;
    State live;       // the worker's, during a step
    State published;  // the main thread's, from the last completed step
};
