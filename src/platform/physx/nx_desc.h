#pragma once
// Descriptions: plain records with defaults from their constructors, checked
// by isValid before anything is made from them. The scene copies what it needs
// at creation; a description may be changed or dropped afterwards.
//
// Conventions of this layer where the game leaves the choice:
// - A shape's mass is NxShapeDesc::mass when positive, else the actor's
//   density × the shape's density × its volume. Trigger shapes and triangle
//   meshes carry no mass. A body with NxBodyDesc::mass > 0 takes that mass, the
//   shapes then only give its centre and inertia.
// - Friction: Bullet knows one coefficient per contact; the layer uses the
//   combined dynamic friction (static friction is stored and reported only).

#include <vector>

#include "platform/physx/nx_math.h"

class NxConvexMesh;
class NxTriangleMesh;
class NxUserContactReport;
class NxUserTriggerReport;

class NxMaterialDesc {
public:
    NxReal dynamicFriction = 0;
    NxReal staticFriction = 0;
    NxReal restitution = 0;
    NxReal dynamicFrictionV = 0;  // anisotropic friction: stored, not simulated
    NxReal staticFrictionV = 0;
    NxVec3 dirOfAnisotropy = NxVec3(1, 0, 0);
    NxU32 flags = 0;  // NxMaterialFlag
    NxCombineMode frictionCombineMode = NX_CM_AVERAGE;
    NxCombineMode restitutionCombineMode = NX_CM_AVERAGE;

    void setToDefault() { *this = NxMaterialDesc(); }
    bool isValid() const;
};

class NxShapeDesc {
public:
    virtual ~NxShapeDesc() = default;

    NxShapeType getType() const { return type; }
    virtual bool isValid() const;

    NxMat34 localPose;                        // the shape in its actor's frame
    NxU32 shapeFlags = NX_SF_VISUALIZATION;   // NxShapeFlag and NxTriggerFlag bits
    NxCollisionGroup group = 0;               // 0 to 31
    NxMaterialIndex materialIndex = 0;
    NxReal mass = -1;                         // see the header comment
    NxReal density = 1;
    void* userData = nullptr;
    const char* name = nullptr;

protected:
    explicit NxShapeDesc(NxShapeType t) : type(t) {}
    NxShapeDesc(const NxShapeDesc&) = default;
    NxShapeDesc& operator=(const NxShapeDesc&) = default;

private:
    NxShapeType type;
};

class NxSphereShapeDesc : public NxShapeDesc {
public:
    NxSphereShapeDesc() : NxShapeDesc(NX_SHAPE_SPHERE) {}
    bool isValid() const override;
    NxReal radius = 1;
};

class NxBoxShapeDesc : public NxShapeDesc {
public:
    NxBoxShapeDesc() : NxShapeDesc(NX_SHAPE_BOX) {}
    bool isValid() const override;
    NxVec3 dimensions = NxVec3(1, 1, 1);  // half extents; zero along an axis makes a flat box
};

class NxConvexShapeDesc : public NxShapeDesc {
public:
    NxConvexShapeDesc() : NxShapeDesc(NX_SHAPE_CONVEX) {}
    bool isValid() const override;
    NxConvexMesh* meshData = nullptr;  // not owned: made by the SDK
    NxU32 meshFlags = 0;
};

class NxTriangleMeshShapeDesc : public NxShapeDesc {
public:
    NxTriangleMeshShapeDesc() : NxShapeDesc(NX_SHAPE_MESH) {}
    bool isValid() const override;
    NxTriangleMesh* meshData = nullptr;  // not owned: made by the SDK
    NxU32 meshFlags = 0;
};

// The wheel shape's description, NxWheelShapeDesc, lives with its shape in
// nx_wheel.h; a wheel needs a dynamic actor.

class NxBodyDesc {
public:
    NxMat34 massLocalPose;            // used only with massSpaceInertia
    NxVec3 massSpaceInertia;          // zero: computed from the shapes
    NxReal mass = 0;                  // zero: from the actor's density
    NxVec3 linearVelocity;
    NxVec3 angularVelocity;
    NxReal wakeUpCounter = NX_SLEEP_INTERVAL;
    NxReal linearDamping = 0;
    NxReal angularDamping = 0.05f;
    NxReal maxAngularVelocity = -1;   // negative: the scene default, 7 rad/s
    NxReal sleepLinearVelocity = -1;  // negative: the default, 0.15
    NxReal sleepAngularVelocity = -1; // negative: the default, 0.14
    NxU32 flags = 0;                  // NxBodyFlag

    void setToDefault() { *this = NxBodyDesc(); }
    bool isValid() const;
};

class NxActorDesc {
public:
    std::vector<NxShapeDesc*> shapes;  // not owned
    const NxBodyDesc* body = nullptr;  // null: a static actor
    NxReal density = 0;
    NxMat34 globalPose;
    NxU32 flags = 0;  // NxActorFlag
    NxActorGroup group = 0;
    void* userData = nullptr;
    const char* name = nullptr;

    void setToDefault() { *this = NxActorDesc(); }
    // The checks, each reported by validityProblem: a finite pose, at least one
    // shape, every shape valid, a triangle mesh only on a static actor, a
    // wheel only on a dynamic one, a body
    // that is valid and has a positive mass or a positive density with a
    // mass-bearing shape (a sphere, a convex mesh or a box that is not flat).
    bool isValid() const { return validityProblem() == nullptr; }
    // Null when valid, else what is wrong, for error messages.
    const char* validityProblem() const;
};

class NxSceneDesc {
public:
    NxVec3 gravity;
    NxUserContactReport* userContactReport = nullptr;
    NxUserTriggerReport* userTriggerReport = nullptr;
    NxReal maxTimestep = 1.0f / 60.0f;
    NxU32 maxIter = 8;
    NxTimeStepMethod timeStepMethod = NX_TIMESTEP_FIXED;
    NxSimulationType simType = NX_SIMULATION_SW;
    NxU32 flags = 0;

    void setToDefault() { *this = NxSceneDesc(); }
    bool isValid() const;
};

class NxPhysicsSDKDesc {
public:
    NxU32 flags = 0;
    void setToDefault() { *this = NxPhysicsSDKDesc(); }
    bool isValid() const { return true; }
};

// A triangle list over a point array, each with its own stride in bytes.
class NxSimpleTriangleMesh {
public:
    NxU32 numVertices = 0;
    NxU32 numTriangles = 0;
    NxU32 pointStrideBytes = 0;
    NxU32 triangleStrideBytes = 0;
    const void* points = nullptr;     // three floats per point
    const void* triangles = nullptr;  // three indices per triangle, 32-bit unless 16-bit is flagged
    NxU32 flags = 0;
};

class NxConvexMeshDesc {
public:
    NxU32 numVertices = 0;
    NxU32 numTriangles = 0;
    NxU32 pointStrideBytes = 0;
    NxU32 triangleStrideBytes = 0;
    const void* points = nullptr;
    const void* triangles = nullptr;  // ignored with NX_CF_COMPUTE_CONVEX
    NxU32 flags = 0;                  // NxConvexFlags

    void setToDefault() { *this = NxConvexMeshDesc(); }
    bool isValid() const;
};

class NxTriangleMeshDesc : public NxSimpleTriangleMesh {
public:
    NxU32 materialIndexStride = 0;  // per-triangle materials: not supported, must stay 0
    const void* materialIndices = nullptr;
    NxHeightFieldAxis heightFieldVerticalAxis = NX_NOT_HEIGHTFIELD;
    NxReal heightFieldVerticalExtent = 0;
    NxReal convexEdgeThreshold = 0.001f;

    void setToDefault() { *this = NxTriangleMeshDesc(); }
    bool isValid() const;
};
