#pragma once
// A test world for the wheel shape: a scene with gravity 20 along −Z and
// 0.02 s steps, and the player's tire built on the physics layer the way the
// game builds its vehicle: a bounding sphere (shape group 1, no response), a
// convex visual shape, frozen rotation, density 1, linear damping 2, and the
// wheel with the game's constants. drive() and steer() follow the game's
// per-step driving rules; jump() and turnGravity() its jump and re-orientation.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics/memory_buffers.h"  // MemoryWriteBuffer / MemoryReadBuffer for cooking
#include "platform/physx/nx_physics.h"

struct RecordingOutput : NxUserOutputStream {
    std::vector<std::string> errors;
    void reportError(NxErrorCode, const char* message, const char*, int) override { errors.push_back(message); }
    NxAssertResponse reportAssertViolation(const char*, const char*, int) override { return NX_AR_CONTINUE; }
    void print(const char*) override {}
};

enum class Pedal { None, Forward, Back };

class WheelWorld : public ::testing::Test {
protected:
    static constexpr NxReal kRadius = 0.6f;
    static constexpr NxReal kHalfWidth = 0.25f;
    static constexpr double kSteerStep = 0.05654866690393057;

    void SetUp() override {
        sdk = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, nullptr, &output);
        ASSERT_NE(sdk, nullptr);
        NxSceneDesc desc;
        desc.gravity = NxVec3(0, 0, -20);
        scene = sdk->createScene(desc);
        ASSERT_NE(scene, nullptr);
        scene->setTiming(0.02f, 8, NX_TIMESTEP_FIXED);
        // The game's table: bounding spheres touch nothing solid.
        scene->setGroupCollisionFlag(1, 1, false);
        scene->setGroupCollisionFlag(0, 1, false);
        cooking = NxGetCookingLib(NX_PHYSICS_SDK_VERSION);
        ASSERT_TRUE(cooking->NxInitCooking(nullptr, &output));
    }
    void TearDown() override {
        if (cooking) cooking->NxCloseCooking();
        if (sdk) sdk->release();
    }

    // A static box with its pose.
    NxActor* staticBox(const NxVec3& halfExtents, const NxMat34& pose, NxCollisionGroup group = 0) {
        NxBoxShapeDesc box;
        box.dimensions = halfExtents;
        box.group = group;
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        actor.globalPose = pose;
        return scene->createActor(actor);
    }
    // A floor whose top face lies at z = top.
    NxActor* floor(NxReal top = 0, NxReal thickness = 1, NxReal halfSize = 200) {
        NxMat34 pose;
        pose.t = NxVec3(0, 0, top - thickness / 2);
        return staticBox(NxVec3(halfSize, halfSize, thickness / 2), pose);
    }

    NxConvexMesh* tireHull() {
        // A sixteen-sided cylinder about X, inside the bounding sphere.
        std::vector<NxVec3> points;
        const NxReal hullRadius = 0.54f;
        for (int i = 0; i < 16; ++i) {
            NxReal a = 2 * 3.14159265f * i / 16;
            for (NxReal x : {-kHalfWidth, kHalfWidth})
                points.push_back(NxVec3(x, hullRadius * std::cos(a), hullRadius * std::sin(a)));
        }
        NxConvexMeshDesc desc;
        desc.numVertices = NxU32(points.size());
        desc.pointStrideBytes = sizeof(NxVec3);
        desc.points = points.data();
        desc.flags = NX_CF_COMPUTE_CONVEX;
        MemoryWriteBuffer out;
        if (!cooking->NxCookConvexMesh(desc, out)) return nullptr;
        MemoryReadBuffer in(out.bytes, out.size);
        return sdk->createConvexMesh(in);
    }

    // Builds the tire at position (its centre), awake, as the game's start-up leaves it.
    void buildTire(const NxVec3& position) {
        NxConvexMesh* hull = tireHull();
        ASSERT_NE(hull, nullptr);
        NxSphereShapeDesc bounding;
        bounding.radius = kRadius;
        bounding.shapeFlags = (bounding.shapeFlags & ~NxU32(NX_SF_VISUALIZATION)) | NX_SF_DISABLE_RESPONSE;
        bounding.group = 1;
        bounding.mass = 0;
        NxConvexShapeDesc visual;
        visual.meshData = hull;
        NxBodyDesc body;
        body.linearDamping = 2.0f;
        NxActorDesc desc;
        desc.shapes = {&bounding, &visual};
        desc.body = &body;
        desc.density = 1.0f;
        desc.group = 1;
        tire = scene->createActor(desc);
        ASSERT_NE(tire, nullptr);

        NxMaterialDesc m;
        m.restitution = 1.0f;
        bodyMaterial = scene->createMaterial(m);
        m.flags = NX_MF_DISABLE_FRICTION;
        wheelMaterial = scene->createMaterial(m);
        ASSERT_TRUE(bodyMaterial && wheelMaterial);

        const NxReal radius = tire->getShapes()[0]->isSphere()->getRadius();
        tire->setMaxAngularVelocity(0);
        visualShape = tire->getShapes()[1];
        visualShape->setMaterial(bodyMaterial->getMaterialIndex());
        visualOrientation = visualShape->getLocalOrientation();
        tire->setGlobalPosition(NxVec3(0, 0, 0));
        tire->raiseBodyFlag(NX_BF_FROZEN_ROT);
        tire->setAngularDamping(0.5f);

        NxWheelShapeDesc w;
        w.localPose.M = NxMat33(NxVec3(1, 0, 0), NxVec3(0, 0, -1), NxVec3(0, 1, 0));
        w.materialIndex = wheelMaterial->getMaterialIndex();
        w.radius = radius;
        w.suspensionTravel = 0;
        w.inverseWheelMass = 0.1f;
        NxShape* shape = tire->createShape(w);
        ASSERT_NE(shape, nullptr);
        wheel = shape->isWheel();
        ASSERT_NE(wheel, nullptr);

        tire->setGlobalPosition(position);
        tire->wakeUp();
    }

    // The game's per-step driving: the torque ramp, the brake and the steering.
    void drive(Pedal pedal, int steering = 0) {
        const NxReal t = wheel->getMotorTorque();
        if (pedal == Pedal::Forward) {
            tire->wakeUp(NX_SLEEP_INTERVAL);
            if (t > 0) {
                wheel->setMotorTorque(0);
                wheel->setBrakeTorque(2000);
            } else {
                if (t > -2000) wheel->setMotorTorque(t - 100);
                wheel->setBrakeTorque(0);
            }
        } else if (pedal == Pedal::Back) {
            tire->wakeUp(NX_SLEEP_INTERVAL);
            if (t < 0) {
                wheel->setMotorTorque(0);
                wheel->setBrakeTorque(2000);
            } else {
                if (t < 2000) wheel->setMotorTorque(t + 100);
                wheel->setBrakeTorque(0);
            }
        } else {
            wheel->setMotorTorque(0);
        }
        if (steering != 0)
            wheel->setSteerAngle(float(double(wheel->getSteerAngle()) + steering * kSteerStep));
    }

    // The drawn wheel's roll and the visual shape turned with it, as the
    // game's wheel transform does every step.
    void turnVisualShape() {
        rollAngle = float(rollAngle + wheel->getAxleSpeed() / 60.0f);
        while (rollAngle > 6.2831855f) rollAngle -= 6.2831855f;
        while (rollAngle < -6.2831855f) rollAngle += 6.2831855f;
        const NxReal s = wheel->getSteerAngle(), r = rollAngle;
        NxMat33 steer(NxVec3(std::cos(s), 0, std::sin(s)), NxVec3(0, 1, 0), NxVec3(-std::sin(s), 0, std::cos(s)));
        NxMat33 roll(NxVec3(1, 0, 0), NxVec3(0, std::cos(r), -std::sin(r)), NxVec3(0, std::sin(r), std::cos(r)));
        visualShape->setGlobalOrientation(wheel->getGlobalOrientation() * steer * roll * visualOrientation);
    }

    // One game step: update (driving), then a 0.02 s step fetched at once.
    // Every step checks that nothing has blown up.
    void step(Pedal pedal = Pedal::None, int steering = 0) {
        turnVisualShape();
        drive(pedal, steering);
        scene->simulate(0.02f);
        scene->flushStream();
        ASSERT_TRUE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
        const NxVec3 v = tire->getLinearVelocity();
        ASSERT_TRUE(tire->getGlobalPosition().isFinite() && v.isFinite() && std::isfinite(wheel->getAxleSpeed()));
        ASSERT_LT(v.magnitude(), 100.0f);
        maxSpeed = std::max(maxSpeed, v.magnitude());
    }
    // Steps without the game's driving rules: the wheel keeps what it is given.
    void plainSteps(int count) {
        for (int i = 0; i < count; ++i) {
            scene->simulate(0.02f);
            scene->flushStream();
            ASSERT_TRUE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
        }
    }
    void steps(int count, Pedal pedal = Pedal::None, int steering = 0) {
        for (int i = 0; i < count && !HasFatalFailure(); ++i) step(pedal, steering);
    }

    // Where the driven tire heads: against the wheel's forward, which a
    // negative (driving) torque rolls it away from.
    NxVec3 heading() const {
        const NxReal s = wheel->getSteerAngle();
        NxVec3 forward = wheel->getGlobalOrientation() * NxVec3(std::sin(s), 0, std::cos(s));
        return -forward;
    }

    // The game's jump: a fifth of the velocity plus 4 against gravity, with ground contact only.
    bool jump() {
        NxWheelContactData data;
        if (wheel->getContact(data) == nullptr) return false;
        tire->addForce(tire->getLinearVelocity() * 0.2f - gravityDirection * 4.0f, NX_IMPULSE);
        return true;
    }

    // The game's gravity change to a unit normal n.
    void turnGravity(const NxVec3& n) {
        const NxVec3 u = tire->getGlobalOrientation().getColumn(1);
        NxVec3 x = n.cross(u);
        x.normalize();
        const NxVec3 y = x.cross(n);
        const NxVec3 z = -n;
        NxMat33 m;
        m.setColumn(0, x);
        m.setColumn(1, y);
        m.setColumn(2, z);
        tire->setGlobalOrientation(m);
        gravityDirection = n;
        scene->setGravity(n * 20.0f);
    }

    RecordingOutput output;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
    NxCookingInterface* cooking = nullptr;
    NxActor* tire = nullptr;
    NxShape* visualShape = nullptr;
    NxMat33 visualOrientation;
    NxWheelShape* wheel = nullptr;
    NxMaterial* bodyMaterial = nullptr;
    NxMaterial* wheelMaterial = nullptr;
    NxVec3 gravityDirection = NxVec3(0, 0, -1);
    NxReal rollAngle = 0;
    NxReal maxSpeed = 0;
};
