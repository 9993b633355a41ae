#include "started_game.h"

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/app_objects.h"
#include "app/game_clock.h"
#include "app/hud_texts.h"
#include "app/input.h"
#include "app/main_loop.h"
#include "app/startup.h"
#include "engine/ge_camera.h"
#include "engine/ge_node.h"
#include "engine/ge_sorted_branch.h"
#include "engine/light.h"
#include "game/character.h"
#include "game/item_targets.h"
#include "gl_test.h"
#include "import/level_import.h"
#include "physics/physx_debug_renderer.h"
#include "physics/physx_wrapper.h"
#include "platform/glfw/glfw2.h"

namespace {

// What the shutdown leaves standing until the process ends, kept reachable
// as the game's globals keep it, after those globals are set back for the
// next case. Never destroyed, like those globals: the leak check runs after
// the static destructors.
auto* const leftovers = new std::vector<const void*>();

void keep(const void* object) {
    if (object != nullptr) leftovers->push_back(object);
}

}  // namespace

std::string repositoryFile(const std::string& relative) { return std::string(KUVO_SOURCE_DIR) + "/" + relative; }

std::string StartedGame::heldKeys;

int StartedGame::heldKey(int key) {
    return heldKeys.find(static_cast<char>(key)) != std::string::npos ? glfw2::PRESS : glfw2::RELEASE;
}

void StartedGame::hold(const std::string& keys) { heldKeys = keys; }

void StartedGame::SetUp() {
    // The start-up opens the process's one window itself.
    if (glfw2::windowOpen()) glfw2::terminate();
    heldKeys.clear();
    pollKey = heldKey;

    previous_ = std::filesystem::current_path();
    char pattern[] = "/tmp/kuvo-started-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    std::filesystem::current_path(scratch_);
    std::filesystem::create_directory_symlink(repositoryFile("data/shader"), "shader");
}

void StartedGame::TearDown() {
    shutDownGame();
    keep(character);
    keep(level);
    keep(shaderBranch);
    keep(clockText);
    keep(itemsText);
    character = nullptr;
    startMarkerTarget = nullptr;
    level = nullptr;
    shaderBranch = nullptr;
    clockText = itemsText = nullptr;
    vehicle = nullptr;
    levelBranch = nullptr;
    // The static branches as before main: empty.
    root.clear();
    world.clear();
    hud.clear();
    sortedBranch.clear();
    debugRenderer.visible = 1;
    debugRenderer.renderable = nullptr;
    // The rest of what a fresh process starts with.
    running = true;
    mouseArmed = false;
    clockRunning = false;
    nextLightId = GL_LIGHT0;
    resetItems();
    physXWrapper.gravityDirection = NxVec3();
    pollKey = glfw2::getKey;
    heldKeys.clear();

    if (!previous_.empty()) std::filesystem::current_path(previous_);
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
}

void StartedGame::install(const std::string& from, const std::string& as) {
    const std::filesystem::path to(as);
    if (to.has_parent_path()) std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

void StartedGame::installTire() {
    install(repositoryFile("data/models/tire.FBX"), "models/tire.FBX");
    install(repositoryFile("data/textures/tire_tread.tga"), "textures/tire_tread.tga");
}

void StartedGame::useShippedData() {
    for (const char* folder : {"levels", "models", "textures"})
        std::filesystem::create_directory_symlink(repositoryFile(std::string("data/") + folder), folder);
}

bool StartedGame::runStartUp() {
    EXPECT_EQ(stage_, Stage::Idle) << "one start-up per case";
    // The start-up's own glfwInit then finds GLFW started; this one rides
    // over the X server turning a new client away now and then.
    if (!testgl::startGlfw()) {
        ADD_FAILURE() << "GLFW cannot start";
        return false;
    }
    testing::internal::CaptureStdout();
    const bool started = startUp();
    std::fflush(stdout);
    printed = testing::internal::GetCapturedStdout();
    stage_ = started ? Stage::Running : Stage::Failed;
    if (started && !keepMouseLook) glfw2::setMousePosCallback(nullptr);
    vehicle = character;
    levelBranch = level;
    return started;
}

void StartedGame::startGame() { ASSERT_TRUE(runStartUp()) << printed; }

void StartedGame::shutDownGame() {
    if (stage_ == Stage::Running) shutDown();
    if (stage_ == Stage::Running || stage_ == Stage::Failed) shutDownTail();
    if (stage_ != Stage::Idle) stage_ = Stage::Down;
}

std::vector<GeActor*> StartedGame::levelActors() const {
    std::vector<GeActor*> actors;
    if (levelBranch != nullptr)
        for (GeNode* node : *levelBranch) actors.push_back(static_cast<GeActor*>(node));
    return actors;
}

void StartedGame::step(int count) {
    for (int k = 0; k < count && !HasFatalFailure(); ++k) {
        // After settle the scene is idle: start a step as the start-up does.
        if (!physXWrapper.scene->isSimulating()) {
            physXWrapper.scene->simulate(STEP_LENGTH);
            physXWrapper.scene->flushStream();
        }
        stepWorld();
    }
}

void StartedGame::placeTire(const NxVec3& at, const NxVec3& heading) {
    settle();
    physXWrapper.setGravity(NxVec3(0, 0, -1));
    // The vehicle heads along its actor's +Y: turn that onto the heading.
    NxMat33 turn;
    turn.rotZ(static_cast<NxReal>(std::atan2(-heading.x, heading.y)));
    NxActor& actor = *vehicle->actor;
    actor.setGlobalOrientation(turn);
    actor.setGlobalPosition(at);
    actor.setLinearVelocity(NxVec3(0, 0, 0));
    actor.setAngularVelocity(NxVec3(0, 0, 0));
    vehicle->wheel->setMotorTorque(0);
    vehicle->wheel->setBrakeTorque(0);
    vehicle->wheel->setSteerAngle(0);
    actor.wakeUp(NX_SLEEP_INTERVAL);
}

float StartedGame::eyeToVehicle() const {
    const NxVec3 drawn(vehicle->glMatrix[12], vehicle->glMatrix[13], vehicle->glMatrix[14]);
    return (camera->eyePosition - drawn).magnitude();
}

void StartedGame::settle() {
    if (physXWrapper.scene->isSimulating()) {
        ASSERT_TRUE(physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
    }
}
