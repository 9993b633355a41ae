// Contact and trigger reports through the real Bullet world.

#include <algorithm>
#include <numeric>
#include <sstream>
#include <string>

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

// Everything one step reported, written out with actors and shapes named by
// the order they were made in, so that two scenes' reports compare.
struct ReportLog : NxUserContactReport, NxUserTriggerReport {
    std::vector<NxActor*> made;  // in creation order
    std::vector<std::string> lines;

    std::string nameOf(const NxActor* actor) const {
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i] == actor) return "a" + std::to_string(i);
        return "a?";
    }
    std::string nameOf(const NxShape* shape) const {
        const NxActor& actor = shape->getActor();
        for (NxU32 i = 0; i < actor.getNbShapes(); ++i)
            if (actor.getShapes()[i] == shape) return nameOf(&actor) + "s" + std::to_string(i);
        return "s?";
    }
    void onContactNotify(NxContactPair& pair, NxU32 events) override {
        std::ostringstream line;
        line << "contact " << nameOf(pair.actors[0]) << " " << nameOf(pair.actors[1]) << " " << events << ":";
        NxContactStreamIterator it(pair.stream);
        while (it.goNextPair()) {
            line << " [" << nameOf(it.getShape(0)) << " " << nameOf(it.getShape(1));
            while (it.goNextPatch()) {
                const NxVec3& n = it.getPatchNormal();
                line << " n(" << n.x << "," << n.y << "," << n.z << ")";
                while (it.goNextPoint()) {
                    const NxVec3& p = it.getPoint();
                    line << " p(" << p.x << "," << p.y << "," << p.z << "," << it.getSeparation() << ")";
                }
            }
            line << "]";
        }
        lines.push_back(line.str());
    }
    void onTrigger(NxShape& trigger, NxShape& other, NxTriggerFlag status) override {
        lines.push_back("trigger " + nameOf(&trigger) + " " + nameOf(&other) + " " + std::to_string(status));
    }
};

// The scene keeps the manifolds its reports are read from on a list that
// follows Bullet as it makes and frees them. A scene whose pair flags are set
// anew before every step (which sends it back to all of Bullet's manifolds)
// must report exactly what one left alone reports, through landings in an
// order other than the actors', a contact ended while another begins in the
// same step, actors made and released between steps, a group change, a pair
// flag change after contacts exist, a compound body, a trigger zone, a contact
// made and gone within one call of several sub-steps, and many contacts
// beginning in one step.
TEST_F(LayerWorld, ReportsFollowBulletsManifoldsAsTheyComeAndGo) {
    auto run = [&](NxScene* world, bool resetFlagsEveryStep) {
        world->setTiming(0.02f, 8, NX_TIMESTEP_FIXED);
        const NxU32 all = NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH | NX_NOTIFY_ON_END_TOUCH;
        world->setActorGroupPairFlags(1, 2, all);
        world->setActorGroupPairFlags(1, 1, all);
        world->setActorGroupPairFlags(1, 3, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH);
        ReportLog log;
        world->setUserContactReport(&log);
        world->setUserTriggerReport(&log);
        auto make = [&](const NxActorDesc& desc) {
            NxActor* actor = world->createActor(desc);
            EXPECT_NE(actor, nullptr);
            log.made.push_back(actor);
            return actor;
        };
        auto box = [&](const NxVec3& at, NxActorGroup group) {
            NxBoxShapeDesc shape;
            shape.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
            NxBodyDesc body;
            NxActorDesc desc;
            desc.shapes.push_back(&shape);
            desc.body = &body;
            desc.density = 1;
            desc.group = group;
            desc.globalPose.t = at;
            return make(desc);
        };
        NxBoxShapeDesc ground;
        ground.dimensions = NxVec3(12, 12, 0.5f);
        NxActorDesc groundDesc;
        groundDesc.shapes.push_back(&ground);
        groundDesc.globalPose.t = NxVec3(0, 0, -0.5f);
        groundDesc.group = 2;
        make(groundDesc);
        NxBoxShapeDesc zone;
        zone.dimensions = NxVec3(1, 1, 1);
        zone.shapeFlags |= NX_TRIGGER_ON_ENTER | NX_TRIGGER_ON_STAY | NX_TRIGGER_ON_LEAVE;
        NxActorDesc zoneDesc;
        zoneDesc.shapes.push_back(&zone);
        zoneDesc.globalPose.t = NxVec3(8, 0, 1);
        zoneDesc.group = 6;
        make(zoneDesc);
        // Made first, landing last.
        std::vector<NxActor*> boxes;
        for (int i = 0; i < 8; ++i)
            boxes.push_back(box(NxVec3(-7.0f + 1.6f * i, 4, 0.6f + 0.4f * (7 - i)), (i % 3 == 2) ? 3 : 1));
        box(NxVec3(0, 0, 0.52f), 1);
        box(NxVec3(0.2f, 0.1f, 1.7f), 1);  // lands on the one below
        NxBoxShapeDesc left, right;
        left.dimensions = right.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        left.localPose.t = NxVec3(-1, 0, 0);
        right.localPose.t = NxVec3(1, 0, 0.2f);
        NxBodyDesc compoundBody;
        NxActorDesc compound;
        compound.shapes = {&left, &right};
        compound.body = &compoundBody;
        compound.density = 1;
        compound.group = 1;
        compound.globalPose.t = NxVec3(0, -4, 1);
        make(compound);
        NxBoxShapeDesc post;
        post.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        NxActorDesc postDesc;
        postDesc.shapes.push_back(&post);
        postDesc.globalPose.t = NxVec3(0, -8, 0.5f);
        postDesc.group = 2;
        make(postDesc);

        for (int k = 0; k < 70; ++k) {
            NxReal elapsed = 0.02f;
            switch (k) {
            case 25:  // one contact ends as another begins
                boxes[1]->setGlobalPosition(NxVec3(-5.4f, 4, 6));
                box(NxVec3(-3, -7, 0.51f), 1);
                break;
            case 30: world->releaseActor(*boxes[4]); break;
            case 34: boxes[5]->setGroup(2); break;
            case 38: world->setActorGroupPairFlags(3, 2, NX_NOTIFY_ON_TOUCH); break;
            case 42: boxes[6]->setGlobalPosition(NxVec3(8, 0, 0.6f)); break;
            case 48: boxes[6]->setGlobalPosition(NxVec3(4, 0, 0.6f)); break;
            case 52: world->setActorGroupPairFlags(1, 2, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH); break;
            case 56: boxes[0]->setGlobalPosition(NxVec3(-7, 4, 3)); break;
            case 60: {  // skims the post within one call of several sub-steps
                NxActor* skimmer = box(NxVec3(-4, -8, 1.53f), 1);
                skimmer->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
                skimmer->setLinearVelocity(NxVec3(50, 0, 0));
                elapsed = 0.16f;
                break;
            }
            case 61: box(NxVec3(3, -7, 0.51f), 1); break;
            case 63:  // many manifolds made at once
                for (int i = 0; i < 17; ++i)
                    for (int j = 0; j < 5; ++j) box(NxVec3(-11 + 1.3f * i, 6.5f + 1.3f * j, 0.52f), 1);
                break;
            default: break;
            }
            if (resetFlagsEveryStep)
                for (NxActorGroup g : {1, 2, 3})
                    world->setActorGroupPairFlags(1, g, world->getActorGroupPairFlags(1, g));
            log.lines.push_back("step " + std::to_string(k));
            world->simulate(elapsed);
            world->flushStream();
            world->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
        world->setUserContactReport(nullptr);
        world->setUserTriggerReport(nullptr);
        return log.lines;
    };
    NxSceneDesc desc;
    desc.gravity = NxVec3(0, 0, -20);
    const std::vector<std::string> followed = run(sdk->createScene(desc), false);
    const std::vector<std::string> rebuilt = run(sdk->createScene(desc), true);
    // The scenario does what it is meant to: starts, touches and ends, and a
    // zone entered, stayed in and left.
    auto count = [&](const std::string& part) {
        return std::count_if(followed.begin(), followed.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_GE(count(" " + std::to_string(NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH) + ":"), 8);
    EXPECT_GE(count(" " + std::to_string(NX_NOTIFY_ON_END_TOUCH) + ":"), 3);
    EXPECT_GE(count("trigger a1s0 "), 3);
    EXPECT_GE(count("s1 a0s0"), 1) << "the compound's second part on the floor";
    // What one step reported, with the line that names the step.
    auto stepReports = [&](int k) {
        auto first = std::find(followed.begin(), followed.end(), "step " + std::to_string(k));
        auto last = std::find(first, followed.end(), "step " + std::to_string(k + 1));
        return std::string(std::accumulate(first, last, std::string(), [](std::string a, const std::string& b) {
            return std::move(a) + b + "\n";
        }));
    };
    // The pair flags changed after the contacts began: groups 2 and 3 (the
    // floor, a0, and the box a4) are reported from that step on, and groups 1
    // and 2 only start and end.
    const std::string touch = " " + std::to_string(NX_NOTIFY_ON_TOUCH) + ":";
    EXPECT_EQ(stepReports(37).find("contact a0 a4"), std::string::npos) << stepReports(37);
    EXPECT_NE(stepReports(38).find("contact a0 a4" + touch), std::string::npos) << stepReports(38);
    EXPECT_NE(stepReports(51).find("a0" + touch), std::string::npos) << stepReports(51);
    EXPECT_EQ(stepReports(52).find("a0" + touch), std::string::npos) << stepReports(52);
    ASSERT_EQ(followed.size(), rebuilt.size());
    for (size_t i = 0; i < followed.size(); ++i) ASSERT_EQ(followed[i], rebuilt[i]) << "line " << i;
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
