#include "import/model_cache.h"

#include <cstdio>

#include "engine/ge_actor.h"
#include "import/actor_creation.h"
#include "import/confined_names.h"
#include "import/fbx_sdk_objects.h"
#include "physics/physx_wrapper.h"

ModelCache* modelCache = nullptr;

namespace {

using Model = std::pair<NxActorDesc*, GeActor*>;

// A new instance of a cached model. It never touches the prototype's physics
// actor, which may by now belong to someone else (the vehicle takes over the
// "tire" prototype's, a blendable instance another's): its own actor comes
// from the kept description, in the description's group.
template <class Instance>
Instance* newInstance(const Model& model) {
    NxActor* actor = physXWrapper.scene->createActor(*model.first);
    if (actor == nullptr) return nullptr;
    auto* instance = new Instance(static_cast<const GeMesh&>(*model.second), actor);
    actor->userData = instance;
    return instance;
}

// Imports and caches the model of that name; its prototype, or null when the
// file gave nothing, in which case the name is remembered as failed and not
// tried again.
GeActor* importModel(ModelCache& cache, const std::string& name, bool isStatic) {
    if (cache.failed.count(name) != 0) return nullptr;
    if (leavesFolder(name)) {
        std::printf("Model %s not loaded: the name leads outside %s\n", name.c_str(), cache.basePath.c_str());
        cache.failed.insert(name);
        return nullptr;
    }
    const Model model = importModelFile(cache.pathOf(name).c_str(), isStatic);
    if (model.second == nullptr) {
        cache.failed.insert(name);
        return nullptr;
    }
    cache.models.emplace(name, model);
    return model.second;
}

}  // namespace

ModelCache::ModelCache(std::string path) : basePath(std::move(path)) {}

ModelCache::~ModelCache() {
    for (auto& [name, model] : models) {
        deleteActorDesc(model.first);
        // A prototype that gave its physics actor away (to the vehicle, or to
        // the transparent instance of its first request) is in no scene graph
        // any more, and only the cache knows it. One that kept its actor was
        // handed out as the first instance and lives on in the scene.
        if (model.second != nullptr && model.second->actor == nullptr) delete model.second;
    }
}

GeActor* ModelCache::getActor(std::string name, bool isStatic) {
    const auto found = models.find(name);
    if (found != models.end()) return newInstance<GeActor>(found->second);
    // The first instance of a model is its prototype.
    return importModel(*this, name, isStatic);
}

GeBlendableMesh* ModelCache::getBlendableMesh(std::string name, bool isStatic) {
    const auto found = models.find(name);
    if (found != models.end()) return newInstance<GeBlendableMesh>(found->second);
    GeActor* prototype = importModel(*this, name, isStatic);
    if (prototype == nullptr) return nullptr;
    // The prototype may be an opaque GeActor: the transparent instance takes
    // its mesh and, rather than making a second actor, its physics actor.
    auto* instance = new GeBlendableMesh(static_cast<const GeMesh&>(*prototype), prototype->actor);
    instance->actor->userData = instance;
    prototype->actor = nullptr;
    return instance;
}

std::pair<NxActorDesc*, GeActor*> importModelFile(const char* path, bool isStatic) {
    KFbxScene* scene = openFbxScene(path);
    std::printf("=====================\n");
    std::printf("Importing FBX Mesh...\n");
    std::pair<NxActorDesc*, GeActor*> result(nullptr, nullptr);
    KFbxNode* root = scene->GetRootNode();
    for (int i = 0; i < root->GetChildCount(); ++i) {
        KFbxNode* node = root->GetChild(i);
        if (node->GetMesh() == nullptr) continue;
        std::printf("Mesh found: %s\n", node->GetName());
        fbxGeometryConverter->TriangulateInPlace(node);
        // The model's own frame is the file's: its mesh is converted through
        // the node's whole global transform, which sub-meshes share.
        result = createActorFromMesh(node, isStatic, node->GetGlobalFromDefaultTake());
        break;
    }
    std::printf("=====================\n");
    scene->Destroy();
    return result;
}
