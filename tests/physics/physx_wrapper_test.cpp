// The game's physics object: start-up, its tables, the output stream's
// console lines, and the contact and trigger dispatch.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ge_node.h"
#include "import/trigger_zones.h"
#include "physics/physx_debug_renderer.h"
#include "physics/physx_wrapper.h"

namespace {

// What the trigger dispatch reached through a zone's record. (The contact
// dispatch calls the game objects directly: contact_dispatch_test.)
struct Reached {
    // One entry per dispatched trigger, in call order: the zone's record, the other actor and the
    // status.
    std::vector<std::tuple<TriggerRecord*, NxActor*, NxTriggerFlag>> triggers;
};
// A global, because recordTrigger is a plain function pointer with no context; SetUp clears it for
// each test.
Reached reached;

void recordTrigger(NxActor* other, TriggerRecord* record, NxTriggerFlag status) {
    reached.triggers.emplace_back(record, other, status);
}

// The shutdown tail's releases, then the state before main.
void shutDownPhysics() {
    physXWrapper.release();
    // Zeroing it means a later test's check for (0,0,-1) sees what init set, not a direction an
    // earlier test left behind.
    physXWrapper.gravityDirection = NxVec3();
}

class Wrapper : public ::testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStdout();
        // init runs while stdout is captured so the start-up lines can be compared; the assert
        // waits until capture has ended so a failure does not leave stdout captured.
        initialised = physXWrapper.init();
        // Output buffered by printf must be flushed before the capture is read, or it would be
        // missing from the string.
        fflush(stdout);
        startupLines = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(initialised);
        reached = Reached();
    }
    void TearDown() override { shutDownPhysics(); }

    // Makes a unit box actor, static unless dynamic is set; each one is placed 100 higher on z
    // (100, 200, …) so no two start out touching.
    NxActor* actor(NxActorGroup group, void* userData, bool dynamic = false, NxCollisionGroup shapeGroup = 0) {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
        box.group = shapeGroup;
        NxBodyDesc body;
        NxActorDesc desc;
        desc.shapes.push_back(&box);
        if (dynamic) {
            desc.body = &body;
            desc.density = 1;
        }
        desc.group = group;
        desc.userData = userData;
        desc.globalPose.t = NxVec3(0, 0, 100.0f * ++made);
        NxActor* a = physXWrapper.scene->createActor(desc);
        // Gravity is turned off so dynamic boxes stay where they were placed and no contacts arise
        // between steps.
        if (dynamic) a->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
        return a;
    }
    // One fixed 0.02 step per iteration: simulate, flush, then a blocking fetch so the results are
    // in before the next step starts.
    void step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            physXWrapper.scene->simulate(0.02f);
            physXWrapper.scene->flushStream();
            physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }

    bool initialised = false;
    std::string startupLines;
    int made = 0;
    int objectA = 0, objectB = 0;
};

// Each start-up failure prints its line, answers false and leaves the
// wrapper as far as it came, for the shutdown tail to release.
struct StartupFailure {
    const char* name;
    // The three entry points init calls, any of which may be swapped for one that fails.
    PhysicsEntryPoints entryPoints;
    const char* printed;
    // Whether the SDK and cooking pointers are still set after the failure, to be released by the
    // shutdown tail.
    bool sdk, cooking;
};

// Lets gtest show the case name instead of a byte dump of the struct.
void PrintTo(const StartupFailure& c, std::ostream* out) { *out << c.name; }

NxPhysicsSDK* noSdk(NxUserOutputStream*) { return nullptr; }
NxCookingInterface* noCooking() { return nullptr; }
NxScene* noScene(NxPhysicsSDK&, const NxSceneDesc&) { return nullptr; }

// Listed in start-up order; the software-mode line appears only in the NoScene case, so it is
// printed after cooking succeeds and before the scene is made.
const StartupFailure STARTUP_FAILURES[] = {
    {"NoSdk", {noSdk, realPhysicsEntryPoints.cookingLibrary, realPhysicsEntryPoints.createScene},
     "Error: Unable to init PhysX SDK\n", false, false},
    {"NoCookingLibrary", {realPhysicsEntryPoints.createSdk, noCooking, realPhysicsEntryPoints.createScene},
     "Error: Unable to init the Cooking Interface\n", true, false},
    {"NoScene", {realPhysicsEntryPoints.createSdk, realPhysicsEntryPoints.cookingLibrary, noScene},
     "Running PhysX in Software Mode\nError: Unable to create a PhysX scene\n", true, true},
};

class StartupFailures : public ::testing::TestWithParam<StartupFailure> {
protected:
    void TearDown() override {
        shutDownPhysics();
        // The real entry points go back only after shutdown, so the next test's init uses them.
        physXWrapper.entryPoints = realPhysicsEntryPoints;
    }
};

TEST_P(StartupFailures, PrintTheirLineAndLeaveWhatWasMade) {
    const StartupFailure& c = GetParam();
    physXWrapper.entryPoints = c.entryPoints;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(physXWrapper.init());
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    EXPECT_EQ(physXWrapper.sdk != nullptr, c.sdk);
    EXPECT_EQ(physXWrapper.cooking != nullptr, c.cooking);
    // No failing case leaves a scene behind.
    EXPECT_EQ(physXWrapper.scene, nullptr);
}

// The name generator makes each instance read as NoSdk, NoCookingLibrary or NoScene.
INSTANTIATE_TEST_SUITE_P(Cases, StartupFailures, ::testing::ValuesIn(STARTUP_FAILURES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wrapper, StartsInSoftwareModeWithItsSettings) {
    EXPECT_EQ(startupLines, "Running PhysX in Software Mode\n");
    ASSERT_NE(physXWrapper.sdk, nullptr);
    ASSERT_NE(physXWrapper.cooking, nullptr);
    ASSERT_NE(physXWrapper.scene, nullptr);
    NxScene& scene = *physXWrapper.scene;
    EXPECT_EQ(physXWrapper.gravityDirection, NxVec3(0, 0, -1));
    NxVec3 gravity;
    scene.getGravity(gravity);
    EXPECT_EQ(gravity, NxVec3(0, 0, -20));
    NxReal stepLength;
    NxU32 iterations;
    NxTimeStepMethod method;
    scene.getTiming(stepLength, iterations, method);
    EXPECT_EQ(stepLength, 0.02f);
    EXPECT_EQ(iterations, 8u);
    EXPECT_EQ(method, NX_TIMESTEP_FIXED);
    NxMaterial* material = scene.getMaterialFromIndex(0);
    EXPECT_EQ(material->getRestitution(), 0.5f);
    EXPECT_EQ(material->getStaticFriction(), 0.5f);
    EXPECT_EQ(material->getDynamicFriction(), 0.5f);
    // The wrapper is the contact report, the trigger report and the output stream; the casts
    // select each base subobject, so the pointers compare equal even when the bases sit at
    // different offsets.
    EXPECT_EQ(scene.getUserContactReport(), static_cast<NxUserContactReport*>(&physXWrapper));
    EXPECT_EQ(scene.getUserTriggerReport(), static_cast<NxUserTriggerReport*>(&physXWrapper));
    EXPECT_EQ(physXWrapper.sdk->getOutputStream(), static_cast<NxUserOutputStream*>(&physXWrapper));
    EXPECT_EQ(physXWrapper.sdk->getParameter(NX_SKIN_WIDTH), 0.002f);
    for (NxParameter p : {NX_VISUALIZATION_SCALE, NX_VISUALIZE_COLLISION_SHAPES, NX_VISUALIZE_ACTOR_AXES,
                          NX_VISUALIZE_CONTACT_POINT, NX_VISUALIZE_CONTACT_NORMAL})
        EXPECT_EQ(physXWrapper.sdk->getParameter(p), 1.0f) << p;
}

TEST_F(Wrapper, HiddenDebugViewIsStillRefreshedEveryStep) {
    GeBranch camera;
    camera.push_back(&debugRenderer);
    // Hidden and emptied, so only an update that runs while hidden can set renderable again.
    debugRenderer.visible = 0;
    debugRenderer.renderable = nullptr;
    step();
    camera.update();
    EXPECT_EQ(debugRenderer.renderable, physXWrapper.scene->getDebugRenderable());
    // Toggling visibility between updates must not stop the refresh.
    debugRenderer.visible = 1;
    debugRenderer.visible = 0;
    debugRenderer.renderable = nullptr;
    camera.update();
    EXPECT_EQ(debugRenderer.renderable, physXWrapper.scene->getDebugRenderable());
    // Restores the global renderer and drops the pointer into this scene, which TearDown releases.
    debugRenderer.visible = 1;
    debugRenderer.renderable = nullptr;
}

TEST_F(Wrapper, SetGravityStoresTheDirectionAndScalesIt) {
    physXWrapper.setGravity(NxVec3(0.6f, 0, -0.8f));
    EXPECT_EQ(physXWrapper.gravityDirection, NxVec3(0.6f, 0, -0.8f));
    NxVec3 gravity;
    physXWrapper.scene->getGravity(gravity);
    // The stored direction is unit length; the scene receives it scaled by 20, here (12, 0, -16).
    EXPECT_EQ(gravity, NxVec3(0.6f * 20, 0, -0.8f * 20));
}

TEST_F(Wrapper, ShapeGroupTable) {
    // rows[i][j] says whether groups i and j collide; the table is symmetric, and group 3 collides
    // with no group from 0 to 5.
    const char* rows[6] = {"100001", "001010", "010010", "000000", "011000", "100000"};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(physXWrapper.scene->getGroupCollisionFlag(i, j), rows[i][j] == '1') << i << "," << j;
    // Groups above 5 keep the default.
    EXPECT_TRUE(physXWrapper.scene->getGroupCollisionFlag(6, 0));
    EXPECT_TRUE(physXWrapper.scene->getGroupCollisionFlag(7, 7));
}

TEST_F(Wrapper, ActorGroupPairTable) {
    const NxU32 startTouch = NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_TOUCH;
    const NxU32 startEnd = NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH;
    // Pins the combined flag values, so a mismatch below points at the table rather than at the
    // flags.
    EXPECT_EQ(startTouch, 0xAu);
    EXPECT_EQ(startEnd, 6u);
    for (NxActorGroup a = 0; a <= 6; ++a)
        for (NxActorGroup b = 0; b <= 6; ++b) {
            NxU32 expected = 0;
            // Matches a pair in either order, so every listed pair must be set both ways; every
            // pair not listed must be 0.
            auto is = [&](NxActorGroup x, NxActorGroup y) { return (a == x && b == y) || (a == y && b == x); };
            if (is(1, 2)) expected = startTouch;
            if (is(1, 3) || is(4, 3) || is(4, 2) || is(4, 5)) expected = startEnd;
            EXPECT_EQ(physXWrapper.scene->getActorGroupPairFlags(a, b), expected) << a << "," << b;
        }
}

TEST_F(Wrapper, OutputStreamLines) {
    struct Case {
        NxErrorCode code;
        const char* printed;
    };
    // The five error codes print "PhysX OutputStream: " and the message, without file or line; the
    // three debug codes print nothing.
    const Case cases[] = {
        {NXE_INVALID_PARAMETER, "PhysX OutputStream: oops\n"}, {NXE_INVALID_OPERATION, "PhysX OutputStream: oops\n"},
        {NXE_OUT_OF_MEMORY, "PhysX OutputStream: oops\n"},     {NXE_INTERNAL_ERROR, "PhysX OutputStream: oops\n"},
        {NXE_ASSERTION, "PhysX OutputStream: oops\n"},         {NXE_DB_INFO, ""},
        {NXE_DB_WARNING, ""},                                  {NXE_DB_PRINT, ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        physXWrapper.reportError(c.code, "oops", "file.cpp", 12);
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.code;
    }
    testing::internal::CaptureStdout();
    // The text comes out verbatim, so print does not use it as a format string.
    physXWrapper.print("100%s %d");
    // Asks to continue and prints nothing; only the print line shows in the capture.
    EXPECT_EQ(physXWrapper.reportAssertViolation("x", "file.cpp", 1), NX_AR_CONTINUE);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SDK says: 100%s %d\n");

    // The layer's own errors reach the console through it.
    testing::internal::CaptureStdout();
    // An invalid time step makes the layer report an error through the wrapper; only the start of
    // the line is fixed, since rfind from position 0 matches a prefix only.
    physXWrapper.scene->simulate(-1);
    fflush(stdout);
    std::string line = testing::internal::GetCapturedStdout();
    EXPECT_EQ(line.rfind("PhysX OutputStream: simulate", 0), 0u) << line;
}

// The record in a zone's user data names the callback; actors of other
// groups carrying the same pointer, and a record without a callback, reach
// nothing.
TEST_F(Wrapper, TriggerDispatchCallsTheZoneRecordsCallback) {
    TriggerRecord record;
    record.callback = recordTrigger;
    TriggerRecord silent;
    // Only group 6 dispatches: notZone carries the same record in group 0 and reaches nothing, and
    // the silent record has no callback.
    NxActor* zone = actor(6, &record);
    NxActor* notZone = actor(0, &record);
    NxActor* silentZone = actor(6, &silent);
    NxActor* item = actor(3, &objectA, true);
    physXWrapper.onTrigger(*zone->getShapes()[0], *item->getShapes()[0], NX_TRIGGER_ON_ENTER);
    physXWrapper.onTrigger(*notZone->getShapes()[0], *item->getShapes()[0], NX_TRIGGER_ON_ENTER);
    physXWrapper.onTrigger(*silentZone->getShapes()[0], *item->getShapes()[0], NX_TRIGGER_ON_ENTER);
    physXWrapper.onTrigger(*zone->getShapes()[0], *item->getShapes()[0], NX_TRIGGER_ON_LEAVE);
    ASSERT_EQ(reached.triggers.size(), 2u);
    EXPECT_EQ(reached.triggers[0], std::make_tuple(&record, item, NX_TRIGGER_ON_ENTER));
    EXPECT_EQ(reached.triggers[1], std::make_tuple(&record, item, NX_TRIGGER_ON_LEAVE));
}

TEST_F(Wrapper, CookedShapesAndCookingFailures) {
    const float points[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    NxConvexMeshDesc convex;
    convex.numVertices = 8;
    // 12 bytes per point, three floats.
    convex.pointStrideBytes = 12;
    convex.points = points;
    convex.flags = NX_CF_COMPUTE_CONVEX;
    // The caller owns the returned description and deletes it; it must come with group 0 and an
    // identity local pose.
    NxConvexShapeDesc* shape = physXWrapper.cookConvexShape(convex);
    ASSERT_NE(shape, nullptr);
    EXPECT_NE(shape->meshData, nullptr);
    EXPECT_EQ(shape->group, 0);
    EXPECT_TRUE(shape->localPose.M.getRow(0) == NxVec3(1, 0, 0) && shape->localPose.t.isZero());
    delete shape;

    const NxU32 triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    NxTriangleMeshDesc mesh;
    mesh.numVertices = 4;
    mesh.numTriangles = 2;
    mesh.pointStrideBytes = 12;
    mesh.triangleStrideBytes = 12;
    mesh.points = points;
    // Two triangles over the first four points, the cube's bottom face.
    mesh.triangles = triangles;
    NxTriangleMeshShapeDesc* meshShape = physXWrapper.cookTriangleMeshShape(mesh);
    ASSERT_NE(meshShape, nullptr);
    EXPECT_NE(meshShape->meshData, nullptr);
    delete meshShape;

    // Three points enclose no volume, so cooking fails with null; a mesh with no triangles fails
    // too, and each failure prints exactly one line, in call order.
    convex.numVertices = 3;  // no volume
    testing::internal::CaptureStdout();
    EXPECT_EQ(physXWrapper.cookConvexShape(convex), nullptr);
    mesh.numTriangles = 0;
    EXPECT_EQ(physXWrapper.cookTriangleMeshShape(mesh), nullptr);
    fflush(stdout);
    std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lines, "PhysX OutputStream: cooking: invalid convex mesh description\n"
                     "PhysX OutputStream: cooking: invalid triangle mesh description\n");
}

}  // namespace
