// The layer's world: bodies, rest and sleep, the shape-group table, response
// flags, and what may be done while a step is in flight.

#include <btBulletCollisionCommon.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "layer_fixture.h"
#include "physics/memory_buffers.h"

namespace {

TEST_F(LayerWorld, BoxDroppedOnFloorComesToRestAndSleeps) {
    floor();
    NxActor* box = cube(NxVec3(0, 0, 3));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isSleeping());
    int steps = 0;
    while (!box->isSleeping() && steps < 400) {
        step();
        ++steps;
    }
    EXPECT_TRUE(box->isSleeping()) << "still awake after " << steps << " steps";
    EXPECT_NEAR(box->getGlobalPosition().z, 0.5f, 0.02f);
    EXPECT_NEAR(box->getGlobalPosition().x, 0.0f, 0.01f);
    EXPECT_NEAR(box->getLinearVelocity().magnitude(), 0.0f, 0.05f);
    // Asleep, it stays put.
    NxVec3 before = box->getGlobalPosition();
    step(20);
    EXPECT_EQ(box->getGlobalPosition(), before);
    EXPECT_TRUE(output.errors.empty());
}

TEST_F(LayerWorld, FallsFreelyUnderGravity) {
    NxActor* box = cube(NxVec3(0, 0, 100));
    step(50);  // one second
    // z = 100 − ½·20·1² with the integrator's one-step lag.
    EXPECT_NEAR(box->getGlobalPosition().z, 90.0f, 0.25f);
    EXPECT_NEAR(box->getLinearVelocity().z, -20.0f, 0.05f);
}

struct GroupCase {
    NxCollisionGroup floorGroup, boxGroup;
    bool disablePair;
    bool rests;
};

class GroupTable : public LayerWorld, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(GroupTable, DecidesWhetherShapesCollide) {
    const GroupCase& c = GetParam();
    if (c.disablePair) scene->setGroupCollisionFlag(c.floorGroup, c.boxGroup, false);
    EXPECT_EQ(scene->getGroupCollisionFlag(c.boxGroup, c.floorGroup), !c.disablePair);
    floor(0, c.floorGroup);
    NxActor* box = cube(NxVec3(0, 0, 2), 0, c.boxGroup);
    step(60);
    if (c.rests)
        EXPECT_NEAR(box->getGlobalPosition().z, 0.5f, 0.03f);
    else
        EXPECT_LT(box->getGlobalPosition().z, -2.0f);
}

INSTANTIATE_TEST_SUITE_P(Pairs, GroupTable,
                         ::testing::Values(GroupCase{0, 0, false, true}, GroupCase{0, 0, true, false},
                                           GroupCase{2, 5, false, true}, GroupCase{2, 5, true, false},
                                           GroupCase{31, 7, true, false}, GroupCase{3, 4, false, true}));

TEST_F(LayerWorld, GroupTableSetAfterActorsExistTakesEffect) {
    floor(0, 1);
    NxActor* box = cube(NxVec3(0, 0, 2), 0, 2);
    step(5);
    scene->setGroupCollisionFlag(1, 2, false);
    step(60);
    EXPECT_LT(box->getGlobalPosition().z, -2.0f);
}

TEST_F(LayerWorld, GroupTableDecidesPerShapeWithinOneActor) {
    // A body with two boxes side by side in groups 0 and 3; the floor is in
    // group 0 and does not collide with group 3. The box in group 3 hangs over
    // a floor of group 3 that only it could hit.
    scene->setGroupCollisionFlag(0, 3, false);
    NxActor* ground = floor(0, 0);
    ASSERT_NE(ground, nullptr);
    NxBoxShapeDesc left, right;
    left.dimensions = right.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    left.localPose.t = NxVec3(-1, 0, 0);
    right.localPose.t = NxVec3(1, 0, 0);
    right.group = 3;
    NxBodyDesc body;
    NxActorDesc desc;
    desc.shapes = {&left, &right};
    desc.body = &body;
    desc.density = 1;
    desc.globalPose.t = NxVec3(0, 0, 2);
    NxActor* pair = scene->createActor(desc);
    ASSERT_NE(pair, nullptr);
    step(100);
    // Only the group-0 box touches the floor: the body tips over toward the
    // group-3 side, whose box sinks into the floor.
    NxVec3 rightCentre = pair->getShapes()[1]->getGlobalPosition();
    NxVec3 leftCentre = pair->getShapes()[0]->getGlobalPosition();
    EXPECT_LT(rightCentre.z, 0.3f);
    EXPECT_GT(leftCentre.z, rightCentre.z);
}

TEST_F(LayerWorld, ResponseDisabledShapesPassThroughYetAreReported) {
    scene->setActorGroupPairFlags(1, 2, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH);
    NxActor* ground = floor(2);
    NxActor* byShape = cube(NxVec3(-3, 0, 2), 1, 0, NX_SF_VISUALIZATION | NX_SF_DISABLE_RESPONSE);
    NxActor* byActor = cube(NxVec3(3, 0, 2), 1, 0, NX_SF_VISUALIZATION, NX_AF_DISABLE_RESPONSE);
    step(60);
    EXPECT_LT(byShape->getGlobalPosition().z, -3.0f);
    EXPECT_LT(byActor->getGlobalPosition().z, -3.0f);
    for (NxActor* a : {byShape, byActor}) {
        int starts = 0, ends = 0;
        for (const ContactEvent& e : contacts.events) {
            if (e.a0 != a && e.a1 != a) continue;
            EXPECT_TRUE(e.a0 == ground || e.a1 == ground);
            if (e.events & NX_NOTIFY_ON_START_TOUCH) ++starts;
            if (e.events & NX_NOTIFY_ON_END_TOUCH) ++ends;
        }
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(ends, 1);
    }
    // The floor itself was not pushed: it is static and never moves.
    EXPECT_EQ(ground->getGlobalPosition(), NxVec3(0, 0, -0.5f));
}

TEST_F(LayerWorld, ReadsDuringSimulateAnswerFromTheLastStep) {
    floor();
    NxActor* box = cube(NxVec3(0, 0, 10));
    step(3);
    const NxMat34 before = box->getGlobalPose();
    const NxVec3 velocity = box->getLinearVelocity();
    scene->simulate(0.02f);
    scene->flushStream();
    // Let the worker finish the step: the answers must still be the old ones.
    ASSERT_TRUE(scene->checkResults(NX_RIGID_BODY_FINISHED, true));
    EXPECT_EQ(box->getGlobalPose().t, before.t);
    EXPECT_EQ(box->getLinearVelocity(), velocity);
    EXPECT_TRUE(box->isDynamic());
    EXPECT_FALSE(box->isSleeping());
    EXPECT_NE(scene->getDebugRenderable(), nullptr);
    ASSERT_TRUE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
    EXPECT_LT(box->getGlobalPosition().z, before.t.z);
}

TEST_F(LayerWorld, ChangesWhileSimulatingAreRefusedWithAnError) {
    floor();
    NxActor* box = cube(NxVec3(0, 0, 10));
    scene->simulate(0.02f);
    const NxVec3 where = box->getGlobalPosition();
    box->setGlobalPosition(NxVec3(5, 5, 5));
    box->addForce(NxVec3(0, 0, 100), NX_IMPULSE);
    box->getShapes()[0]->setGroup(4);
    NxBoxShapeDesc extra;
    EXPECT_EQ(box->createShape(extra), nullptr);
    EXPECT_EQ(scene->createActor(NxActorDesc()), nullptr);
    scene->releaseActor(*box);
    NxRaycastHit hit;
    EXPECT_EQ(scene->raycastClosestShape(NxRay(NxVec3(0, 0, 50), NxVec3(0, 0, -1)), NX_ALL_SHAPES, hit), nullptr);
    scene->simulate(0.02f);
    int refused = 0;
    for (const auto& e : output.errors)
        if (e.code == NXE_INVALID_OPERATION) ++refused;
    EXPECT_EQ(refused, 8);
    EXPECT_EQ(box->getGlobalPosition(), where);
    EXPECT_EQ(box->getShapes()[0]->getGroup(), 0);
    ASSERT_TRUE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
    EXPECT_EQ(scene->getNbActors(), 2u);
    EXPECT_LT(box->getGlobalPosition().z, 10.0f);
    EXPECT_FALSE(scene->fetchResults(NX_RIGID_BODY_FINISHED, true)) << "no step in flight";
}

TEST_F(LayerWorld, ReleasingTheSceneWaitsForAStepInFlight) {
    floor();
    for (int i = 0; i < 50; ++i) cube(NxVec3(0, 0, 2 + 1.1f * i));
    scene->simulate(0.02f);
    sdk->releaseScene(*scene);
    EXPECT_EQ(sdk->getNbScenes(), 0u);
    // And releasing the whole SDK with a step in flight.
    NxSceneDesc desc;
    NxScene* second = sdk->createScene(desc);
    ASSERT_NE(second, nullptr);
    scene = second;
    cube(NxVec3(0, 0, 0));
    second->simulate(0.02f);
    sdk->release();
    sdk = nullptr;
}

// The step in flight runs on a worker that has stepped before and is waiting
// for work, so it starts at once: the release must wait for it to finish.
TEST_F(LayerWorld, ReleasingTheSceneWaitsForAStepOnAWorkerThatHasStepped) {
    floor();
    for (int i = 0; i < 200; ++i) cube(NxVec3(float(i % 10) - 5, float(i / 10 % 10) - 5, 2 + 1.1f * (i / 100)));
    step(3);
    scene->simulate(0.02f);
    sdk->releaseScene(*scene);
    EXPECT_EQ(sdk->getNbScenes(), 0u);
    scene = nullptr;
}

// Holds a step on whatever thread runs it. Bullet calls its contact-started
// hook from inside a step, for each pair that begins to touch; while the gate
// is shut the hook waits there, so the step is certainly still running.
class StepGate {
public:
    StepGate() {
        gate = this;
        previous = gContactStartedCallback;
        gContactStartedCallback = &StepGate::hook;
    }
    ~StepGate() {
        open();
        gContactStartedCallback = previous;
        gate = nullptr;
    }
    // Whether a step reached the hook within a few seconds, and on which thread.
    bool waitUntilHeld(std::thread::id& thread) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return held; })) return false;
        thread = holder;
        return true;
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
        changed.notify_all();
    }

private:
    static void hook(btPersistentManifold* const&) {
        std::unique_lock<std::mutex> lock(gate->mutex);
        if (!gate->held) gate->holder = std::this_thread::get_id();
        gate->held = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [] { return gate->opened; });
    }
    static StepGate* gate;
    ContactStartedCallback previous;
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool opened = false;
    std::thread::id holder;
};
StepGate* StepGate::gate = nullptr;

// A unit cube as a cooked convex mesh of the SDK, so that a shape's hold on
// it shows from outside the scene.
NxConvexMesh* cookedCube(NxPhysicsSDK& sdk, NxUserOutputStream& output) {
    static const float corners[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                        {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                        {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
    NxConvexMeshDesc desc;
    desc.numVertices = 8;
    desc.pointStrideBytes = sizeof corners[0];
    desc.points = corners;
    desc.flags = NX_CF_COMPUTE_CONVEX;
    NxCookingInterface* cooking = NxGetCookingLib(NX_PHYSICS_SDK_VERSION);
    if (cooking == nullptr || !cooking->NxInitCooking(nullptr, &output)) return nullptr;
    MemoryWriteBuffer bytes;
    const bool cooked = cooking->NxCookConvexMesh(desc, bytes);
    cooking->NxCloseCooking();
    if (!cooked) return nullptr;
    MemoryReadBuffer read(bytes.bytes, bytes.size);
    return sdk.createConvexMesh(read);
}

// The release comes while a step is held on the scene's worker: nothing of
// the scene may go until that step has ended. The hull's shape lets go of
// the SDK's mesh when its actor is deleted, so the mesh tells from outside
// whether the actors were still there when the step was let go.
TEST_F(LayerWorld, ReleasingTheSceneWaitsForAStepHeldOnTheWorker) {
    NxConvexMesh* mesh = cookedCube(*sdk, output);
    ASSERT_NE(mesh, nullptr);
    floor();
    NxConvexShapeDesc hull;
    hull.meshData = mesh;
    NxBodyDesc body;
    NxActorDesc desc;
    desc.shapes.push_back(&hull);
    desc.body = &body;
    desc.density = 1;
    desc.globalPose.t = NxVec3(0, 0, 0.45f);  // touching the floor from the first step on
    ASSERT_NE(scene->createActor(desc), nullptr);
    ASSERT_EQ(mesh->getReferenceCount(), 1u);

    StepGate gate;
    scene->simulate(0.02f);
    std::thread::id holder;
    ASSERT_TRUE(gate.waitUntilHeld(holder)) << "no step reached the hook";
    EXPECT_NE(holder, std::this_thread::get_id()) << "the step runs on the worker";
    // Give a release that does not wait ample time to delete the actors,
    // then let the step go.
    NxU32 heldWhenLetGo = ~0u;
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        heldWhenLetGo = mesh->getReferenceCount();
        gate.open();
    });
    sdk->releaseScene(*scene);
    scene = nullptr;
    letGo.join();
    EXPECT_EQ(heldWhenLetGo, 1u) << "the actors were deleted while the step still ran";
    EXPECT_EQ(mesh->getReferenceCount(), 0u);
    EXPECT_EQ(sdk->getNbScenes(), 0u);
}

// A new gravity reaches every body, asleep or awake; a sleeping body keeps
// sleeping until something wakes it, and then falls the new way.
TEST_F(LayerWorld, GravityChangeReachesSleepingBodies) {
    floor();
    NxActor* resting = cube(NxVec3(0, 0, 0.5f));
    NxActor* floating = cube(NxVec3(3, 0, 0.5f));
    floating->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    resting->putToSleep();
    floating->putToSleep();
    NxActor* awake = cube(NxVec3(-3, 0, 5));
    scene->setGravity(NxVec3(0, 0, 20));
    step(5);
    EXPECT_TRUE(resting->isSleeping());
    EXPECT_EQ(resting->getGlobalPosition(), NxVec3(0, 0, 0.5f)) << "asleep, it does not move";
    EXPECT_GT(awake->getGlobalPosition().z, 5.0f);
    resting->wakeUp();
    floating->wakeUp();
    step(20);
    EXPECT_GT(resting->getGlobalPosition().z, 1.5f) << "awake, it falls up";
    EXPECT_NEAR(floating->getGlobalPosition().z, 0.5f, 1e-4f) << "a body without gravity takes none";
}

// Moving an actor wakes it, so that its contacts are looked at again.
TEST_F(LayerWorld, MovingASleepingActorWakesIt) {
    floor();
    NxActor* box = cube(NxVec3(0, 0, 0.5f));
    box->putToSleep();
    box->setGlobalPosition(NxVec3(0, 0, 3));
    EXPECT_FALSE(box->isSleeping());
    step(10);
    EXPECT_LT(box->getGlobalPosition().z, 3.0f) << "it falls from where it was put";
    box->putToSleep();
    NxMat33 turned;
    turned.rotZ(0.5f);
    box->setGlobalOrientation(turned);
    EXPECT_FALSE(box->isSleeping());
}

TEST_F(LayerWorld, BodyFlagsAndSettings) {
    NxActor* floating = cube(NxVec3(0, 0, 5));
    floating->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    floating->raiseBodyFlag(NX_BF_FROZEN_ROT);
    floating->setAngularVelocity(NxVec3(0, 0, 3));
    step(10);
    EXPECT_NEAR(floating->getGlobalPosition().z, 5.0f, 1e-4f);
    EXPECT_NEAR(floating->getGlobalOrientationQuat().w, 1.0f, 1e-5f);
    floating->clearBodyFlag(NX_BF_DISABLE_GRAVITY);
    step(10);
    EXPECT_LT(floating->getGlobalPosition().z, 4.9f);

    NxActor* spinning = cube(NxVec3(10, 0, 5));
    spinning->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    spinning->setMaxAngularVelocity(2);
    spinning->setAngularVelocity(NxVec3(0, 0, 30));
    step();
    EXPECT_LE(spinning->getAngularVelocity().magnitude(), 2.0f + 1e-3f);

    NxActor* damped = cube(NxVec3(-10, 0, 5));
    damped->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    damped->setLinearDamping(2.0f);
    damped->setLinearVelocity(NxVec3(10, 0, 0));
    step();
    // 2.0 takes off 2·0.02 of the velocity per step.
    EXPECT_NEAR(damped->getLinearVelocity().x, 9.6f, 0.01f);

    // Mass: density × volume, then setMass; an impulse of 8 moves a body of 8 by 1.
    EXPECT_NEAR(damped->getMass(), 1.0f, 1e-5f);
    damped->setMass(8);
    damped->setLinearVelocity(NxVec3());
    damped->addForce(NxVec3(0, 8, 0), NX_IMPULSE);
    EXPECT_NEAR(damped->getLinearVelocity().y, 1.0f, 1e-4f);
    EXPECT_TRUE(output.errors.empty());
}

// The spin limit and frozen axes hold for bodies changed, made or rebuilt
// after the scene has stepped, and stop holding when lifted; releasing a body
// leaves the next steps sound.
struct LaterChange {
    const char* what;
    void (*change)(NxActor*& body, NxScene& scene);
    NxReal maxSpin;  // the angular speed the next step may leave at most
    NxReal minSpin;  // and at least
};

class SpinAfterStepping : public LayerWorld, public ::testing::WithParamInterface<LaterChange> {};

TEST_P(SpinAfterStepping, TakesEffectInTheNextStep) {
    const LaterChange& c = GetParam();
    NxActor* body = cube(NxVec3(0, 0, 5));
    NxActor* other = cube(NxVec3(5, 0, 5));
    body->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    other->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    step();
    scene->releaseActor(*other);  // its body goes: the pass that clamps must forget it
    step();
    c.change(body, *scene);
    body->setAngularVelocity(NxVec3(0, 0, 30));
    step();
    const NxReal spin = body->getAngularVelocity().magnitude();
    EXPECT_LE(spin, c.maxSpin) << c.what;
    EXPECT_GE(spin, c.minSpin) << c.what;
    EXPECT_TRUE(output.errors.empty()) << c.what;
}

NxActor* spinningCube(NxScene& scene, const NxVec3& at) {
    NxBoxShapeDesc box;
    box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    NxBodyDesc bodyDesc;
    bodyDesc.flags = NX_BF_DISABLE_GRAVITY;
    NxActorDesc desc;
    desc.shapes.push_back(&box);
    desc.body = &bodyDesc;
    desc.density = 1;
    desc.globalPose.t = at;
    return scene.createActor(desc);
}

INSTANTIATE_TEST_SUITE_P(
    Layer, SpinAfterStepping,
    ::testing::Values(
        LaterChange{"unchanged: the default limit of 7", [](NxActor*&, NxScene&) {}, 7.001f, 6.9f},
        LaterChange{"a new limit", [](NxActor*& b, NxScene&) { b->setMaxAngularVelocity(2); }, 2.001f, 1.9f},
        LaterChange{"the limit lifted", [](NxActor*& b, NxScene&) { b->setMaxAngularVelocity(-1); }, 30, 29},
        LaterChange{"rotation frozen", [](NxActor*& b, NxScene&) { b->raiseBodyFlag(NX_BF_FROZEN_ROT); }, 0, 0},
        LaterChange{"rotation frozen, then the limit lifted",
                    [](NxActor*& b, NxScene&) {
                        b->raiseBodyFlag(NX_BF_FROZEN_ROT);
                        b->setMaxAngularVelocity(-1);
                    },
                    0, 0},
        LaterChange{"a new body", [](NxActor*& b, NxScene& s) { b = spinningCube(s, NxVec3(-5, 0, 5)); }, 7.001f,
                    6.9f},
        LaterChange{"the body rebuilt around a new shape",
                    [](NxActor*& b, NxScene&) {
                        b->setMaxAngularVelocity(2);
                        NxSphereShapeDesc ball;
                        ball.radius = 0.2f;
                        b->createShape(ball);
                    },
                    2.001f, 1.9f}));

TEST_F(LayerWorld, SleepAndWake) {
    floor();
    NxActor* box = cube(NxVec3(0, 0, 0.5f));
    box->putToSleep();
    EXPECT_TRUE(box->isSleeping());
    step(5);
    EXPECT_TRUE(box->isSleeping());
    box->wakeUp(NX_SLEEP_INTERVAL);
    EXPECT_FALSE(box->isSleeping());
    step();
    EXPECT_FALSE(box->isSleeping());
    step(60);
    EXPECT_TRUE(box->isSleeping());
    // An impulse wakes it.
    box->addForce(NxVec3(0, 0, 10), NX_IMPULSE);
    EXPECT_FALSE(box->isSleeping());
    step();
    EXPECT_GT(box->getGlobalPosition().z, 0.5f);
    // A static actor never moves and counts as asleep.
    EXPECT_TRUE(scene->getActors()[0]->isSleeping());
    EXPECT_FALSE(scene->getActors()[0]->isDynamic());
}

TEST_F(LayerWorld, PosesAndShapes) {
    NxActor* box = cube(NxVec3(1, 2, 3));
    box->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    NxQuat q(90, NxVec3(0, 0, 1));
    box->setGlobalOrientationQuat(q);
    NxMat34 pose = box->getGlobalPose();
    EXPECT_NEAR((pose.M * NxVec3(1, 0, 0) - NxVec3(0, 1, 0)).magnitude(), 0.0f, 1e-5f);
    NxQuat back = box->getGlobalOrientationQuat();
    EXPECT_NEAR(std::fabs(back.dot(q)), 1.0f, 1e-5f);

    NxSphereShapeDesc sphere;
    sphere.radius = 0.25f;
    sphere.localPose.t = NxVec3(0, 0, 1);
    NxShape* added = box->createShape(sphere);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(box->getNbShapes(), 2u);
    EXPECT_EQ(box->getShapes()[1], added);
    ASSERT_NE(added->isSphere(), nullptr);
    EXPECT_EQ(added->isBox(), nullptr);
    EXPECT_FLOAT_EQ(added->isSphere()->getRadius(), 0.25f);
    added->isSphere()->setRadius(0.5f);
    EXPECT_FLOAT_EQ(added->isSphere()->getRadius(), 0.5f);
    EXPECT_EQ(&added->getActor(), box);
    EXPECT_NEAR((added->getGlobalPosition() - NxVec3(1, 2, 4)).magnitude(), 0.0f, 1e-5f);
    added->setLocalPosition(NxVec3(0, 0, 2));
    EXPECT_NEAR((added->getGlobalPosition() - NxVec3(1, 2, 5)).magnitude(), 0.0f, 1e-5f);
    NxMat33 rot;
    rot.rotX(0.5f);
    added->setGlobalOrientation(rot);
    NxMat33 global = added->getGlobalOrientation();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(global(r, c), rot(r, c), 1e-5f);
    // The world sees the sphere where it was moved: a ray from above meets its top.
    const NxReal mass = box->getMass();
    step();
    NxRaycastHit hit;
    EXPECT_EQ(scene->raycastClosestShape(NxRay(NxVec3(1, 2, 20), NxVec3(0, 0, -1)), NX_ALL_SHAPES, hit), added);
    EXPECT_NEAR(hit.distance, 20 - 5.5f, 1e-3f);
    EXPECT_EQ(box->getMass(), mass) << "moving a shape carries no mass";
    EXPECT_TRUE(output.errors.empty());
}

}  // namespace
