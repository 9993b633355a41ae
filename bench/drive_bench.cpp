// The whole game on the shipped level, as a player sees its frame rate.
//
// BM_GameDrive runs the real `kuvo` binary (the build's own, unchanged) in a
// scratch directory that links data/'s folders, with a config.ini that turns
// every rendering feature on (1024x768 window, trilinear mipmaps, bilinear
// filtering, view-frustum culling, alpha blending, the Phong shader, the
// frame-rate text) and chooses the draw path and the volume shadows of the
// case. Each case also runs with the shader off ("fixed_function"), just
// before it: the same frame drawn by fixed-function shading, the floor the
// shader is measured against in the same run. bench/preload/drive_script.c
// is preloaded: from the first swapped frame it drives the same 20-second
// script every run (W towards the gravity loop, a jump, a swerve, up the loop
// and along the ceiling, a brake, on again), presses F7 for the display-list
// case (the settings file has no key for it; display lists compile the
// immediate path), records the time of every swap, and then presses Esc.
// Start-up is not part of the drive. Needs an X display (scripts/bench gives
// it one).
//
// The counters are frame rates that hold for most of the run:
//   steady_fps   the highest rate whose slower frames make up under 1% of it
//   stable_fps   the same under 12%
//   typical_fps  the same under 50%
// "Make up" counts time, not frames: slower frames are those that take
// longer than 1 / rate, and their durations are added up. A player lives
// through the drive's seconds, and a long frame stays on the screen for its
// whole length, so a hitch weighs by how long it shows; counted by frames, a
// burst of fast frames would hide the slow ones behind it. The iteration time
// is the drive's length; the frame count is in `frames`.
//   world_speed  how fast the world moved against real time. The main loop
//                takes at most one 0.02 s physics step a frame, once more
//                than 0.02 s have passed since the last, and drops the rest:
//                below 50 frames a second the world moves 0.02 s a frame,
//                above it a step waits for the frame that passes 0.02 s. The
//                steps that rule takes on the recorded frame times, times
//                0.02 s, over the drive's length (1 is real time; the steps'
//                own length is left out)
//   typical_ratio_to_fixed_function  (shader cases) typical_fps over the
//                median typical_fps of the fixed-function runs of the same
//                draw path and shadows so far in this process
//
// Medians of 5 repetitions on the development machine (8 cores, shared and
// noisy, Debian 12, Mesa llvmpipe): see the closing note of the change that
// added this file, and scripts/bench --benchmark_filter=GameDrive
// --benchmark_repetitions=5 to measure again.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game_process.h"

namespace {

constexpr double kDriveSeconds = 20.0;
constexpr double kStepSeconds = 0.02;

enum class DrawPath { Immediate, VertexArrays, Vbo, DisplayLists };

// The highest frame rate whose slower frames take less than `share` of the
// run's time: with the frame times sorted longest first, the shortest time T
// such that the frames strictly longer than T add up to less than share.
double rateAtShare(std::vector<double> frameSeconds, double share) {
    if (frameSeconds.empty()) return 0.0;
    std::sort(frameSeconds.begin(), frameSeconds.end(), std::greater<double>());
    double total = 0.0;
    for (double seconds : frameSeconds) total += seconds;
    double longer = 0.0;   // the frames strictly longer than the current one
    double slowest = frameSeconds.front();
    for (size_t i = 0; i < frameSeconds.size();) {
        if (longer >= share * total) break;
        slowest = frameSeconds[i];
        size_t j = i;
        for (; j < frameSeconds.size() && frameSeconds[j] == frameSeconds[i]; ++j) longer += frameSeconds[j];
        i = j;
    }
    return slowest > 0.0 ? 1.0 / slowest : 0.0;
}

// The share of real time the world moved: one physics step after each frame
// that ends more than a step's length after the last step, as the main loop
// takes them.
double worldSpeed(const std::vector<double>& frameSeconds) {
    double sinceStep = 0.0, total = 0.0;
    int steps = 0;
    for (double seconds : frameSeconds) {
        total += seconds;
        sinceStep += seconds;
        if (sinceStep > kStepSeconds) {
            ++steps;
            sinceStep = 0.0;
        }
    }
    return total > 0.0 ? steps * kStepSeconds / total : 0.0;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// typical_fps of the fixed-function runs so far, by draw path and shadows.
std::map<std::pair<DrawPath, bool>, std::vector<double>> fixedFunctionTypical;

bool writeConfig(const std::string& directory, DrawPath path, bool shadows, bool shader) {
    const std::string file = directory + "/config.ini";
    FILE* out = std::fopen(file.c_str(), "w");
    if (out == nullptr) return false;
    const int renderMode = path == DrawPath::VertexArrays ? 1 : path == DrawPath::Vbo ? 2 : 0;
    std::fprintf(out,
                 "mipmapMode=2\nrenderMode=%d\nwidth=1024\nheight=768\ndepth=32\nfrequency=60\n"
                 "fullscreen=0\nshowFps=1\nwireFrame=0\ntexturequalityHigh=1\nviewfrustumCulling=1\n"
                 "Transparency=1\nshowBounding=0\nusingShader=%d\nshowVolumeShadows=%d\n",
                 renderMode, shader ? 1 : 0, shadows ? 1 : 0);
    return std::fclose(out) == 0;
}

// Runs the drive once; the swap times, or none when the game did not drive.
std::vector<int64_t> drive(const std::string& directory, DrawPath path) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> extra = {"KUVO_DRIVE_FD=" + std::to_string(fds[1]),
                                      "KUVO_DRIVE_SECONDS=" + std::to_string(kDriveSeconds)};
    if (path == DrawPath::DisplayLists) extra.push_back("KUVO_DRIVE_DISPLAY_LISTS=1");
    const pid_t pid = benchgame::spawnGame(directory, KUVO_DRIVE_PRELOAD, extra);
    close(fds[1]);
    std::vector<int64_t> swaps;
    if (pid > 0) {
        // Read until the preload closes its end, which it does after the
        // drive; a game that ends early closes it by ending. A game that
        // shows nothing for two minutes is given up.
        pollfd ready{fds[0], POLLIN, 0};
        int64_t time;
        while (poll(&ready, 1, 120000) == 1 && read(fds[0], &time, sizeof time) == sizeof time) swaps.push_back(time);
        benchgame::waitForGame(pid, 60);
    }
    close(fds[0]);
    return swaps;
}

void BM_GameDrive(benchmark::State& state, DrawPath path, bool shadows, bool shader) {
    static const benchgame::GameDirectory directory;
    if (directory.path.empty() || std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no scratch directory or no X display");
        return;
    }
    if (!writeConfig(directory.path, path, shadows, shader)) {
        state.SkipWithError("cannot write config.ini");
        return;
    }
    std::vector<double> frameSeconds;
    for (auto _ : state) {
        const std::vector<int64_t> swaps = drive(directory.path, path);
        const double length = swaps.size() > 1 ? double(swaps.back() - swaps.front()) * 1e-9 : 0.0;
        if (length < kDriveSeconds) {
            state.SkipWithError("the game ended before the drive did, or never showed a frame");
            break;
        }
        frameSeconds.clear();
        for (size_t i = 1; i < swaps.size(); ++i) frameSeconds.push_back(double(swaps[i] - swaps[i - 1]) * 1e-9);
        state.SetIterationTime(length);
    }
    if (frameSeconds.empty()) return;
    state.counters["steady_fps"] = rateAtShare(frameSeconds, 0.01);
    state.counters["stable_fps"] = rateAtShare(frameSeconds, 0.12);
    const double typical = rateAtShare(frameSeconds, 0.50);
    state.counters["typical_fps"] = typical;
    state.counters["frames"] = double(frameSeconds.size());
    state.counters["world_speed"] = worldSpeed(frameSeconds);
    std::vector<double>& floor = fixedFunctionTypical[{path, shadows}];
    if (!shader) {
        floor.push_back(typical);
    } else if (!floor.empty()) {
        state.counters["typical_ratio_to_fixed_function"] = typical / median(floor);
    }
}

// The four draw paths, with volume shadows on and off, each with fixed
// function first and then the shader; each case is one drive.
const bool registered = [] {
    const struct {
        const char* name;
        DrawPath path;
    } paths[] = {{"immediate", DrawPath::Immediate},
                 {"vertex_arrays", DrawPath::VertexArrays},
                 {"vbo", DrawPath::Vbo},
                 {"display_lists", DrawPath::DisplayLists}};
    for (const auto& p : paths)
        for (bool shadows : {true, false})
            for (bool shader : {false, true})
                benchmark::RegisterBenchmark((std::string("BM_GameDrive/") + p.name +
                                              (shadows ? "/shadows" : "/no_shadows") + (shader ? "" : "/fixed_function"))
                                                 .c_str(),
                                             BM_GameDrive, p.path, shadows, shader)
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->Iterations(1);
    return true;
}();

}  // namespace
