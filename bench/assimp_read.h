#pragma once
// The reference the import benchmarks measure against: Assimp's bare read of
// a set of FBX files, with its default flags plus triangulation, as one
// benchmark loop. Skips with Assimp's error when a file cannot be read;
// sets the counter "triangles".

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace benchimport {

inline void readWithAssimp(benchmark::State& state, const std::vector<std::string>& paths) {
  Assimp::Importer importer;
  unsigned triangles = 0;
  for (auto _ : state) {
    triangles = 0;
    for (const std::string& path : paths) {
      const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
      if (scene == nullptr) {
        state.SkipWithError(importer.GetErrorString());
        return;
      }
      for (unsigned m = 0; m < scene->mNumMeshes; ++m) triangles += scene->mMeshes[m]->mNumFaces;
      importer.FreeScene();
    }
    benchmark::DoNotOptimize(triangles);
  }
  state.counters["triangles"] = triangles;
}

}  // namespace benchimport
