// The layer against plain Bullet: the same small scene built through the
// layer and directly in Bullet, with what the layer asks of Bullet (mean
// friction and restitution, damping, the spin limit, sleep thresholds and
// time, static shapes that sleep), takes the same steps. Whatever the layer adds to a step (its sensor
// objects, report gathering, sleep and wake bookkeeping) must not change
// which bodies fall asleep, or when.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "layer_fixture.h"

namespace {

constexpr int kCubes = 9;
constexpr btScalar kSurface = 0.5f;
constexpr btScalar kMaxSpin = 7;  // the layer's default angular velocity limit

// Bullet's form of the layer's damping over 0.02 s steps.
btScalar bulletDamping(double damping) { return btScalar(1.0 - std::pow(1.0 - damping * 0.02, 1.0 / 0.02)); }

// How each cube starts: dropped from different heights, tilted, some spun
// faster than the layer lets them turn, one damped as the game's items are,
// one carrying a culling sphere that pushes nothing.
struct CubeStart {
    NxVec3 position;
    NxQuat orientation;
    NxVec3 spin;
    NxReal linearDamping;
    bool cullingSphere;
};

std::vector<CubeStart> cubeStarts() {
    std::vector<CubeStart> starts;
    for (int i = 0; i < kCubes; ++i) {
        CubeStart c;
        c.position = NxVec3(6.0f * (i % 3 - 1), 6.0f * (i / 3 - 1), 0.6f + 0.5f * i);
        NxVec3 axis(1, float(i), 2);
        axis.normalize();
        c.orientation.fromAngleAxisFast(0.3f * i, axis);
        c.spin = i % 3 == 0 ? NxVec3(0, 0, 12) : i % 3 == 1 ? NxVec3(9, 0, 0) : NxVec3(0, 1, 0);
        c.linearDamping = i == 5 ? 2.0f : 0.0f;
        c.cullingSphere = i == 4;
        starts.push_back(c);
    }
    return starts;
}

// The scene in plain Bullet.
struct BulletTwin {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape floorShape{btVector3(10, 10, 0.5f)};
    btBoxShape cubeShape{btVector3(0.5f, 0.5f, 0.5f)};
    btCollisionObject floor;
    std::vector<std::unique_ptr<btRigidBody>> cubes;

    static void limitSpin(btDynamicsWorld* world, btScalar) {
        for (auto& body : static_cast<BulletTwin*>(world->getWorldUserInfo())->cubes) {
            if (!body->isActive()) continue;
            const btVector3 w = body->getAngularVelocity();
            if (w.length() > kMaxSpin) body->setAngularVelocity(w * (kMaxSpin / w.length()));
        }
    }

    explicit BulletTwin(const std::vector<CubeStart>& starts) {
        world.setGravity(btVector3(0, 0, -20));
        world.setInternalTickCallback(limitSpin, this, true);
        floor.setCollisionShape(&floorShape);
        floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, -0.5f)));
        floor.setFriction(kSurface);
        floor.setRestitution(kSurface);
        floor.forceActivationState(ISLAND_SLEEPING);  // as Bullet's static bodies and the layer's static shapes
        world.addCollisionObject(&floor, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        btVector3 inertia;
        cubeShape.calculateLocalInertia(1, inertia);
        for (const CubeStart& c : starts) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &cubeShape, inertia);
            // The orientation as the layer's matrix holds it, not rounded anew.
            const NxMat33 m(c.orientation);
            info.m_startWorldTransform = btTransform(
                btMatrix3x3(m.M[0][0], m.M[0][1], m.M[0][2], m.M[1][0], m.M[1][1], m.M[1][2], m.M[2][0], m.M[2][1],
                            m.M[2][2]),
                btVector3(c.position.x, c.position.y, c.position.z));
            info.m_friction = kSurface;
            info.m_restitution = kSurface;
            info.m_linearDamping = bulletDamping(c.linearDamping);
            info.m_angularDamping = bulletDamping(0.05);
            info.m_linearSleepingThreshold = 0.15f;
            info.m_angularSleepingThreshold = 0.14f;
            cubes.push_back(std::make_unique<btRigidBody>(info));
            cubes.back()->setAngularVelocity(btVector3(c.spin.x, c.spin.y, c.spin.z));
            world.addRigidBody(cubes.back().get());
        }
    }
    ~BulletTwin() {
        for (auto& body : cubes) world.removeRigidBody(body.get());
        world.removeCollisionObject(&floor);
    }
};

class LayerAndBullet : public LayerWorld {
protected:
    void SetUp() override {
        LayerWorld::SetUp();
        NxMaterial* defaults = scene->getMaterialFromIndex(0);
        defaults->setRestitution(kSurface);
        defaults->setStaticFriction(kSurface);
        defaults->setDynamicFriction(kSurface);
        // The layer combines two materials by their mean; Bullet multiplies
        // unless told otherwise. The layer's own contacts set theirs anyway.
        gCalculateCombinedFrictionCallback = [](const btCollisionObject* a, const btCollisionObject* b) {
            return (a->getFriction() + b->getFriction()) * 0.5f;
        };
        gCalculateCombinedRestitutionCallback = [](const btCollisionObject* a, const btCollisionObject* b) {
            return (a->getRestitution() + b->getRestitution()) * 0.5f;
        };
    }
    void TearDown() override {
        gCalculateCombinedFrictionCallback = oldFriction;
        gCalculateCombinedRestitutionCallback = oldRestitution;
        LayerWorld::TearDown();
    }

    NxActor* layerCube(const CubeStart& c) {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        NxSphereShapeDesc sphere;
        sphere.radius = 1.2f;
        sphere.shapeFlags |= NX_SF_DISABLE_RESPONSE;
        sphere.density = 0;
        NxBodyDesc body;
        body.angularVelocity = c.spin;
        body.linearDamping = c.linearDamping;
        NxActorDesc actor;
        actor.shapes.push_back(&box);
        if (c.cullingSphere) actor.shapes.push_back(&sphere);
        actor.body = &body;
        actor.density = 1;
        actor.globalPose = NxMat34(NxMat33(c.orientation), c.position);
        return scene->createActor(actor);
    }

    CalculateCombinedCallback oldFriction = gCalculateCombinedFrictionCallback;
    CalculateCombinedCallback oldRestitution = gCalculateCombinedRestitutionCallback;
};

TEST_F(LayerAndBullet, TheSameBodiesFallAsleepAtTheSameSteps) {
    const std::vector<CubeStart> starts = cubeStarts();
    floor();
    std::vector<NxActor*> cubes;
    for (const CubeStart& c : starts) {
        cubes.push_back(layerCube(c));
        ASSERT_NE(cubes.back(), nullptr);
    }
    BulletTwin twin(starts);

    std::vector<int> fellAsleepAt(kCubes, -1);
    for (int s = 1; s <= 200; ++s) {
        step();
        twin.world.stepSimulation(0.02f, 8, 0.02f);
        for (int i = 0; i < kCubes; ++i) {
            const btRigidBody& body = *twin.cubes[i];
            const bool bulletAsleep = body.getActivationState() == ISLAND_SLEEPING;
            ASSERT_EQ(cubes[i]->isSleeping(), bulletAsleep) << "cube " << i << " at step " << s;
            const NxVec3 p = cubes[i]->getGlobalPosition();
            const btVector3& q = body.getWorldTransform().getOrigin();
            ASSERT_LT((btVector3(p.x, p.y, p.z) - q).length(), 1e-4f) << "cube " << i << " at step " << s;
            if (bulletAsleep && fellAsleepAt[i] < 0) fellAsleepAt[i] = s;
        }
    }
    // Every cube came to rest, not all at once.
    std::set<int> steps;
    for (int i = 0; i < kCubes; ++i) {
        EXPECT_GT(fellAsleepAt[i], 0) << "cube " << i << " never slept";
        steps.insert(fellAsleepAt[i]);
    }
    EXPECT_GE(steps.size(), 4u);
}

}  // namespace
