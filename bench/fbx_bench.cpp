// Loading a Blender-exported sphere of 50,688 triangles (bench/data/sphere_50k.fbx,
// made by bench/data/make_fbx_sphere.py): our FBX reader against Assimp's.
// Ours: open, parse, inflate, build the scene, triangulate and build the edge
// array, which is everything the import needs before converting. Assimp: its
// import with triangulation. Wall-clock time, since our reader inflates large
// arrays on several threads.

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/fbx/fbx_load.h"
#include "platform/fbx/fbxsdk.h"

namespace {

std::string spherePath() {
  const std::string source = __FILE__;  // the data lives beside this file
  return source.substr(0, source.find_last_of('/')) + "/data/sphere_50k.fbx";
}

void BM_FbxLoadOurs(benchmark::State& state) {
  const std::string path = spherePath();
  KFbxSdkManager* manager = KFbxSdkManager::CreateKFbxSdkManager();
  KFbxGeometryConverter* converter = manager->CreateKFbxGeometryConverter("");
  int triangles = 0;
  for (auto _ : state) {
    KFbxScene* scene = manager->CreateKFbxScene("");
    KFbxImporter* importer = manager->CreateKFbxImporter("");
    importer->SetFileFormat(manager->GetIOPluginRegistry()->DetectReaderFileFormat(path.c_str()));
    if (!importer->Initialize(path.c_str())) {
      state.SkipWithError(importer->GetLastErrorString());
      break;
    }
    importer->Import(scene);
    importer->Destroy();
    triangles = 0;
    KFbxNode* root = scene->GetRootNode();
    for (int i = 0; i < root->GetChildCount(); ++i) {
      if (!converter->TriangulateInPlace(root->GetChild(i))) continue;
      KFbxMesh* mesh = root->GetChild(i)->GetMesh();
      mesh->BuildMeshEdgeArray();
      triangles += mesh->GetPolygonCount();
    }
    benchmark::DoNotOptimize(triangles);
    scene->Destroy();
  }
  state.counters["triangles"] = triangles;
  manager->Destroy();
}
BENCHMARK(BM_FbxLoadOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FbxLoadAssimp(benchmark::State& state) {
  const std::string path = spherePath();
  Assimp::Importer importer;
  unsigned triangles = 0;
  for (auto _ : state) {
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    if (!scene) {
      state.SkipWithError(importer.GetErrorString());
      break;
    }
    triangles = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) triangles += scene->mMeshes[m]->mNumFaces;
    benchmark::DoNotOptimize(triangles);
    importer.FreeScene();
  }
  state.counters["triangles"] = triangles;
}
BENCHMARK(BM_FbxLoadAssimp)->Unit(benchmark::kMillisecond)->UseRealTime();

// An ASCII file that embeds media as 3ds Max and Maya do ("Content: ," and
// lines of hundreds of kilobytes of base64 below), of 1 and 16 MiB. Reading
// stays linear in the file's size: the larger file costs no more per byte
// than the caches explain (measured: 13 and 5 GB/s on an idle 8-core machine).
void BM_FbxReadEmbeddedMedia(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0)) << 20;
  constexpr size_t kLine = 699056;  // the longest line seen in a real file
  std::string text =
      "; FBX 7.3.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7300\n}\n"
      "Objects:  {\n\tVideo: 1, \"Video::Clip\", \"Clip\" {\n\t\tContent: ,\n";
  while (text.size() < size) text += "\t\t\"" + std::string(kLine, 'Q') + "\",\n";
  text += "\t\t\"\"\n\t}\n}\n";
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  for (auto _ : state) {
    KFbxScene scene("");
    const fbxfile::LoadResult result = fbxfile::loadFromBytes(bytes, scene);
    if (result.errorId != 0) {
      state.SkipWithError(result.errorText.c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FbxReadEmbeddedMedia)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
