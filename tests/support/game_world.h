#pragma once
// The game as its start-up builds it, for tests that play through the real
// import: the physics world, the FBX objects, the model cache over "models/",
// the items reset and "itemTarget" left for the case to register, the follow
// camera over `world` under `root`, the vehicle from a model file, the level
// from importLevel hung into `world`, and the race clock started. Keys are
// held through pollKey and the world goes on by the main loop's own
// stepWorld, one step always in flight between two calls, as in the game.
//
// A case works in a scratch directory of its own (levels/, models/ and
// textures/, filled by install) or, for the shipped level, in the
// repository's data/. TearDown releases everything the case made before the
// physics world goes and leaves the globals as they were before the start-up.

#include <string>
#include <vector>

#include "gl_test.h"

class Character;
class GeActor;
class GeBranch;

// A file of the repository, such as "data/models/tire.FBX".
std::string repositoryFile(const std::string& relative);

class GameWorld : public GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Copies a file into the working directory under the name `as`.
    static void install(const std::string& from, const std::string& as);
    // Works in directory instead of the scratch directory (read only).
    void workIn(const std::string& directory);

    // modelCache->getActor(model) made into the vehicle, as the start-up
    // makes it; null (with a failure) when the model cannot be one.
    Character* buildVehicle(const char* model = "tire");
    // importLevel(path), its console lines kept in `printed`; the branch goes
    // under `world` and is released with the case.
    GeBranch& importLevelFile(const char* path);
    // The level branch's children as the objects they are.
    std::vector<GeActor*> levelActors() const;
    // What the start-up does after the import: the vehicle woken, the first
    // step simulating, the clocks started.
    void startPlaying();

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

    std::string printed;            // the console lines of the last import
    Character* vehicle = nullptr;   // `character`, deleted by TearDown
    GeBranch* levelBranch = nullptr;

private:
    static int heldKey(int key);
    static std::string heldKeys;

    std::string previous_;
    std::string scratch_;
};
