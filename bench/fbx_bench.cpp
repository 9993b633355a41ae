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

}  // namespace
