// One physics step of the main loop, observed from a node in the update walk:
// the step in flight is collected first, the sorted branch emptied, the race
// clock written, the graph updated, and only then the next step started; and
// the race clock's text holds still once stopped while steps go on.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_clock.h"
#include "app/main_loop.h"
#include "engine/ge_actor.h"
#include "engine/ge_camera.h"
#include "engine/ge_node.h"
#include "engine/ge_sorted_branch.h"
#include "engine/settings.h"
#include "gl_test.h"
#include "mesh_fixtures.h"
#include "physics/physx_wrapper.h"
#include "physics_test.h"

namespace {

int64_t fakeNow = 0;
int64_t fakeCounter() { return fakeNow; }
constexpr int64_t TICKS = 1000000;

// What the update walk finds when it reaches this node; it also moves an
// actor, which only works while no step is in flight.
class StepProbe : public GeNode {
public:
    void render() override {}
    void update() override {
        simulating = physXWrapper.scene->isSimulating();
        clockText = clockString;
        proxies = sortedBranch.proxies().size();
        moved->setGlobalPosition(NxVec3(5, 5, 5));
    }
    NxActor* moved = nullptr;
    bool simulating = true;
    std::string clockText;
    size_t proxies = 99;
};

class MainLoopStep : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        savedCounter = readCounter;
        readCounter = fakeCounter;
        perfFrequency = TICKS;
        fakeNow = 0;
        settings.flags |= FLAG_ALPHA_BLENDING;
        ASSERT_TRUE(testphysics::start());
        camera = new GeCamera(35.0f, settings.aspect, 6.0f, 600.0f);
        probe.moved = body(NxVec3(0, 0, 0));
        glass = std::make_unique<GeBlendableMesh>(newMeshData(boxMesh(-1, -1, -1, 1, 1, 1)), body(NxVec3(0, 9, 0)));
        root.push_back(&probe);
        root.push_back(glass.get());
        resetHudTexts();
        startClocks();
        // As the start-up ends: the first step in flight.
        physXWrapper.scene->simulate(STEP_LENGTH);
    }
    void TearDown() override {
        root.clear();
        sortedBranch.clear();
        glass.reset();
        delete camera;
        camera = nullptr;
        testphysics::stop();
        readCounter = savedCounter;
        GlTest::TearDown();
    }

    static NxActor* body(const NxVec3& at) {
        NxBoxShapeDesc box;
        box.dimensions = NxVec3(1, 1, 1);
        NxBodyDesc bodyDesc;
        bodyDesc.flags = NX_BF_DISABLE_GRAVITY;
        NxActorDesc desc;
        desc.shapes.push_back(&box);
        desc.body = &bodyDesc;
        desc.density = 1;
        desc.globalPose.t = at;
        return physXWrapper.scene->createActor(desc);
    }

    StepProbe probe;
    std::unique_ptr<GeBlendableMesh> glass;
    CounterSource savedCounter = nullptr;
};

TEST_F(MainLoopStep, CollectsClearsWritesTheClockUpdatesThenStartsTheNextStep) {
    sortedBranch.insert(glass.get());   // left from the step before
    fakeNow = 61237000;
    testing::internal::CaptureStdout();
    stepWorld();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(probe.simulating) << "the step in flight is collected before the update";
    EXPECT_EQ(probe.proxies, 0u) << "the sorted branch is emptied before the update";
    EXPECT_EQ(probe.clockText, "01:01.23") << "the clock is written before the update";
    EXPECT_EQ(probe.moved->getGlobalPosition(), NxVec3(5, 5, 5)) << "the update may change the world";
    EXPECT_EQ(printed, "") << "nothing refused";
    EXPECT_EQ(sortedBranch.proxies().size(), 1u) << "the transparent box entered again during the update";
    EXPECT_TRUE(physXWrapper.scene->isSimulating()) << "the next step is in flight";
}

TEST_F(MainLoopStep, ClockTextHoldsStillAfterStopClockWhileStepsGoOn) {
    fakeNow = 10 * TICKS;
    stepWorld();
    EXPECT_STREQ(clockString, "00:10.00");
    fakeNow = 62500000;
    stopClock();
    EXPECT_STREQ(clockString, "01:02.50");
    for (int64_t seconds : {70, 80}) {
        fakeNow = seconds * TICKS;
        stepWorld();
        EXPECT_STREQ(clockString, "01:02.50");
        EXPECT_EQ(probe.clockText, "01:02.50");
    }
}

}  // namespace
