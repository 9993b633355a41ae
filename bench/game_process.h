#pragma once
// The real `kuvo` binary run by the benchmarks that time the whole game from
// outside (start-up, the scripted drive), with no change to the game: a
// scratch working directory and a spawned process with a library preloaded.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace benchgame {

// A working directory for the game: data/'s levels, models, textures and
// shaders linked in, so that the settings file lands here and not in data/.
// Removed when destroyed; `path` is empty when it could not be made.
struct GameDirectory {
    std::string path;
    GameDirectory();
    ~GameDirectory();
    GameDirectory(const GameDirectory&) = delete;
    GameDirectory& operator=(const GameDirectory&) = delete;
};

int64_t monotonicNanoseconds();

// Starts the game in directory with `preload` ahead of any LD_PRELOAD of ours,
// the extra VARIABLE=value settings, and its standard output thrown away.
// Returns the process id, or -1.
pid_t spawnGame(const std::string& directory, const std::string& preload, const std::vector<std::string>& extra);

// Waits up to `seconds` for the game to end, then kills it. Returns its exit
// status as waitpid gives it.
int waitForGame(pid_t pid, int seconds);

}  // namespace benchgame
