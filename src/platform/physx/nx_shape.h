#pragma once
// Shapes: the collision geometry of an actor, each with its local pose, shape
// group, flags and material. Made by NxActor (from descriptions), owned by it
// and released with it. Reads (poses, groups, flags) answer from the last
// completed step; changes are refused while the scene simulates.
//
// A shape whose actor is static, a trigger shape, and a response-disabled
// shape of a dynamic actor each become a Bullet collision object of their own;
// the other shapes of a dynamic actor make up its rigid body, except wheel
// shapes, which have no Bullet object at all (see the end of this file).

#include <memory>

#include "platform/physx/nx_desc.h"

class NxActor;
class NxScene;
class NxShape;
class NxSphereShape;
class NxBoxShape;
class NxConvexShape;
class NxTriangleMeshShape;
class NxWheelShape;
class btCollisionShape;
class btCollisionObject;

// What a Bullet collision object stands for: set as its user pointer.
struct NxObjectRecord {
    NxActor* actor = nullptr;
    NxShape* shape = nullptr;  // null: the actor's rigid body (its solid shapes)
    NxU32 groupBits = 0;       // the shape groups present, one bit each
    NxU32 collideMask = 0;     // the shape groups they collide with
    bool isStatic = false;     // belongs to a static actor
    bool trigger = false;
    // The actor's group and creation id, kept here so that sorting out a
    // manifold of two objects for the reports need not read both actors.
    NxActorGroup actorGroup = 0;
    NxU32 actorId = 0;
};

class NxShape {
public:
    virtual ~NxShape();
    NxShape(const NxShape&) = delete;
    NxShape& operator=(const NxShape&) = delete;

    NxActor& getActor() const { return *actor; }
    NxShapeType getType() const { return type; }
    NxSphereShape* isSphere();
    NxBoxShape* isBox();
    NxConvexShape* isConvexMesh();
    NxTriangleMeshShape* isTriangleMesh();
    NxWheelShape* isWheel();

    void setLocalPose(const NxMat34& pose);
    void setLocalPosition(const NxVec3& position);
    void setLocalOrientation(const NxMat33& orientation);
    NxMat34 getLocalPose() const { return localPose; }
    NxVec3 getLocalPosition() const { return localPose.t; }
    NxMat33 getLocalOrientation() const { return localPose.M; }

    // The global pose is the actor's pose times the local pose; setting it
    // moves the shape within its actor (the actor stays where it is).
    void setGlobalPose(const NxMat34& pose);
    void setGlobalPosition(const NxVec3& position);
    void setGlobalOrientation(const NxMat33& orientation);
    NxMat34 getGlobalPose() const;
    NxVec3 getGlobalPosition() const { return getGlobalPose().t; }
    NxMat33 getGlobalOrientation() const { return getGlobalPose().M; }

    void setGroup(NxCollisionGroup group);
    NxCollisionGroup getGroup() const { return group; }
    // NxShapeFlag or NxTriggerFlag bits.
    void setFlag(NxU32 flag, bool value);
    bool getFlag(NxU32 flag) const { return (flags & flag) != 0; }
    NxU32 getFlags() const { return flags; }
    void setMaterial(NxMaterialIndex index);
    NxMaterialIndex getMaterial() const { return material; }

    void setName(const char* n) { name = n; }
    const char* getName() const { return name; }
    void* userData = nullptr;

    // Layer-internal.
    NxShape(NxActor* owner, const NxShapeDesc& desc, NxU32 creationId);
    NxU32 id() const { return creationId; }
    bool isTrigger() const { return (flags & NX_TRIGGER_ENABLE) != 0; }
    bool responseDisabled() const { return (flags & NX_SF_DISABLE_RESPONSE) != 0; }
    // Mass before any body override, the centre of that mass in the shape's
    // frame, and the inertia per unit mass about it (principal, in the shape's frame).
    virtual bool bearsMass() const { return !isTrigger(); }
    virtual NxReal volume() const = 0;
    virtual NxVec3 localCentre() const { return NxVec3(); }
    virtual NxVec3 unitInertia() const = 0;
    NxReal massFor(NxReal actorDensity) const {
        return descMass > 0 ? descMass : actorDensity * density * volume();
    }
    btCollisionShape* bulletShape() const { return collisionShape.get(); }
    btCollisionObject* object = nullptr;  // own Bullet object, or null inside the body
    NxObjectRecord record;                // the own object's user pointer target
    int childIndex = -1;                  // index in the body's compound, or -1

protected:
    // Makes collisionShape from the shape's parameters, and tags it.
    virtual void buildCollisionShape() = 0;
    // Names this shape and its material on collisionShape, where Bullet's
    // contact callback reads them.
    void tagCollisionShape();
    bool writable() const;
    void changed();  // the actor rebuilds its Bullet objects

    NxActor* actor;
    std::unique_ptr<btCollisionShape> collisionShape;

private:
    NxShapeType type;
    NxMat34 localPose;
    NxCollisionGroup group;
    NxU32 flags;
    NxMaterialIndex material;
    NxReal descMass;
    NxReal density;
    const char* name;
    NxU32 creationId;
    friend class NxActor;
};

class NxSphereShape : public NxShape {
public:
    NxSphereShape(NxActor* owner, const NxSphereShapeDesc& desc, NxU32 creationId);
    void setRadius(NxReal radius);
    NxReal getRadius() const { return radius; }
    NxReal volume() const override;
    NxVec3 unitInertia() const override;

protected:
    void buildCollisionShape() override;

private:
    NxReal radius;
};

class NxBoxShape : public NxShape {
public:
    NxBoxShape(NxActor* owner, const NxBoxShapeDesc& desc, NxU32 creationId);
    void setDimensions(const NxVec3& halfExtents);
    NxVec3 getDimensions() const { return dimensions; }
    NxReal volume() const override;
    NxVec3 unitInertia() const override;

protected:
    void buildCollisionShape() override;

private:
    NxVec3 dimensions;
};

class NxConvexShape : public NxShape {
public:
    NxConvexShape(NxActor* owner, const NxConvexShapeDesc& desc, NxU32 creationId);
    ~NxConvexShape() override;
    NxConvexMesh& getConvexMesh() const { return *mesh; }
    NxReal volume() const override;
    NxVec3 localCentre() const override;
    NxVec3 unitInertia() const override;

protected:
    void buildCollisionShape() override;

private:
    NxConvexMesh* mesh;
};

class NxTriangleMeshShape : public NxShape {
public:
    NxTriangleMeshShape(NxActor* owner, const NxTriangleMeshShapeDesc& desc, NxU32 creationId);
    ~NxTriangleMeshShape() override;
    NxTriangleMesh& getTriangleMesh() const { return *mesh; }
    bool bearsMass() const override { return false; }
    NxReal volume() const override { return 0; }
    NxVec3 unitInertia() const override { return NxVec3(); }

protected:
    void buildCollisionShape() override;

private:
    NxTriangleMesh* mesh;
};

// The wheel shape (NxWheelShape, NX_SHAPE_WHEEL, nx_wheel.h) is a shape of a
// dynamic actor with no Bullet object: it is neither part of the body nor a
// collision object of its own, and acts through its ray in every sub-step.
