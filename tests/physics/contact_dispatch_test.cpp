// The contact dispatch of the game's physics object reaching real game
// objects: frustum contacts cull and un-cull actors and mark lights in view,
// other reported pairs reach both actors' contact handler; and the whole path
// from the real world's reports. Actors and lights need an OpenGL context
// (their meshes and OpenGL lights): the test program's window.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ge_actor.h"
#include "engine/light.h"
#include "gl_test.h"
#include "import/trigger_zones.h"
#include "physics/physx_wrapper.h"
#include "physics_test.h"

namespace {

// One triangle, enough for a mesh that is never drawn here.
MeshData* triangleData() {
    auto* data = new MeshData{};
    data->positions = new double[9]{0, 0, 0, 1, 0, 0, 0, 1, 0};
    data->normals = new double[9]{0, 0, 1, 0, 0, 1, 0, 0, 1};
    data->edges = new SilhouetteEdge[3]{{0, 1, 0, -1}, {1, 2, 0, -1}, {2, 0, 0, -1}};
    data->edgeCount = 3;
    data->vertexCount = 3;
    data->drawCount = 3;
    return data;
}

// Which game objects heard of a contact, in the order they were told.
std::vector<const GeActor*> contactOrder;

// A game object that records the contacts it is told about.
class RecordingActor : public GeActor {
public:
    RecordingActor(NxActor* physicsActor) : GeActor(triangleData(), physicsActor) {
        physicsActor->userData = this;
    }
    void onContact(GeActor* other, uint32_t events, NxContactPair& pair) override {
        contacts.emplace_back(other, events, &pair);
        contactOrder.push_back(this);
    }
    std::vector<std::tuple<GeActor*, uint32_t, NxContactPair*>> contacts;
};

std::vector<std::tuple<TriggerRecord*, NxActor*, NxTriggerFlag>> triggers;

void recordTrigger(NxActor* other, TriggerRecord* record, NxTriggerFlag status) {
    triggers.emplace_back(record, other, status);
}

class ContactDispatch : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testphysics::start());
        nextLightId = GL_LIGHT0;
        triggers.clear();
        contactOrder.clear();
    }
    void TearDown() override {
        actors.clear();   // they release their physics actors through the scene
        testphysics::stop();
        lights.clear();
        GlTest::TearDown();
    }

    NxActor* boxActor(NxActorGroup group, void* userData) {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        NxActorDesc desc;
        desc.shapes.push_back(&box);
        desc.group = group;
        desc.userData = userData;
        desc.globalPose.t = NxVec3(0, 0, 100.0f * ++made);
        return physXWrapper.scene->createActor(desc);
    }
    RecordingActor* gameActor(NxActorGroup group) {
        actors.push_back(std::make_unique<RecordingActor>(boxActor(group, nullptr)));
        return actors.back().get();
    }
    Light* light() {
        lights.push_back(std::make_unique<Light>());
        return lights.back().get();
    }
    void step(int count = 1) { testphysics::step(count); }

    std::vector<std::unique_ptr<RecordingActor>> actors;
    std::vector<std::unique_ptr<Light>> lights;   // their spheres go with the scene
    int made = 0;
    int camera = 0;
};

constexpr uint8_t UNTOUCHED = 7;   // neither value the dispatch writes

struct FrustumCase {
    const char* name;
    NxActorGroup other;
    NxU32 events;
    bool frustumFirst;
    int expected;  // UNTOUCHED: nothing; else the culled flag or the in-view value
};

void PrintTo(const FrustumCase& c, std::ostream* out) { *out << c.name; }

const NxU32 START = NX_NOTIFY_ON_START_TOUCH, END = NX_NOTIFY_ON_END_TOUCH;
const FrustumCase FRUSTUM_CASES[] = {
    {"ItemStartUnculls", 3, START, true, 0},
    {"ItemEndCulls", 3, END, true, 1},
    {"SurfaceStartFrustumSecond", 2, START, false, 0},
    {"SurfaceEndFrustumSecond", 2, END, false, 1},
    {"BothBitsCountAsStart", 3, START | END, true, 0},
    {"TouchAloneDoesNothing", 3, NX_NOTIFY_ON_TOUCH, true, UNTOUCHED},
    {"NoBitsDoNothing", 2, 0, false, UNTOUCHED},
    {"LightStartInView", 5, START, true, 1},
    {"LightEndOutOfView", 5, END, false, 0},
    {"LightBothBitsInView", 5, START | END, false, 1},
    {"LightTouchAloneDoesNothing", 5, NX_NOTIFY_ON_TOUCH, true, UNTOUCHED},
};

class FrustumContacts : public ContactDispatch, public ::testing::WithParamInterface<FrustumCase> {};

TEST_P(FrustumContacts, CullActorsAndMarkLights) {
    const FrustumCase& c = GetParam();
    NxActor* frustum = boxActor(4, &camera);
    uint8_t* flag = nullptr;
    NxActor* other = nullptr;
    RecordingActor* actor = nullptr;
    if (c.other == 5) {
        Light* l = light();
        other = l->sphereActor;
        flag = &l->inView;
    } else {
        actor = gameActor(c.other);
        other = actor->actor;
        flag = &actor->culled;
    }
    *flag = UNTOUCHED;
    NxContactPair pair;
    pair.actors[0] = c.frustumFirst ? frustum : other;
    pair.actors[1] = c.frustumFirst ? other : frustum;
    physXWrapper.onContactNotify(pair, c.events);
    EXPECT_EQ(*flag, c.expected);
    if (actor != nullptr) {
        EXPECT_TRUE(actor->contacts.empty()) << "no contact handler for frustum pairs";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrustumContacts, ::testing::ValuesIn(FRUSTUM_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContactDispatch, OtherPairsReachBothObjectsActor0First) {
    RecordingActor* vehicle = gameActor(1);
    RecordingActor* item = gameActor(3);
    NxContactPair pair;
    pair.actors[0] = vehicle->actor;
    pair.actors[1] = item->actor;
    physXWrapper.onContactNotify(pair, 6);
    ASSERT_EQ(vehicle->contacts.size(), 1u);
    ASSERT_EQ(item->contacts.size(), 1u);
    EXPECT_EQ(vehicle->contacts[0], std::make_tuple(static_cast<GeActor*>(item), 6u, &pair));
    EXPECT_EQ(item->contacts[0], std::make_tuple(static_cast<GeActor*>(vehicle), 6u, &pair));
    EXPECT_EQ(contactOrder, (std::vector<const GeActor*>{vehicle, item})) << "actor 0, the vehicle, first";
    EXPECT_EQ(item->culled, 1) << "contacts do not touch culling";

    // One side without a game object: nothing.
    pair.actors[1] = boxActor(3, nullptr);
    physXWrapper.onContactNotify(pair, 2);
    pair.actors[0] = boxActor(1, nullptr);
    pair.actors[1] = item->actor;
    physXWrapper.onContactNotify(pair, 2);
    EXPECT_EQ(vehicle->contacts.size(), 1u);
    EXPECT_EQ(item->contacts.size(), 1u);

    // The other way round, the item is told first.
    contactOrder.clear();
    pair.actors[0] = item->actor;
    pair.actors[1] = vehicle->actor;
    physXWrapper.onContactNotify(pair, 2);
    EXPECT_EQ(contactOrder, (std::vector<const GeActor*>{item, vehicle}));
}

// The whole path through the real world: a frustum actor as the camera makes
// it, an item and a level actor as the import makes them, a light, and a
// trigger zone.
TEST_F(ContactDispatch, ReportsFromTheWorldReachTheGameObjects) {
    NxScene& scene = *physXWrapper.scene;
    TriggerRecord record;
    record.callback = recordTrigger;

    NxBoxShapeDesc frustumShape;  // stands in for the cooked frustum
    frustumShape.dimensions = NxVec3(2, 2, 2);
    frustumShape.shapeFlags = NX_SF_DISABLE_RESPONSE | NX_SF_DISABLE_RAYCASTING;
    frustumShape.group = 2;
    NxBodyDesc frustumBody;
    frustumBody.mass = 1;
    frustumBody.flags = NX_BF_DISABLE_GRAVITY;
    NxActorDesc frustumDesc;
    frustumDesc.shapes.push_back(&frustumShape);
    frustumDesc.body = &frustumBody;
    frustumDesc.flags = NX_AF_DISABLE_RESPONSE;
    frustumDesc.group = 4;
    frustumDesc.userData = &camera;
    frustumDesc.globalPose.t = NxVec3(0, 0, 50);
    NxActor* frustum = scene.createActor(frustumDesc);
    ASSERT_NE(frustum, nullptr);

    auto meshActor = [&](NxActorGroup group, const NxVec3& at) {
        NxSphereShapeDesc bounding;
        bounding.radius = 0.9f;
        bounding.shapeFlags = NX_SF_DISABLE_RESPONSE;
        bounding.group = 1;
        bounding.mass = 0;
        NxBoxShapeDesc solid;
        solid.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        NxBodyDesc body;
        body.linearDamping = 2;
        NxActorDesc desc;
        desc.shapes = {&bounding, &solid};
        desc.body = &body;
        desc.density = 1;
        desc.group = group;
        desc.globalPose.t = at;
        NxActor* a = scene.createActor(desc);
        a->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
        actors.push_back(std::make_unique<RecordingActor>(a));
        return actors.back().get();
    };
    RecordingActor* item = meshActor(3, NxVec3(0, 0, 0));
    RecordingActor* levelMesh = meshActor(0, NxVec3(1, 0, 0));

    Light* lamp = light();
    lamp->setPosition(-20, 0, 0);
    lamp->setLinearAttenuation(0);
    lamp->setQuadraticAttenuation(1);   // range √20

    NxBoxShapeDesc zoneShape;
    zoneShape.dimensions = NxVec3(1, 1, 1);
    zoneShape.shapeFlags |= NX_TRIGGER_ON_ENTER | NX_TRIGGER_ON_LEAVE;
    zoneShape.group = 5;
    NxActorDesc zoneDesc;
    zoneDesc.shapes.push_back(&zoneShape);
    zoneDesc.group = 6;
    zoneDesc.userData = &record;
    zoneDesc.globalPose.t = NxVec3(0, 10, 0);
    record.actor = scene.createActor(zoneDesc);
    ASSERT_NE(record.actor, nullptr);

    step();
    EXPECT_EQ(item->culled, 1);
    frustum->setGlobalPosition(NxVec3(0, 0, 0));
    step();
    EXPECT_EQ(item->culled, 0) << "in the frustum";
    EXPECT_EQ(levelMesh->culled, 1) << "a level actor (group 0) is never reported";
    EXPECT_EQ(lamp->inView, 0);

    // Into the light's range sphere, out of the item's reach.
    frustum->setGlobalPosition(NxVec3(-17, 0, 0));
    step(2);
    EXPECT_EQ(item->culled, 1);
    EXPECT_EQ(lamp->inView, 1);
    frustum->setGlobalPosition(NxVec3(0, 0, 50));
    step(2);
    EXPECT_EQ(lamp->inView, 0);

    // The item's bounding sphere reaches into the zone, its box does not: no event.
    item->actor->setGlobalPosition(NxVec3(0, 8.3f, 0));
    step(2);
    EXPECT_TRUE(triggers.empty());
    item->actor->setLinearVelocity(NxVec3(0, 20, 0));
    step(20);
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[0], std::make_tuple(&record, item->actor, NX_TRIGGER_ON_ENTER));
    EXPECT_EQ(triggers[1], std::make_tuple(&record, item->actor, NX_TRIGGER_ON_LEAVE));
    EXPECT_TRUE(item->contacts.empty()) << "the item touched nothing that reports contacts";
}

// Items at rest fall asleep; the frustum actor, put on the vehicle's place
// every step as the vehicle does, stays awake: moved away it culls them, moved
// back it draws them again.
TEST_F(ContactDispatch, RestingItemsAreCulledAndUnculledByTheMovingFrustum) {
    NxScene& scene = *physXWrapper.scene;
    NxBoxShapeDesc floorShape;
    floorShape.dimensions = NxVec3(10, 10, 0.5f);
    NxActorDesc floorDesc;
    floorDesc.shapes.push_back(&floorShape);
    floorDesc.globalPose.t = NxVec3(0, 0, -0.5f);
    ASSERT_NE(scene.createActor(floorDesc), nullptr);

    NxSphereShapeDesc bounding;
    bounding.radius = 0.9f;
    bounding.shapeFlags = NX_SF_DISABLE_RESPONSE;
    bounding.group = 1;
    bounding.mass = 0;
    NxBoxShapeDesc solid;
    solid.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    NxBodyDesc body;
    NxActorDesc itemDesc;
    itemDesc.shapes = {&bounding, &solid};
    itemDesc.body = &body;
    itemDesc.density = 1;
    itemDesc.group = 3;
    itemDesc.globalPose.t = NxVec3(0, 0, 0.5f);
    actors.push_back(std::make_unique<RecordingActor>(scene.createActor(itemDesc)));
    RecordingActor* item = actors.back().get();

    NxBoxShapeDesc frustumShape;   // stands in for the cooked frustum
    frustumShape.dimensions = NxVec3(2, 2, 2);
    frustumShape.shapeFlags = NX_SF_DISABLE_RESPONSE | NX_SF_DISABLE_RAYCASTING;
    frustumShape.group = 2;
    NxBodyDesc frustumBody;
    frustumBody.mass = 1;
    frustumBody.flags = NX_BF_DISABLE_GRAVITY;
    NxActorDesc frustumDesc;
    frustumDesc.shapes.push_back(&frustumShape);
    frustumDesc.body = &frustumBody;
    frustumDesc.flags = NX_AF_DISABLE_RESPONSE;
    frustumDesc.group = 4;
    frustumDesc.userData = &camera;
    NxActor* frustum = scene.createActor(frustumDesc);
    ASSERT_NE(frustum, nullptr);

    auto stepsAt = [&](const NxVec3& place, int count) {
        for (int i = 0; i < count; ++i) {
            frustum->setGlobalPosition(place);
            step();
        }
    };
    stepsAt(NxVec3(0, 0, 1), 2);
    EXPECT_EQ(item->culled, 0);
    for (int i = 0; i < 300 && !item->actor->isSleeping(); ++i) stepsAt(NxVec3(0, 0, 1), 1);
    ASSERT_TRUE(item->actor->isSleeping());
    stepsAt(NxVec3(0, 0, 1), 50);
    EXPECT_FALSE(frustum->isSleeping());
    stepsAt(NxVec3(0, 30, 1), 2);
    EXPECT_EQ(item->culled, 1) << "out of the frustum";
    stepsAt(NxVec3(0, 0, 1), 2);
    EXPECT_EQ(item->culled, 0) << "back in the frustum";
}

}  // namespace
