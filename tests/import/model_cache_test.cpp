// The model cache in a real OpenGL context and physics world: which object
// each request returns (the prototype, a new instance with its own actor, a
// transparent instance taking the prototype's actor over, or nothing), what
// it prints, that a model file is read once, and that a model whose sub-mesh
// cannot be used is refused as a level node would be.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "import/actor_creation.h"
#include "import/model_cache.h"
#include "import_world.h"
#include "physics/physx_wrapper.h"

namespace importtest {
namespace {

std::string banners(const std::string& inside) {
  return "=====================\nImporting FBX Mesh...\n" + inside + "=====================\n";
}
std::string openFailure(const std::string& path) {
  return "Call to KFbxImporter::Initialize() failed.\nError returned: Unable to open file \"" + path + "\"\n\n";
}

class ModelCacheTest : public ImportWorld {
 protected:
  void SetUp() override {
    ImportWorld::SetUp();
    install("models/box.fbx", "models/tire.FBX");
    install("models/glass.fbx", "models/Tire.FBX");  // another file: names are case-sensitive
    install("models/box.fbx", "models/crate.FBX");
    install("models/nomesh.fbx", "models/nothing.FBX");
    install("models/box.fbx", "secret.FBX");  // outside models/
  }
  GeActor* prototype(const std::string& name) const {
    const auto found = modelCache->models.find(name);
    return found == modelCache->models.end() ? nullptr : found->second.second;
  }
};

TEST_F(ModelCacheTest, EachRequestByWhatTheCacheHolds) {
  enum Call { ACTOR, BLENDABLE };
  enum Result {
    PROTOTYPE,  // the cached prototype itself
    INSTANCE,   // a new object with a new physics actor
    TAKEOVER,   // a new object with the prototype's former physics actor
    NONE,
  };
  struct Request {
    Call call;
    const char* name;
    bool isStatic;
    Result result;
    bool dynamic;    // of the result's actor
    bool blendable;  // the result is a GeBlendableMesh
    std::string printed;
  };
  const std::string crate = banners("Mesh found: Crate\nSubMesh found: MARXhub\n");
  const std::string noMesh = banners("");
  const std::string missing = openFailure("models/missing.FBX") + banners("");
  const Request requests[] = {
      {ACTOR, "tire", false, PROTOTYPE, true, false, crate},
      // The first request fixed the kind: dynamic.
      {ACTOR, "tire", true, INSTANCE, true, false, ""},
      {BLENDABLE, "tire", true, INSTANCE, true, true, ""},
      // Another file; its transparent material makes the prototype blendable.
      {ACTOR, "Tire", true, PROTOTYPE, false, true, banners("Mesh found: Pane\n")},
      {BLENDABLE, "crate", true, TAKEOVER, false, true, crate},
      {BLENDABLE, "crate", false, INSTANCE, false, true, ""},
      {ACTOR, "crate", false, INSTANCE, false, false, ""},
      // What gave nothing is remembered: a later request gives nothing at
      // once, reading and printing nothing.
      {ACTOR, "nothing", true, NONE, false, false, noMesh},
      {ACTOR, "nothing", true, NONE, false, false, ""},
      {ACTOR, "missing", false, NONE, false, false, missing},
      {BLENDABLE, "missing", false, NONE, false, false, ""},
      {ACTOR, "../secret", true, NONE, false, false, "Model ../secret not loaded: the name leads outside models/\n"},
      {BLENDABLE, "../secret", true, NONE, false, false, ""},
  };

  std::vector<GeActor*> results;
  std::map<std::string, GeActor*> prototypes;
  for (const Request& r : requests) {
    SCOPED_TRACE(std::string(r.name) + (r.call == ACTOR ? " getActor" : " getBlendableMesh"));
    NxActor* prototypeActor = prototype(r.name) != nullptr ? prototype(r.name)->actor : nullptr;
    const NxU32 actorsBefore = physXWrapper.scene->getNbActors();
    GeActor* object = r.call == ACTOR ? getActor(r.name, r.isStatic) : getBlendableMesh(r.name, r.isStatic);
    EXPECT_EQ(printed, r.printed);
    // One physics actor for every object; none for nothing. A takeover makes
    // no second actor.
    EXPECT_EQ(physXWrapper.scene->getNbActors(), actorsBefore + (r.result == NONE ? 0 : 1));
    if (r.result == NONE) {
      EXPECT_EQ(object, nullptr);
      ASSERT_EQ(modelCache->models.count(r.name), 0u) << "nothing cached";
      continue;
    }
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->actor, nullptr);
    results.push_back(object);
    GeActor* proto = prototype(r.name);
    ASSERT_NE(proto, nullptr);
    if (prototypes.count(r.name) == 0) prototypes[r.name] = proto;
    EXPECT_EQ(proto, prototypes[r.name]) << "one prototype per name";
    EXPECT_EQ(object->actor->userData, object);
    EXPECT_EQ(object->actor->isDynamic(), r.dynamic);
    EXPECT_EQ(dynamic_cast<GeBlendableMesh*>(object) != nullptr, r.blendable);
    EXPECT_EQ(object->tag, "");
    switch (r.result) {
      case PROTOTYPE:
        EXPECT_EQ(object, proto);
        break;
      case INSTANCE:
        EXPECT_NE(object, proto);
        EXPECT_NE(object->actor, prototypeActor);
        EXPECT_EQ(object->culled, 1);
        EXPECT_EQ(object->castsShadowWhenStatic, 0);
        if (r.dynamic) {
          EXPECT_FALSE(object->actor->isSleeping()) << "awake, as the scene makes it";
        }
        EXPECT_EQ(object->actor->getGroup(), modelCache->models.at(r.name).first->group);
        EXPECT_EQ(object->geometry->data, proto->geometry->data) << "the mesh data is shared";
        EXPECT_EQ(object->subMeshes().size(), proto->subMeshes().size());
        EXPECT_EQ(proto->actor, prototypeActor) << "the prototype's actor is untouched";
        if (proto->actor != nullptr) {
          EXPECT_EQ(proto->actor->userData, proto);
        }
        break;
      case TAKEOVER:
        EXPECT_NE(object, proto);
        EXPECT_EQ(proto->actor, nullptr) << "the prototype gave its actor up";
        EXPECT_EQ(object->culled, 1);
        EXPECT_EQ(object->geometry->data, proto->geometry->data);
        break;
      case NONE:
        break;
    }
  }
  // Later requests left every earlier object's actor pointing at it.
  for (GeActor* object : results) EXPECT_EQ(object->actor->userData, object);
  EXPECT_EQ(modelCache->models.size(), 3u) << "tire, Tire and crate";
}

// A hit reads no file: the model's file may be gone by then.
TEST_F(ModelCacheTest, EachFileIsReadOnce) {
  ASSERT_NE(getActor("crate", true), nullptr);
  std::filesystem::remove("models/crate.FBX");
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(getActor("crate", true), nullptr);
    EXPECT_NE(getBlendableMesh("crate", true), nullptr);
    EXPECT_EQ(printed, "");
  }
}

// The vehicle takes over the "tire" prototype's actor; a later "tire" is
// still a whole instance with an actor of its own.
TEST_F(ModelCacheTest, TireStillCompleteAfterItsPrototypesActorIsTakenOver) {
  GeActor* tire = getActor("tire", false);
  ASSERT_NE(tire, nullptr);
  NxActor* taken = tire->actor;
  auto* vehicle = new GeActor(*tire, 1);  // as the vehicle does
  adopt(vehicle);
  tire->actor = nullptr;

  GeActor* again = getActor("tire", false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(printed, "");
  ASSERT_NE(again->actor, nullptr);
  EXPECT_NE(again->actor, taken);
  EXPECT_EQ(again->actor->userData, again);
  EXPECT_TRUE(again->actor->isDynamic());
  EXPECT_EQ(again->actor->getGroup(), 0);
  EXPECT_EQ(again->actor->getNbShapes(), taken->getNbShapes());
  EXPECT_EQ(again->subMeshes().size(), 1u);
  EXPECT_EQ(taken->userData, vehicle);
  EXPECT_EQ(taken->getGroup(), 1);
}

std::vector<int> exitCodes;
void recordExit(int code) { exitCodes.push_back(code); }

// The model's sub-mesh is turned by (nan, 0, 0): the model is refused with
// the lines that name the sub-mesh, before anything of it is made. With the
// exit replaced the request gives nothing, and nothing is cached.
TEST_F(ModelCacheTest, ModelWithAnUnusableSubMeshIsRefusedNamingTheSubMesh) {
  install("models/bad_hub.fbx", "models/hub.FBX");
  exitCodes.clear();
  invalidActorDescExit = recordExit;
  const NxU32 actorsBefore = physXWrapper.scene->getNbActors();
  GeActor* object = getActor("hub", true);
  invalidActorDescExit = std::exit;

  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(printed, banners("Mesh found: Crate\nInvalid ActorDesc!\n"
                             "\tNode MARXhub: its rotation (nan, 0, 0) is not finite\n"));
  EXPECT_EQ(exitCodes, std::vector<int>{1});
  EXPECT_EQ(physXWrapper.scene->getNbActors(), actorsBefore);
  EXPECT_EQ(modelCache->models.count("hub"), 0u);
}

}  // namespace
}  // namespace importtest
