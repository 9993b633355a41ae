// Reading a level whose nodes nest in one long chain: each node the only
// child of the one before, the parent links listed from the top down, so
// every link is made under the deepest node so far. The read is the whole of
// openFbxScene: parse, objects, links, scene.
//
// Two chain lengths four times apart; the longer one's median_ms over the
// shorter one's, from the same run, is its ratio_to_quarter. A read that is
// linear in the nodes keeps it near 4; a link check that walks up to the top
// of the chain for every link makes it 16 or more. Two reads before the
// timed ones take the memory from the system: the first reads of a process
// pay for that too, several times the read itself on a loaded machine, and
// by amounts that vary from run to run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "import/fbx_sdk_objects.h"
#include "platform/fbx/fbxsdk.h"

namespace {

constexpr int kShortChain = 25000;
constexpr int kLongChain = 4 * kShortChain;

// The ASCII FBX file of a chain of `depth` null nodes under the root.
std::string writeChain(int depth) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kuvo-chain-" + std::to_string(depth) + ".fbx");
  std::ofstream out(path);
  out << "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\nObjects:  {\n";
  for (int i = 0; i < depth; ++i) out << "\tModel: " << 1000 + i << ", \"Model::Nchain" << i << "\", \"Null\" {\n\t}\n";
  out << "}\nConnections:  {\n\tC: \"OO\",1000,0\n";
  for (int i = 1; i < depth; ++i) out << "\tC: \"OO\"," << 1000 + i << "," << 999 + i << "\n";
  out << "}\n";
  return out ? path.string() : std::string();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

std::map<int, double> medianSeconds;

void BM_ReadNestedChain(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const std::string path = writeChain(depth);
  if (path.empty() || !createFbxSdk()) {
    state.SkipWithError("cannot write the chain or make the FBX objects");
    return;
  }
  for (int warmUp = 0; warmUp < 2; ++warmUp) openFbxScene(path.c_str())->Destroy();
  std::vector<double> times;
  int levels = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    KFbxScene* scene = openFbxScene(path.c_str());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    times.push_back(took.count());
    state.PauseTiming();
    levels = 0;
    for (KFbxNode* node = scene->GetRootNode()->GetChild(0); node != nullptr; node = node->GetChild(0)) ++levels;
    scene->Destroy();
    state.ResumeTiming();
  }
  destroyFbxSdk();
  std::filesystem::remove(path);
  if (levels != depth) {
    state.SkipWithError("the chain did not read whole");
    return;
  }
  const double seconds = median(times);
  medianSeconds[depth] = seconds;
  state.counters["median_ms"] = seconds * 1e3;
  const auto quarter = medianSeconds.find(depth / 4);
  if (depth % 4 == 0 && quarter != medianSeconds.end() && quarter->second > 0)
    state.counters["ratio_to_quarter"] = seconds / quarter->second;
}
BENCHMARK(BM_ReadNestedChain)
    ->Arg(kShortChain)
    ->Arg(kLongChain)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
