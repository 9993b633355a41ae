/*
 * A fixture that builds the game's world in the start-up's order: items, physics, FBX objects,
 * model cache, fixed GL state and the camera over the world branch. It also redirects key polling
 * to a string of held keys and moves into a fresh temporary directory. TearDown frees everything
 * in an order that lets no object outlive what it uses, then restores the directory and polling.
 * The helpers load a vehicle and a level, keep what they print in printed, and drive the physics
 * one step at a time.
 */
#include "game_world.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "app/app_objects.h"
#include "app/game_clock.h"
#include "app/gl_state.h"
#include "app/main_loop.h"
#include "engine/ge_actor.h"
#include "engine/ge_camera.h"
#include "engine/ge_node.h"
#include "engine/ge_sorted_branch.h"
#include "engine/light.h"
#include "engine/settings.h"
#include "engine/texture.h"
#include "game/character.h"
#include "game/item_targets.h"
#include "game/vehicle_model.h"
#include "import/actor_creation.h"
#include "import/fbx_sdk_objects.h"
#include "import/level_import.h"
#include "import/model_cache.h"
#include "import/trigger_zones.h"
#include "physics/physx_wrapper.h"
#include "platform/glfw/glfw2.h"
#include "platform/timer/performance_counter.h"

namespace {

// Runs f with standard output captured; returns what it printed.
template <class F>
std::string captured(F&& f) {
    testing::internal::CaptureStdout();
    f();
    // Flushes stdout so buffered output reaches the capture before it is read.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// A linear search for an object among the cache's models.
bool isPrototype(const GeActor* object) {
    for (const auto& [name, model] : modelCache->models)
        if (model.second == object) return true;
    return false;
}

}  // namespace

std::string repositoryFile(const std::string& relative) { return std::string(KUVO_SOURCE_DIR) + "/" + relative; }

std::string GameWorld::heldKeys;

// A key reads as pressed while its character is in heldKeys; hold replaces the whole set, so
// hold("") releases every key.
int GameWorld::heldKey(int key) {
    return heldKeys.find(static_cast<char>(key)) != std::string::npos ? glfw2::PRESS : glfw2::RELEASE;
}

void GameWorld::hold(const std::string& keys) { heldKeys = keys; }

void GameWorld::SetUp() {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    // The start-up's order: items first, then the physics and FBX objects,
    // the model cache, the game's fixed OpenGL state (texture rows are
    // byte-packed), the camera over the world branch.
    resetItems();
    resetHudTexts();
    perfFrequency = queryPerformanceFrequency();
    bool started = false;
    // What the physics start-up prints is kept so the failure message can show it.
    printed = captured([&] { started = physXWrapper.init(); });
    ASSERT_TRUE(started) << printed;
    ASSERT_TRUE(createFbxSdk());
    modelCache = new ModelCache("models/");
    nextLightId = GL_LIGHT0;
    setFixedGlState();
    camera = new GeCamera(35.0f, settings.aspect, 6.0f, 600.0f);
    mouseCamera = camera;
    root.push_back(camera);
    camera->push_back(&world);
    heldKeys.clear();
    pollKey = heldKey;

    // Remembers the working directory, then switches to a new temporary one holding levels, models
    // and textures, where tests put their files.
    previous_ = std::filesystem::current_path();
    char pattern[] = "/tmp/kuvo-game-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    std::filesystem::current_path(scratch_);
    for (const char* folder : {"levels", "models", "textures"}) std::filesystem::create_directory(folder);
}

void GameWorld::TearDown() {
    // Actors may go only while the scene is idle.
    if (physXWrapper.scene != nullptr && physXWrapper.scene->isSimulating()) settle();
    // The level's objects (each releases its actor), then the vehicle, then
    // the cache's prototypes, whose descriptions it still holds.
    if (modelCache != nullptr && levelBranch != nullptr) {
        for (GeNode* node : *levelBranch) {
            auto* object = static_cast<GeActor*>(node);
            // Level objects that are also cache prototypes are skipped here; the cache loop below
            // deletes those.
            if (!isPrototype(object)) delete object;
        }
    }
    delete levelBranch;
    levelBranch = nullptr;
    level = nullptr;
    delete vehicle;
    vehicle = nullptr;
    character = nullptr;
    startMarkerTarget = nullptr;
    if (modelCache != nullptr) {
        // Prototypes handed out as first instances belong to the scene and
        // so to the test; the cache frees the others with the descriptions.
        for (auto& [name, model] : modelCache->models)
            if (model.second->actor != nullptr) {
                // The entry is set to null so it no longer points at the deleted object.
                delete model.second;
                model.second = nullptr;
            }
    }
    delete modelCache;
    modelCache = nullptr;
    for (TriggerRecord* record : triggerList) delete record;
    triggerList.clear();
    triggerCallbacks.clear();
    for (Light* light : lightList) delete light;
    lightList.clear();
    nextLightId = GL_LIGHT0;
    sortedBranch.clear();
    world.clear();
    root.clear();
    if (camera != nullptr) camera->clear();
    delete camera;
    camera = mouseCamera = nullptr;
    releaseTextures();
    destroyFbxSdk();
    physXWrapper.release();
    physXWrapper.gravityDirection = NxVec3();
    pollKey = glfw2::getKey;
    clockRunning = false;
    resetItems();

    // The empty checks cover a SetUp that stopped before these were set.
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
    GlTest::TearDown();
}

void GameWorld::install(const std::string& from, const std::string& as) {
    std::filesystem::copy_file(from, as, std::filesystem::copy_options::overwrite_existing);
}

void GameWorld::workIn(const std::string& directory) { std::filesystem::current_path(directory); }

Character* GameWorld::buildVehicle(const char* model) {
    GeActor* prototype = nullptr;
    bool usable = false;
    printed = captured([&] {
        // Both calls run inside the capture, so whatever they print ends up in the failure
        // message.
        prototype = modelCache->getActor(model, false);
        usable = canBecomeVehicle(prototype, model);
    });
    EXPECT_TRUE(usable) << printed;
    if (!usable) return nullptr;
    // The Character is built from the prototype. It becomes the vehicle, the character and the
    // start marker's target, and it is drawn in the world branch.
    vehicle = new Character(*prototype);
    character = vehicle;
    startMarkerTarget = vehicle;
    world.push_back(vehicle);
    return vehicle;
}

GeBranch& GameWorld::importLevelFile(const char* path) {
    EXPECT_EQ(levelBranch, nullptr) << "one level per case";
    printed = captured([&] { levelBranch = importLevel(path); });
    level = levelBranch;
    world.push_back(levelBranch);
    return *levelBranch;
}

std::vector<GeActor*> GameWorld::levelActors() const {
    std::vector<GeActor*> actors;
    if (levelBranch != nullptr)
        for (GeNode* node : *levelBranch) actors.push_back(static_cast<GeActor*>(node));
    return actors;
}

void GameWorld::startPlaying() {
    // Wakes the vehicle and starts the first step so that step() and stepWorld find the scene
    // already simulating, as after start-up.
    if (vehicle != nullptr) vehicle->actor->wakeUp(NX_SLEEP_INTERVAL);
    physXWrapper.scene->simulate(STEP_LENGTH);
    physXWrapper.scene->flushStream();
    startClocks();
}

void GameWorld::step(int count) {
    // Stops early after a fatal failure. An idle scene, as after settle, gets a new step started
    // before stepWorld.
    for (int k = 0; k < count && !HasFatalFailure(); ++k) {
        // After settle the scene is idle: start a step as the start-up does.
        if (!physXWrapper.scene->isSimulating()) {
            physXWrapper.scene->simulate(STEP_LENGTH);
            physXWrapper.scene->flushStream();
        }
        stepWorld();
    }
}

void GameWorld::settle() {
    // Blocks until the running step's rigid bodies have finished; an idle scene is left as it is.
    if (physXWrapper.scene->isSimulating()) {
        ASSERT_TRUE(physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true));
    }
}
