#pragma once
// The game as its own start-up builds it (app/startup.h), for tests that play
// through the real sequence, and taken down again by its own shutdown. A case
// works in a scratch directory of its own, which shader/ of the repository's
// data/ is linked into: install puts a level, models and textures there (or
// useShippedData links data/'s levels/, models/ and textures/), then start()
// runs the start-up there and leaves the game as the main loop finds it, the
// first physics step in flight. The world goes on by the main loop's own
// stepWorld or mainLoopPass; keys are held through pollKey.
//
// The start-up opens the game's own window, so a case never shares the
// process's window with a GlTest: one left open by an earlier case is closed
// first. TearDown runs the shutdown and its tail, as main does after the
// loop (only the tail after a failed start-up), then keeps what the shutdown
// leaves to the end of the process (the vehicle, the level, the shader
// branch, the clock and items texts) reachable as the game keeps it, and sets
// the globals back to how a fresh process starts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physx/nx_physics.h"

class Character;
class GeActor;
class GeBranch;

// A file of the repository, such as "data/models/tire.FBX".
std::string repositoryFile(const std::string& relative);

class StartedGame : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies a file into the working directory under the name `as`,
    // making its folder.
    static void install(const std::string& from, const std::string& as);
    // The shipped tire and its texture, for a test level.
    static void installTire();
    // Links the repository's data/levels, data/models and data/textures in.
    void useShippedData();

    // Runs the game's start-up (its console lines in `printed`) and returns
    // its answer; startGame() fails the case when it answers false.
    bool runStartUp();
    void startGame();
    // The shutdown and its tail, now rather than in TearDown.
    void shutDownGame();

    // Keys the vehicle's update finds held ("WA": W and A), none by default.
    static void hold(const std::string& keys);
    // Passes of stepWorld: the step in flight collected (reports included),
    // the update walk, the next step started.
    void step(int count = 1);
    // Steps until done() holds, at most limit steps; the steps taken, or -1.
    template <class Done>
    int stepUntil(int limit, Done done) {
        for (int k = 1; k <= limit; ++k) {
            step();
            if (done()) return k;
        }
        return -1;
    }
    // Collects the step in flight, so the physics world may be read and
    // changed; the next step() starts from an idle scene.
    void settle();
    // The tire at rest at `at`, heading along `heading` (in the XY plane),
    // gravity straight down, its wheel neither driven, braked nor steered.
    // The step in flight is collected first.
    void placeTire(const NxVec3& at, const NxVec3& heading);
    // From the camera's eye of the last step to where the vehicle is drawn.
    float eyeToVehicle() const;
    // The level branch's children as the objects they are.
    std::vector<GeActor*> levelActors() const;

    // Whether the game keeps its mouse-look callback after the start-up.
    // Off by default: the tests share one X server, and so one pointer, and
    // every game started on it holds the pointer and moves it; those moves
    // reach every other game's window as mouse look, which turned cameras
    // that tests turn themselves (GeCamera::rotate) now and then. A test of
    // the mouse look itself turns it on before the start-up.
    bool keepMouseLook = false;

    std::string printed;            // what the start-up printed
    Character* vehicle = nullptr;   // `character`, once started
    GeBranch* levelBranch = nullptr;  // `level`, once started

private:
    static int heldKey(int key);
    static std::string heldKeys;

    enum class Stage { Idle, Failed, Running, Down };
    Stage stage_ = Stage::Idle;
    std::string previous_;
    std::string scratch_;
};
