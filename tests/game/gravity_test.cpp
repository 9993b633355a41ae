// Gravity that follows the surfaces the tire touches: which contact normals
// are taken, what the next update turns (the body, the camera's target, the
// scene's gravity), a tire driven up a 30-degree gravity surface, and an item
// that rested before a turn.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ge_camera.h"
#include "physics/physx_wrapper.h"
#include "vehicle_world.h"

namespace {

constexpr float kDegree = 3.14159265f / 180;
const NxVec3 kDown(0, 0, -1);

// Gravity turned by degrees from straight down towards +Y, times length.
NxVec3 tilted(float degrees, float length = 1) {
    return NxVec3(0, std::sin(degrees * kDegree), -std::cos(degrees * kDegree)) * length;
}

void expectNear(const NxVec3& a, const NxVec3& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class Gravity : public VehicleWorld {
protected:
    void SetUp() override {
        VehicleWorld::SetUp();
        if (HasFatalFailure()) return;
        surface = make("WBramp", true, turnedAboutX(0, NxVec3(0, 0, -50)));
        item = make("IBitem", false, turnedAboutX(0, NxVec3(10, 0, -50)));
        level = make("XBfloor", true, turnedAboutX(0, NxVec3(0, 0, -80)));
        ASSERT_TRUE(surface && item && level);
        ASSERT_NE(makeVehicle(NxVec3(0, 0, 5)), nullptr);
        // Heading somewhere other than a world axis.
        NxMat33 heading;
        heading.rotZ(0.4f);
        vehicle->actor->setGlobalOrientation(heading);
    }

    // A contact report between the vehicle and other with one patch, as the
    // physics world delivers it (the vehicle is actor 0: the lower group).
    void touch(GeActor* other, const NxVec3& normal) {
        NxContactStreamData data;
        NxContactStreamShapePair shapes;
        shapes.shapes[0] = vehicle->visualShape;
        shapes.shapes[1] = other->actor->getShapes()[1];
        shapes.numPatches = 1;
        data.pairs.push_back(shapes);
        NxContactStreamPatch patch;
        patch.normal = normal;
        patch.numPoints = 1;
        data.patches.push_back(patch);
        data.points.push_back(NxContactStreamPoint());
        NxContactPair pair;
        pair.actors[0] = vehicle->actor;
        pair.actors[1] = other->actor;
        pair.stream = &data;
        vehicle->onContact(other, NX_NOTIFY_ON_TOUCH, pair);
    }

    GeActor* surface = nullptr;
    GeActor* item = nullptr;
    GeActor* level = nullptr;
};

TEST_F(Gravity, OnlyGravitySurfaceNormalsNearGravityButNotOnItAreTaken) {
    struct Case {
        const char* what;
        GeActor* other;
        NxVec3 normal;
        bool taken;
    };
    const Case cases[] = {
        {"gravity itself", surface, kDown, false},
        {"within 0.001 in every component", surface, NxVec3(0.0009f, -0.0009f, -1), false},
        {"0.001 apart in one component", surface, NxVec3(0.0011f, 0, -1), true},
        {"40 degrees away", surface, tilted(40), true},
        {"45 degrees away", surface, tilted(45), true},
        // The acceptance angle is about 45.57 degrees (arc cosine of 0.7).
        {"45.5 degrees away: just inside", surface, tilted(45.5f), true},
        {"46 degrees away: just past", surface, tilted(46), false},
        {"50 degrees away", surface, tilted(50), false},
        {"against gravity", surface, NxVec3(0, 0, 1), false},
        {"40 degrees away, three units long", surface, tilted(40, 3), true},
        {"a zero normal", surface, NxVec3(0, 0, 0), false},
        {"an item 40 degrees away", item, tilted(40), false},
        {"a level actor 40 degrees away", level, tilted(40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vehicle->gravityChangePending = 0;
        vehicle->newGravityDirection = NxVec3(7, 7, 7);
        touch(c.other, c.normal);
        EXPECT_EQ(vehicle->gravityChangePending, c.taken ? 1 : 0);
        if (c.taken) {
            NxVec3 unit = c.normal;
            unit.normalize();
            expectNear(vehicle->newGravityDirection, unit, 1e-6f, "the unit normal");
        } else {
            EXPECT_EQ(vehicle->newGravityDirection, NxVec3(7, 7, 7));
        }
    }

    // A report without a patch (the end of a touch) changes nothing either.
    vehicle->gravityChangePending = 0;
    NxContactPair empty;
    empty.actors[0] = vehicle->actor;
    empty.actors[1] = surface->actor;
    vehicle->onContact(surface, NX_NOTIFY_ON_END_TOUCH, empty);
    EXPECT_EQ(vehicle->gravityChangePending, 0);
}

TEST_F(Gravity, TheLastTakenNormalOfAStepWins) {
    const NxVec3 first = tilted(40);
    const NxVec3 second(std::sin(30 * kDegree), 0, -std::cos(30 * kDegree));
    touch(surface, first);
    touch(surface, second);
    touch(surface, tilted(60));  // refused: the second stays
    expectNear(vehicle->newGravityDirection, second, 1e-6f, "pending");
    step();
    expectNear(physXWrapper.gravityDirection, second, 1e-6f, "gravity");
}

TEST_F(Gravity, TheNextUpdateTurnsBodyCameraAndGravityTogether) {
    const NxVec3 n = tilted(40);
    const NxVec3 heading = vehicle->actor->getGlobalOrientation().getColumn(1);
    const NxQuat cameraBefore = camera->orientationInterpolator->target;
    touch(surface, n);
    // Nothing moves before the update.
    EXPECT_EQ(physXWrapper.gravityDirection, kDown);

    vehicle->update();
    EXPECT_EQ(vehicle->gravityChangePending, 0);
    expectNear(physXWrapper.gravityDirection, n, 1e-6f, "gravity direction");
    NxVec3 sceneGravity;
    physXWrapper.scene->getGravity(sceneGravity);
    expectNear(sceneGravity, n * 20, 1e-5f, "scene gravity");

    // Up against gravity, the heading kept: the old Y laid onto the new ground.
    const NxMat33 body = vehicle->actor->getGlobalOrientation();
    expectNear(body.getColumn(2), -n, 1e-6f, "up");
    NxVec3 kept = heading - n * heading.dot(n);
    kept.normalize();
    expectNear(body.getColumn(1), kept, 1e-6f, "heading");
    expectNear(body.getColumn(0), body.getColumn(1).cross(body.getColumn(2)), 1e-6f, "a right-handed frame");

    // The camera's target turned by the rotation that takes the new down onto the old.
    NxQuat turn = camera->orientationInterpolator->target * NxQuat(-cameraBefore.x, -cameraBefore.y,
                                                                   -cameraBefore.z, cameraBefore.w);
    expectNear(turn.rot(n), kDown, 1e-5f, "camera turn");
    EXPECT_NEAR(std::acos(std::fabs(turn.w)) * 2, 40 * kDegree, 1e-4f);

    // The surface the turn was made on is gravity now, and is refused.
    touch(surface, n);
    EXPECT_EQ(vehicle->gravityChangePending, 0);
}

// A tire driven at a gravity surface that rises from the floor at 30
// degrees: its hull touches the surface, gravity turns to the surface's
// normal, and it drives on up the surface with its wheel on it.
TEST_F(Gravity, ATireDrivenAtASlopingSurfaceDrivesOnUpIt) {
    delete vehicle;
    vehicle = nullptr;
    character = nullptr;
    makeFloor();
    const float slope = 30 * kDegree;
    make("WBramp", true, turnedAboutX(slope, NxVec3(0, 4, 0)));
    const NxVec3 up(0, -std::sin(slope), std::cos(slope));  // the surface's normal
    const NxVec3 uphill(0, std::cos(slope), std::sin(slope));
    ASSERT_NE(makeVehicle(NxVec3(0, 0, kWheelRadius)), nullptr);
    step(5);

    hold("W");
    int turnedAt = -1;
    for (int k = 0; k < 150 && turnedAt < 0 && !HasFatalFailure(); ++k) {
        step();
        if (physXWrapper.gravityDirection != kDown) turnedAt = k;
    }
    ASSERT_GE(turnedAt, 0) << "gravity never turned";
    expectNear(physXWrapper.gravityDirection, -up, 1e-3f, "gravity along the surface's normal");

    step(40);
    const NxVec3 p = vehicle->actor->getGlobalPosition();
    const float height = (p - NxVec3(0, 4, 0)).dot(up);
    EXPECT_NEAR(height, kWheelRadius, 0.03f) << "riding on the surface";
    EXPECT_GT(vehicle->actor->getLinearVelocity().dot(uphill), 3.0f) << "driving up it";
    EXPECT_GT((p - NxVec3(0, 4, 0)).dot(uphill), 3.0f) << "well up the surface";
    expectNear(vehicle->actor->getGlobalOrientation().getColumn(2), up, 1e-3f, "upright on it");
    NxWheelContactData contact;
    ASSERT_NE(vehicle->wheel->getContact(contact), nullptr);
    expectNear(contact.contactNormal, up, 1e-3f, "the wheel's ground");
    expectNear(physXWrapper.gravityDirection, -up, 1e-3f, "gravity stayed");
}

// An item asleep on the floor before gravity turns slides along the new
// gravity once it is woken (as the tire's touch wakes it).
TEST_F(Gravity, AnItemRestingBeforeATurnMovesUnderTheNewGravity) {
    makeFloor();
    GeActor* resting = make("IBitem", false, turnedAboutX(0, NxVec3(0, 0, 0.4f)));
    step(30);
    ASSERT_TRUE(resting->actor->isSleeping());
    const NxVec3 before = resting->actor->getGlobalPosition();

    const NxVec3 n = tilted(40);  // steeper than the floor's friction holds
    touch(surface, n);
    step();
    expectNear(physXWrapper.gravityDirection, n, 1e-6f, "turned");
    resting->actor->wakeUp();
    step(25);
    const NxVec3 moved = resting->actor->getGlobalPosition() - before;
    // Sliding on the floor, along the new gravity's pull across it (+Y):
    // about 0.35 units in 0.5 s against friction and the item's damping.
    EXPECT_GT(moved.y, 0.2f);
    EXPECT_NEAR(moved.x, 0.0f, 0.02f);
    EXPECT_NEAR(moved.z, 0.0f, 0.02f);
}

}  // namespace
