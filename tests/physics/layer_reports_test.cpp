// Contact and trigger reports through the real Bullet world.

#include "layer_fixture.h"

namespace {

NxU32 eventsFor(const std::vector<ContactEvent>& events, size_t i) { return events[i].events; }

TEST_F(LayerWorld, StartTouchAndEndOverSeveralSteps) {
    scene->setActorGroupPairFlags(1, 2, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH | NX_NOTIFY_ON_END_TOUCH);
    floor(2);
    NxActor* box = cube(NxVec3(0, 0, 0.6f), 1);
    step();  // falls the last 0.1 and lands
    while (contacts.events.empty()) step();
    ASSERT_EQ(contacts.events.size(), 1u);
    EXPECT_EQ(eventsFor(contacts.events, 0), NxU32(NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH));
    contacts.events.clear();
    step(5);
    ASSERT_EQ(contacts.events.size(), 5u);
    for (const ContactEvent& e : contacts.events) {
        EXPECT_EQ(e.events, NxU32(NX_NOTIFY_ON_TOUCH));
        EXPECT_EQ(e.shapePairs, 1u);
    }
    contacts.events.clear();
    box->setGlobalPosition(NxVec3(0, 0, 5));
    step();
    ASSERT_EQ(contacts.events.size(), 1u);
    EXPECT_EQ(contacts.events[0].events, NxU32(NX_NOTIFY_ON_END_TOUCH));
    EXPECT_EQ(contacts.events[0].shapePairs, 0u) << "an end carries no contacts";
    contacts.events.clear();
    step(3);
    EXPECT_TRUE(contacts.events.empty());
}

TEST_F(LayerWorld, OnlyTheAskedEventsAndGroupsAreReported) {
    // Start and end only: no event while resting.
    scene->setActorGroupPairFlags(3, 1, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH);
    floor(1);
    cube(NxVec3(0, 0, 0.55f), 3);
    cube(NxVec3(3, 0, 0.55f), 0);  // group 0 with the floor: never reported
    step(30);
    ASSERT_EQ(contacts.events.size(), 1u);
    EXPECT_EQ(contacts.events[0].events, NxU32(NX_NOTIFY_ON_START_TOUCH));
    EXPECT_EQ(scene->getActorGroupPairFlags(1, 3), NxU32(NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH));
    EXPECT_EQ(scene->getActorGroupPairFlags(0, 1), 0u);
}

// An actor given a new group is reported as one of that group from the next
// step on, as the vehicle is after it takes over the tire's actor.
TEST_F(LayerWorld, ANewActorGroupTakesEffectAtTheNextStep) {
    scene->setActorGroupPairFlags(1, 2, NX_NOTIFY_ON_TOUCH);
    floor(2);
    NxActor* body = cube(NxVec3(0, 0, 0.55f), 0);
    step(5);
    EXPECT_TRUE(contacts.events.empty()) << "groups 0 and 2 are not reported";
    body->setGroup(1);
    step();
    ASSERT_EQ(contacts.events.size(), 1u);
    EXPECT_EQ(contacts.events[0].a0, body);
    body->setGroup(3);
    contacts.events.clear();
    step(3);
    EXPECT_TRUE(contacts.events.empty()) << "groups 3 and 2 are not reported";
}

struct OrderCase {
    NxActorGroup bodyGroup, floorGroup;
    bool floorFirst;     // creation order
    bool bodyIsActor0;   // expected
};

class PairOrder : public LayerWorld, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(PairOrder, LowerGroupFirstAndNormalFromActor0TowardActor1) {
    const OrderCase& c = GetParam();
    scene->setActorGroupPairFlags(c.bodyGroup, c.floorGroup, NX_NOTIFY_ON_TOUCH);
    NxActor* ground = nullptr;
    NxActor* body = nullptr;
    if (c.floorFirst) ground = floor(c.floorGroup);
    body = cube(NxVec3(0, 0, 0.55f), c.bodyGroup);
    if (!c.floorFirst) ground = floor(c.floorGroup);
    step(10);
    ASSERT_FALSE(contacts.events.empty());
    const ContactEvent& e = contacts.events.back();
    EXPECT_EQ(e.a0, c.bodyIsActor0 ? body : ground);
    EXPECT_EQ(e.a1, c.bodyIsActor0 ? ground : body);
    ASSERT_EQ(e.shapePairs, 1u);
    EXPECT_EQ(&e.shape0->getActor(), e.a0);
    EXPECT_EQ(&e.shape1->getActor(), e.a1);
    // A body resting on the floor under gravity (0, 0, -20): from the body
    // toward the floor is down.
    NxVec3 expected = c.bodyIsActor0 ? NxVec3(0, 0, -1) : NxVec3(0, 0, 1);
    EXPECT_NEAR((e.firstNormal - expected).magnitude(), 0.0f, 1e-3f)
        << e.firstNormal.x << " " << e.firstNormal.y << " " << e.firstNormal.z;
}

INSTANTIATE_TEST_SUITE_P(Cases, PairOrder,
                         ::testing::Values(OrderCase{1, 2, true, true}, OrderCase{1, 2, false, true},
                                           OrderCase{3, 2, true, false}, OrderCase{3, 2, false, false},
                                           OrderCase{0, 0, true, false}, OrderCase{0, 0, false, true}));

TEST_F(LayerWorld, StreamNamesEachShapeOfACompoundBody) {
    scene->setActorGroupPairFlags(1, 2, NX_NOTIFY_ON_TOUCH);
    NxActor* ground = floor(2);
    NxBoxShapeDesc left, right;
    left.dimensions = right.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    left.localPose.t = NxVec3(-1, 0, 0);
    right.localPose.t = NxVec3(1, 0, 0);
    NxBodyDesc body;
    NxActorDesc desc;
    desc.shapes = {&left, &right};
    desc.body = &body;
    desc.density = 1;
    desc.group = 1;
    desc.globalPose.t = NxVec3(0, 0, 0.52f);
    NxActor* pair = scene->createActor(desc);
    ASSERT_NE(pair, nullptr);
    struct Streams : NxUserContactReport {
        std::vector<std::pair<NxShape*, NxShape*>> shapes;
        std::vector<NxVec3> normals;
        void onContactNotify(NxContactPair& p, NxU32) override {
            shapes.clear();
            NxContactStreamIterator it(p.stream);
            while (it.goNextPair()) {
                shapes.emplace_back(it.getShape(0), it.getShape(1));
                while (it.goNextPatch()) {
                    normals.push_back(it.getPatchNormal());
                    EXPECT_GT(it.getNumPoints(), 0u);
                    while (it.goNextPoint()) EXPECT_LT(it.getSeparation(), NxScene::kTouchDistance + 1e-6f);
                }
            }
        }
    } streams;
    scene->setUserContactReport(&streams);
    step(10);
    ASSERT_EQ(streams.shapes.size(), 2u);
    EXPECT_EQ(streams.shapes[0], std::make_pair(pair->getShapes()[0], ground->getShapes()[0]));
    EXPECT_EQ(streams.shapes[1], std::make_pair(pair->getShapes()[1], ground->getShapes()[0]));
    for (const NxVec3& n : streams.normals) EXPECT_NEAR(n.z, -1.0f, 1e-3f);
}

TEST_F(LayerWorld, ReportsArriveInCreationOrderEveryStep) {
    scene->setActorGroupPairFlags(1, 2, NX_NOTIFY_ON_TOUCH);
    floor(2);
    std::vector<NxActor*> boxes;
    for (int i = 0; i < 6; ++i) boxes.push_back(cube(NxVec3(-5.0f + 2 * i, 0, 0.52f), 1));
    step(3);
    contacts.events.clear();
    step();
    ASSERT_EQ(contacts.events.size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(contacts.events[i].a0, boxes[i]);
}

TEST_F(LayerWorld, BoxPushedThroughTriggerEntersAndLeaves) {
    NxBoxShapeDesc zoneShape;
    zoneShape.dimensions = NxVec3(1, 1, 1);
    zoneShape.shapeFlags |= NX_TRIGGER_ON_ENTER | NX_TRIGGER_ON_LEAVE;
    zoneShape.group = 5;
    NxActorDesc zoneDesc;
    zoneDesc.shapes.push_back(&zoneShape);
    zoneDesc.group = 6;
    NxActor* zone = scene->createActor(zoneDesc);
    ASSERT_NE(zone, nullptr);
    zone->setGlobalPosition(NxVec3(0, 0, 5));
    NxActor* box = cube(NxVec3(-4, 0, 5));
    box->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    box->setLinearVelocity(NxVec3(10, 0, 0));
    step(80);
    ASSERT_EQ(triggers.events.size(), 2u);
    EXPECT_EQ(triggers.events[0].status, NX_TRIGGER_ON_ENTER);
    EXPECT_EQ(triggers.events[1].status, NX_TRIGGER_ON_LEAVE);
    for (const TriggerEvent& e : triggers.events) {
        EXPECT_EQ(e.trigger, zone->getShapes()[0]);
        EXPECT_EQ(e.other, box->getShapes()[0]);
    }
    // A trigger exerts no force and makes no contact report.
    EXPECT_NEAR(box->getLinearVelocity().x, 10.0f, 1e-3f);
    EXPECT_TRUE(contacts.events.empty());
}

TEST_F(LayerWorld, TriggerRespectsTheGroupTableAndItsFlags) {
    // Group 1 (a bounding sphere) does not collide with group 5 (zones): its
    // overlap raises nothing; the box in group 0 does. Enter only is asked for.
    scene->setGroupCollisionFlag(1, 5, false);
    NxBoxShapeDesc zoneShape;
    zoneShape.dimensions = NxVec3(1, 1, 1);
    zoneShape.shapeFlags |= NX_TRIGGER_ON_ENTER;
    zoneShape.group = 5;
    NxActorDesc zoneDesc;
    zoneDesc.shapes.push_back(&zoneShape);
    zoneDesc.globalPose.t = NxVec3(0, 0, 5);
    scene->createActor(zoneDesc);

    NxSphereShapeDesc bounding;
    bounding.radius = 3;
    bounding.group = 1;
    bounding.shapeFlags = NX_SF_DISABLE_RESPONSE;
    NxBoxShapeDesc solid;
    solid.dimensions = NxVec3(0.2f, 0.2f, 0.2f);
    NxBodyDesc body;
    NxActorDesc item;
    item.shapes = {&bounding, &solid};
    item.body = &body;
    item.density = 1;
    item.globalPose.t = NxVec3(-3.5f, 0, 5);
    NxActor* actor = scene->createActor(item);
    ASSERT_NE(actor, nullptr);
    actor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    step(5);
    EXPECT_TRUE(triggers.events.empty()) << "the sphere overlaps the zone, the box does not";
    actor->setLinearVelocity(NxVec3(10, 0, 0));
    step(80);
    ASSERT_EQ(triggers.events.size(), 1u);
    EXPECT_EQ(triggers.events[0].status, NX_TRIGGER_ON_ENTER);
    EXPECT_EQ(triggers.events[0].other, actor->getShapes()[1]);
}

// A trigger zone of half size 1 at centre, in actor group 6, reporting enter
// and leave.
NxActor* zoneAt(NxScene* scene, const NxVec3& centre) {
    NxBoxShapeDesc shape;
    shape.dimensions = NxVec3(1, 1, 1);
    shape.shapeFlags |= NX_TRIGGER_ON_ENTER | NX_TRIGGER_ON_LEAVE;
    NxActorDesc desc;
    desc.shapes.push_back(&shape);
    desc.group = 6;
    desc.globalPose.t = centre;
    return scene->createActor(desc);
}

// Touching is not entering: a ball closer to the zone than the contact
// distance (Bullet reports such a pair with a positive separation) raises
// nothing until it overlaps the zone.
TEST_F(LayerWorld, OnlyRealOverlapEntersAZone) {
    ASSERT_NE(zoneAt(scene, NxVec3(0, 0, 5)), nullptr);
    NxSphereShapeDesc sphere;
    sphere.radius = 0.5f;
    NxBodyDesc body;
    body.flags = NX_BF_DISABLE_GRAVITY;
    NxActorDesc desc;
    desc.shapes.push_back(&sphere);
    desc.body = &body;
    desc.density = 1;
    desc.globalPose.t = NxVec3(-1.505f, 0, 5);   // 0.005 short of the zone
    NxActor* ball = scene->createActor(desc);
    ASSERT_NE(ball, nullptr);
    step(5);
    EXPECT_TRUE(triggers.events.empty());
    ball->setGlobalPosition(NxVec3(-1.45f, 0, 5));   // 0.05 inside
    step(2);
    ASSERT_EQ(triggers.events.size(), 1u);
    EXPECT_EQ(triggers.events[0].status, NX_TRIGGER_ON_ENTER);
}

// An item that comes to rest and falls asleep inside a zone stays in it.
TEST_F(LayerWorld, ItemAsleepInAZoneRaisesNoLeave) {
    floor();
    ASSERT_NE(zoneAt(scene, NxVec3(0, 0, 0.5f)), nullptr);
    NxActor* item = cube(NxVec3(0, 0, 1.5f));
    int steps = 0;
    while (!item->isSleeping() && steps < 400) {
        step();
        ++steps;
    }
    ASSERT_TRUE(item->isSleeping());
    step(50);
    ASSERT_EQ(triggers.events.size(), 1u);
    EXPECT_EQ(triggers.events[0].status, NX_TRIGGER_ON_ENTER);
}

// An item the import leaves asleep inside a zone enters it in the first step
// and sleeps on: the zone itself looks at what lies in it.
TEST_F(LayerWorld, ItemPutToSleepInsideAZoneEntersItAtOnce) {
    floor();
    ASSERT_NE(zoneAt(scene, NxVec3(0, 0, 0.5f)), nullptr);
    NxActor* item = cube(NxVec3(0, 0, 0.5f));
    item->putToSleep();
    step(3);
    ASSERT_EQ(triggers.events.size(), 1u);
    EXPECT_EQ(triggers.events[0].status, NX_TRIGGER_ON_ENTER);
    EXPECT_EQ(&triggers.events[0].other->getActor(), item);
    EXPECT_TRUE(item->isSleeping());
}

TEST_F(LayerWorld, ActorReleasedInsideAReportIsNotReportedAgain) {
    scene->setActorGroupPairFlags(1, 2, NX_NOTIFY_ON_TOUCH);
    floor(2);
    cube(NxVec3(0, 0, 0.52f), 1);
    cube(NxVec3(3, 0, 0.52f), 1);
    step(3);
    struct Releasing : NxUserContactReport {
        NxScene* scene;
        int calls = 0;
        void onContactNotify(NxContactPair& pair, NxU32) override {
            ++calls;
            scene->releaseActor(*pair.actors[0]);
            scene->releaseActor(*pair.actors[0]);  // a second release is an error, not a crash
        }
    } releasing;
    releasing.scene = scene;
    scene->setUserContactReport(&releasing);
    step();
    EXPECT_EQ(releasing.calls, 2);
    EXPECT_EQ(scene->getNbActors(), 1u);
    EXPECT_TRUE(output.has(NXE_INVALID_PARAMETER));
    step(3);
    EXPECT_EQ(releasing.calls, 2);
}

TEST_F(LayerWorld, SameInputsGiveTheSameWorld) {
    // Two fresh scenes fed the same actors end in the same state, bit for bit.
    auto run = [&](NxScene* world) {
        world->setTiming(0.02f, 8, NX_TIMESTEP_FIXED);
        NxBoxShapeDesc ground;
        ground.dimensions = NxVec3(10, 10, 0.5f);
        NxActorDesc groundDesc;
        groundDesc.shapes.push_back(&ground);
        groundDesc.globalPose.t = NxVec3(0, 0, -0.5f);
        world->createActor(groundDesc);
        std::vector<NxActor*> boxes;
        for (int i = 0; i < 20; ++i) {
            NxBoxShapeDesc box;
            box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
            NxBodyDesc body;
            NxActorDesc desc;
            desc.shapes.push_back(&box);
            desc.body = &body;
            desc.density = 1;
            desc.globalPose.t = NxVec3(0.1f * (i % 3), 0.05f * i, 1 + 1.05f * i);
            boxes.push_back(world->createActor(desc));
        }
        for (int i = 0; i < 100; ++i) {
            world->simulate(0.02f);
            world->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
        std::vector<NxVec3> result;
        for (NxActor* b : boxes) result.push_back(b->getGlobalPosition());
        return result;
    };
    NxSceneDesc desc;
    desc.gravity = NxVec3(0, 0, -20);
    std::vector<NxVec3> first = run(sdk->createScene(desc));
    std::vector<NxVec3> second = run(sdk->createScene(desc));
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "box " << i;
}

}  // namespace
