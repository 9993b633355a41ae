// Importing the shipped level (data/) the way the game starts, against
// Assimp reading the same files.
//
// BM_ImportShippedLevel: in a fresh physics world with a fresh model cache
// (made outside the timing), the vehicle's "tire" model through the model
// cache and then importLevel on levels/level1.FBX: reading, triangulation,
// conversion, cooking, shapes, actors, trigger zones, lights, the placed
// models and the TGA textures loaded and uploaded to OpenGL (the texture
// cache is emptied between imports, so every texture is read and uploaded
// each time). Not included: building the Character around the tire.
// BM_ImportShippedLevelAssimpRead: Assimp reading the same FBX files (the
// level and every model file the import read), with its default flags plus
// triangulation; it reads no texture. BM_ImportShippedLevelReadOurs: our
// reader only opening the same files (openFbxScene). Wall-clock time; needs
// an X display (scripts/bench gives it one).
//
// Medians of 5 repetitions on the development machine (8 cores, shared and
// noisy, Debian 12, Mesa llvmpipe), over ten runs: import 5.5-8.1 ms,
// Assimp's read 6.0-9.6 ms, our read alone 2.4-3.9 ms; the import takes
// 0.84 to 1.21 of Assimp's read (median 0.96), and 0.8 held to one core.
// Of the import about a third is reading the files and a quarter the twelve
// textures (TGA read and gluBuild2DMipmaps).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assimp_read.h"
#include "engine/ge_node.h"
#include "engine/light.h"
#include "engine/texture.h"
#include "game/item_targets.h"
#include "import/fbx_sdk_objects.h"
#include "import/level_import.h"
#include "import/model_cache.h"
#include "import/trigger_zones.h"
#include "import_support.h"
#include "platform/fbx/fbxsdk.h"

namespace {

// What one import of the shipped level made.
struct ImportCounts {
  size_t objects = 0, modelFiles = 0, lights = 0, zones = 0, textures = 0;
  bool tire = false;
};

// Imports the shipped level once in the current world, as the start-up does:
// the tire first, then the level. Returns the level branch.
GeBranch* importShipped(ImportCounts& counts, std::vector<std::string>* files = nullptr) {
  GeBranch* level;
  {
    benchimport::Quiet quiet;
    counts.tire = modelCache->getActor("tire", false) != nullptr;
    level = importLevel();
  }
  if (files != nullptr) {
    files->assign({LEVEL_PATH});
    for (const auto& [name, model] : modelCache->models) files->push_back("models/" + name + ".FBX");
  }
  counts.objects = level->size();
  counts.modelFiles = modelCache->models.size();
  counts.lights = lightList.size();
  counts.zones = triggerList.size();
  counts.textures = textureCache.size();
  return level;
}

// Makes data/ the working directory and the OpenGL context current for the
// life of one benchmark.
class InShippedData {
 public:
  InShippedData() : previous_(std::filesystem::current_path()) {
    ready_ = benchimport::makeContextCurrent() && std::filesystem::exists(KUVO_DATA_DIR "/levels/level1.FBX");
    if (ready_) std::filesystem::current_path(KUVO_DATA_DIR);
    // The target zones bind their callback by name, as in the game.
    triggerCallbacks["itemTarget"] = onItemTarget;
  }
  ~InShippedData() { std::filesystem::current_path(previous_); }
  bool ready() const { return ready_; }

 private:
  std::filesystem::path previous_;
  bool ready_ = false;
};

// The FBX files one import of the shipped level reads, found by importing it
// once; empty when it could not be imported.
const std::vector<std::string>& shippedFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> list;
    if (!benchimport::startWorld()) return list;
    ImportCounts counts;
    GeBranch* level = importShipped(counts, &list);
    benchimport::releaseWorld(level);
    if (!counts.tire) list.clear();
    return list;
  }();
  return files;
}

void BM_ImportShippedLevel(benchmark::State& state) {
  const InShippedData data;
  if (!data.ready()) {
    state.SkipWithError("no data/levels/level1.FBX or no OpenGL context");
    return;
  }
  ImportCounts counts;
  for (auto _ : state) {
    state.PauseTiming();
    const bool started = benchimport::startWorld();
    state.ResumeTiming();
    if (!started) {
      state.SkipWithError("no fresh physics world for the import");
      break;
    }

    GeBranch* level = importShipped(counts);

    state.PauseTiming();
    benchimport::releaseWorld(level);
    state.ResumeTiming();
    if (!counts.tire || counts.objects == 0) {
      state.SkipWithError("the shipped level did not import");
      break;
    }
  }
  state.counters["objects"] = static_cast<double>(counts.objects);
  state.counters["modelFiles"] = static_cast<double>(counts.modelFiles);
  state.counters["lights"] = static_cast<double>(counts.lights);
  state.counters["zones"] = static_cast<double>(counts.zones);
  state.counters["textures"] = static_cast<double>(counts.textures);
}
BENCHMARK(BM_ImportShippedLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportShippedLevelAssimpRead(benchmark::State& state) {
  const InShippedData data;
  const std::vector<std::string>& files = shippedFiles();
  if (!data.ready() || files.empty()) {
    state.SkipWithError("the shipped level could not be imported to list its files");
    return;
  }
  benchimport::readWithAssimp(state, files);
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ImportShippedLevelAssimpRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportShippedLevelReadOurs(benchmark::State& state) {
  const InShippedData data;
  const std::vector<std::string>& files = shippedFiles();
  if (!data.ready() || files.empty() || !createFbxSdk()) {
    state.SkipWithError("the shipped level could not be imported to list its files");
    return;
  }
  int nodes = 0;
  for (auto _ : state) {
    nodes = 0;
    for (const std::string& path : files) {
      KFbxScene* scene = openFbxScene(path.c_str());
      nodes += scene->GetRootNode()->GetChildCount();
      scene->Destroy();
    }
    benchmark::DoNotOptimize(nodes);
  }
  state.counters["nodes"] = nodes;
  destroyFbxSdk();
}
BENCHMARK(BM_ImportShippedLevelReadOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
