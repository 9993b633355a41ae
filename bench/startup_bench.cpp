// The game's real start-up with the shipped level, timed from outside.
//
// BM_StartUpToFirstFrame starts the real `kuvo` binary (the build's own, with
// no change to the game) in a scratch directory that links data/'s levels,
// models, textures and shaders and holds the default config.ini, with
// bench/preload/first_frame.c preloaded: that library lets the first
// glfwSwapBuffers through, writes the monotonic time right after it down a
// pipe and ends the process. The time measured runs from just before the
// process is spawned to that first swapped frame, so it includes: loading
// the executable and its libraries, GLFW and the window with its OpenGL
// context, the settings file, GLEW, the physics world, the FBX objects, the
// shader compilation, the camera, the tire model and the vehicle, the whole
// level import with its models and textures, the HUD fonts, the first
// physics step started, and the first frame drawn and swapped. The exit
// that follows is not timed. Needs an X display (scripts/bench gives it
// one); the window is the default 1024x768.
//
// Medians of 5 repetitions (3 starts each) on the development machine
// (8 cores, shared and noisy, Debian 12, Mesa llvmpipe), over ten runs:
// 144-219 ms, most often about 155 ms; the level import in it takes about 6.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game_process.h"

namespace {

using benchgame::GameDirectory;

// Runs the game once up to its first frame. Returns the seconds from the
// spawn to the swap, or a negative value when no frame came (the game is
// killed if it still runs).
double runToFirstFrame(const std::string& directory) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);

  const int64_t start = benchgame::monotonicNanoseconds();
  const pid_t pid = benchgame::spawnGame(directory, KUVO_FIRST_FRAME_PRELOAD,
                                         {"KUVO_FIRST_FRAME_FD=" + std::to_string(fds[1])});
  close(fds[1]);
  // A game that runs on without the preload taking hold is ended after a
  // minute rather than waited for.
  pollfd ready{fds[0], POLLIN, 0};
  int64_t swapped = 0;
  const bool gotFrame = pid > 0 && poll(&ready, 1, 60000) == 1 &&
                        read(fds[0], &swapped, sizeof swapped) == sizeof swapped;
  close(fds[0]);
  if (pid > 0) {
    if (!gotFrame) kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
  }
  return gotFrame ? double(swapped - start) * 1e-9 : -1;
}

void BM_StartUpToFirstFrame(benchmark::State& state) {
  static const GameDirectory directory;
  if (directory.path.empty() || std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no scratch directory or no X display");
    return;
  }
  // Once untimed: writes config.ini with the defaults and warms the file cache,
  // as the import benchmarks' first iterations do.
  if (runToFirstFrame(directory.path) < 0) {
    state.SkipWithError("no first frame: the game ended, or ran on a minute without the preload");
    return;
  }
  for (auto _ : state) {
    const double seconds = runToFirstFrame(directory.path);
    if (seconds < 0) {
      state.SkipWithError("no first frame: the game ended, or ran on a minute without the preload");
      break;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
