// The game's own start-up, one pass of its main loop and its shutdown, run on
// a test level with the shipped tire: the first physics step is in flight and
// the clocks are read only after the level is in; the scene graph holds what
// the start-up puts there, in order, with the debug view hidden; the pointer
// is hidden and held and mouse look turns the game's camera; a pass steps
// only once a step is due, and then once; and the shutdown shows the pointer
// and removes the input callbacks while what they use still stands, then
// releases the physics world (the cooking library first) before the window
// closes. The calls to the window layer and the physics SDK are seen through
// startup_calls.h.

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_objects.h"
#include "app/game_clock.h"
#include "app/hud_texts.h"
#include "app/input.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "engine/ge_camera.h"
#include "engine/ge_node.h"
#include "engine/settings.h"
#include "game/character.h"
#include "game/item_targets.h"
#include "import/level_import.h"
#include "physics/physx_debug_renderer.h"
#include "physics/physx_wrapper.h"
#include "platform/timer/performance_counter.h"
#include "started_game.h"
#include "startup_calls.h"

namespace {

int64_t fakeNow = 0;
int64_t fakeCounter() { return fakeNow; }

// Counts the physics steps: the update walk reaches every child of `root`.
class StepCounter : public GeNode {
public:
    void render() override {}
    void update() override { ++steps; }
    int steps = 0;
};

class StartUp : public StartedGame {
protected:
    void SetUp() override {
        StartedGame::SetUp();
        if (HasFatalFailure()) return;
        keepMouseLook = true;
        savedCounter = readCounter;
        savedPointerMove = movePointer;
        // Mouse look must not move the pointer every program on the display shares.
        movePointer = [](int, int) {};
        installTire();
        install(std::string(KUVO_TEST_DATA) + "/levels/items_apart.fbx", LEVEL_PATH);
    }
    void TearDown() override {
        root.remove(&counter);
        StartedGame::TearDown();
        readCounter = savedCounter;
        movePointer = savedPointerMove;
    }

    static int cursorMode() { return glfwGetInputMode(glfwGetCurrentContext(), GLFW_CURSOR); }

    StepCounter counter;
    CounterSource savedCounter = nullptr;
    PointerMove savedPointerMove = nullptr;
};

std::vector<const GeNode*> childrenOf(const GeBranch& branch) { return {branch.begin(), branch.end()}; }

TEST_F(StartUp, TheFirstStepIsInFlightAndTheClocksStartAfterTheLevel) {
    // A counter that tells whether the level branch exists yet: every
    // reading taken before the import would show as 1.
    readCounter = [] { return static_cast<int64_t>(level != nullptr ? 2 : 1); };
    startGame();
    if (HasFatalFailure()) return;

    EXPECT_TRUE(physXWrapper.scene->isSimulating()) << "the first frame renders while the first step simulates";
    EXPECT_EQ(clockStart, 2) << "the level's loading time would count on the race clock";
    EXPECT_EQ(fpsSampleTime, 2);
    EXPECT_EQ(lastStepTime, 2);
    EXPECT_TRUE(clockRunning);
    EXPECT_EQ(perfFrequency, queryPerformanceFrequency());
    EXPECT_STREQ(clockString, "00:00.00    ");
    EXPECT_STREQ(fpsString, "Fps: -      ");
    EXPECT_STREQ(itemsString, "Items: 0/6   ");
}

TEST_F(StartUp, TheSceneGraphHoldsWhatTheStartUpPutsThereInOrder) {
    startGame();
    if (HasFatalFailure()) return;

    EXPECT_EQ(childrenOf(root), (std::vector<const GeNode*>{&hud, camera}));
    EXPECT_EQ(childrenOf(*camera), (std::vector<const GeNode*>{shaderBranch, &debugRenderer}));
    EXPECT_EQ(childrenOf(*shaderBranch), (std::vector<const GeNode*>{&world}));
    EXPECT_EQ(childrenOf(world), (std::vector<const GeNode*>{character, level}));
    EXPECT_EQ(childrenOf(hud), (std::vector<const GeNode*>{messageText, fpsText, clockText, itemsText}));
    EXPECT_EQ(startMarkerTarget, character);
    EXPECT_FALSE(level->empty()) << printed;

    EXPECT_EQ(debugRenderer.visible, 0) << "F10 shows the debug view; it starts hidden";
    EXPECT_EQ(debugRenderer.renderable, physXWrapper.scene->getDebugRenderable());
    // The default settings do not show the frame rate.
    EXPECT_EQ(settings.flags & FLAG_SHOW_FPS, 0u);
    EXPECT_EQ(fpsText->shown, 0);
    EXPECT_EQ(clockText->shown, 1);
    EXPECT_EQ(itemsText->shown, 1);
    EXPECT_EQ(messageText->shown, 0);
}

TEST_F(StartUp, ThePointerIsHeldAndMouseLookTurnsTheGamesCamera) {
    startGame();
    if (HasFatalFailure()) return;
    EXPECT_EQ(cursorMode(), GLFW_CURSOR_DISABLED) << "the pointer is hidden and held by the window";

    const glfw2::MousePosFun look = startupcalls::mousePosCallback();
    ASSERT_NE(look, nullptr);
    const float yaw = camera->yaw;
    const float pitch = camera->pitch;
    // The first event only records where the pointer is; the next turns the
    // camera by its movement, 400 pixels to the radian.
    look(settings.halfWidth, settings.halfHeight);
    look(settings.halfWidth + 40, settings.halfHeight + 20);
    EXPECT_FLOAT_EQ(camera->yaw, yaw - 0.1f);
    EXPECT_FLOAT_EQ(camera->pitch, pitch - 0.05f);
}

TEST_F(StartUp, ALoopPassStepsOnlyOnceMoreThanAStepLengthHasPassedAndThenOnce) {
    startGame();
    if (HasFatalFailure()) return;
    root.push_back(&counter);
    readCounter = fakeCounter;
    perfFrequency = 1000000000000LL;  // a tick is a picosecond
    lastStepTime = 0;

    struct Pass {
        int64_t at;   // the counter's reading in the pass, in picoseconds
        int steps;    // physics steps taken by then
    };
    const Pass passes[] = {
        {10000000000LL, 0},    // 0.01 s after the last step
        {19999999552LL, 0},    // the step length itself (0.02 in single precision)
        {5000000000000LL, 1},  // five seconds later: one step, none caught up
        {5000000000000LL, 1},  // the interval starts afresh after the step
        {5019999999552LL, 1},
        {5020000000000LL, 2},  // a whisker more than the step length
    };
    for (const Pass& pass : passes) {
        fakeNow = pass.at;
        mainLoopPass();
        EXPECT_EQ(counter.steps, pass.steps) << "after the pass at " << pass.at << " ps";
    }
    EXPECT_EQ(lastStepTime, 5020000000000LL);
    EXPECT_TRUE(physXWrapper.scene->isSimulating()) << "each step leaves the next one in flight";
}

TEST_F(StartUp, TheShutdownDropsTheInputFirstAndThePhysicsBeforeTheWindow) {
    startGame();
    if (HasFatalFailure()) return;
    startupcalls::calls().clear();

    shutDown();
    EXPECT_EQ(cursorMode(), GLFW_CURSOR_NORMAL) << "the pointer is shown again";
    shutDownGame();

    const std::vector<startupcalls::Call>& calls = startupcalls::calls();
    const int shown = startupcalls::first("enable");
    ASSERT_GE(shown, 0);
    EXPECT_TRUE(calls[shown].given) << "enable names the pointer";
    for (const char* setter : {"setKeyCallback", "setMousePosCallback", "setMouseButtonCallback",
                               "setWindowCloseCallback"}) {
        SCOPED_TRACE(setter);
        const int removed = startupcalls::first(setter);
        ASSERT_GE(removed, 0) << "never removed";
        EXPECT_FALSE(calls[removed].given);
        // The keys write to the message and frame-rate texts; mouse look turns the camera.
        EXPECT_TRUE(calls[removed].hudTexts) << "removed after the HUD texts went";
        EXPECT_TRUE(calls[removed].camera) << "removed after the camera went";
    }

    const int cooking = startupcalls::first("NxCloseCooking");
    const int scene = startupcalls::first("releaseScene");
    const int sdk = startupcalls::first("releaseSdk");
    const int window = startupcalls::first("closeWindow");
    ASSERT_GE(cooking, 0);
    ASSERT_GE(scene, 0);
    ASSERT_GE(sdk, 0);
    ASSERT_GE(window, 0);
    EXPECT_EQ(calls[cooking].scenes, 1) << "the cooking library closes while the scene still exists";
    EXPECT_FALSE(calls[scene].cookingOpen) << "the scene is released once cooking is closed";
    EXPECT_EQ(calls[sdk].scenes, 0) << "the SDK is released once its scene is";
    for (int physics : {cooking, scene, sdk}) EXPECT_TRUE(calls[physics].windowOpen) << calls[physics].name;
    EXPECT_EQ(calls[window].scenes, -1) << "the window closes once the SDK is gone";
    EXPECT_FALSE(glfw2::windowOpen());
}

}  // namespace
