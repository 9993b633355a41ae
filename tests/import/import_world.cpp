/*
 * Builds the world each import test runs in and takes it down again: the GL window from GlTest,
 * the physics world, the FBX objects, a model cache over "models/", fresh light and trigger state,
 * and a scratch directory made current under /tmp. Import and lookup helpers store what the game
 * printed in printed and keep the objects they return, so TearDown can release them. TearDown
 * frees objects before the cache's prototypes, then records, lights, textures, FBX objects and
 * physics, and only then leaves and removes the scratch directory.
 */
#include "import_world.h"

#include <GL/glew.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "engine/light.h"
#include "engine/texture.h"
#include "import/actor_creation.h"
#include "import/fbx_sdk_objects.h"
#include "import/level_import.h"
#include "import/model_cache.h"
#include "physics/physx_wrapper.h"

namespace importtest {

// Filled in call order by recordTriggerCall; SetUp empties it so each case sees only its own
// calls.
std::vector<TriggerCall> triggerCalls;

void recordTriggerCall(NxActor* other, TriggerRecord* record, NxTriggerFlag status) {
  triggerCalls.push_back({other, record, status});
}

namespace {

// Runs f with standard output captured; returns what it printed.
template <class F>
std::string captured(F&& f) {
  testing::internal::CaptureStdout();
  f();
  // Flushing first moves anything still buffered by printf into the capture before it is read.
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

}  // namespace

void ImportWorld::SetUp() {
  GlTest::SetUp();
  if (HasFatalFailure()) return;
  // Rows of texels are byte-packed, as the game's fixed state leaves them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  bool started = false;
  // Starting the physics world prints, so its output is swallowed here rather than landing in the
  // test log.
  captured([&] { started = physXWrapper.init(); });
  ASSERT_TRUE(started);
  ASSERT_TRUE(createFbxSdk());
  modelCache = new ModelCache("models/");
  startMarkerTarget = nullptr;
  // Lights made during this case are numbered from GL_LIGHT0 again.
  nextLightId = GL_LIGHT0;
  triggerCallbacks.clear();
  triggerCalls.clear();

  // Remembered before changing directory, so TearDown can return even when a later assertion stops
  // SetUp early.
  previous_ = std::filesystem::current_path();
  char pattern[] = "/tmp/kuvo-import-XXXXXX";
  // mkdtemp replaces the XXXXXX in pattern in place, which is why pattern is a writable array.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  scratch_ = pattern;
  std::filesystem::current_path(scratch_);
  for (const char* folder : {"levels", "models", "textures"}) std::filesystem::create_directory(folder);
}

void ImportWorld::lookFromAboveInWhiteAmbient(const testgl::ViewFromAbove& view) {
  view.apply();
  const GLfloat white[4] = {1, 1, 1, 1};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, white);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void ImportWorld::TearDown() {
  // Objects first (each releases its physics actor), then the cache's
  // prototypes, whose description it still holds; a case whose window never
  // opened made none of them.
  if (modelCache != nullptr) {
    for (GeBranch* level : levels_) {
      for (GeNode* node : *level) {
        auto* object = static_cast<GeActor*>(node);
        // Prototypes are skipped here and handled below with the cache, so none is deleted twice.
        if (!isPrototype(object)) delete object;
      }
      delete level;
    }
    for (GeActor* object : instances_)
      if (!isPrototype(object)) delete object;
    // Prototypes handed out as first instances belong to the scene and so to
    // the test; the cache frees the others with the descriptions.
    for (auto& [name, model] : modelCache->models)
      if (model.second->actor != nullptr) {
        delete model.second;
        // The entry is nulled so nothing reached through the cache still points at the freed
        // object.
        model.second = nullptr;
      }
    delete modelCache;
    modelCache = nullptr;
  }
  levels_.clear();
  instances_.clear();
  for (TriggerRecord* record : triggerList) delete record;
  triggerList.clear();
  triggerCallbacks.clear();
  for (Light* light : lightList) delete light;
  lightList.clear();
  releaseTextures();
  destroyFbxSdk();
  physXWrapper.release();
  physXWrapper.gravityDirection = NxVec3();

  // Both are empty when SetUp stopped before making the scratch directory, and then nothing is
  // moved or removed.
  if (!previous_.empty()) std::filesystem::current_path(previous_);
  if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
  GlTest::TearDown();
}

void ImportWorld::install(const std::string& fixture, const std::string& as) {
  std::filesystem::copy_file(std::string(KUVO_TEST_DATA) + "/" + fixture, as,
                             std::filesystem::copy_options::overwrite_existing);
}

GeBranch& ImportWorld::importLevelFile(const std::string& path) {
  GeBranch* level = nullptr;
  printed = captured([&] { level = importLevel(path.c_str()); });
  levels_.push_back(level);
  return *level;
}

std::vector<GeActor*> ImportWorld::levelActors() const {
  std::vector<GeActor*> actors;
  // Reads only the branch of the most recent import, so importLevelFile must have run in this
  // case.
  for (GeNode* node : *levels_.back()) actors.push_back(static_cast<GeActor*>(node));
  return actors;
}

GeActor* ImportWorld::getActor(const std::string& name, bool isStatic) {
  GeActor* object = nullptr;
  printed = captured([&] { object = modelCache->getActor(name, isStatic); });
  // A null result is not kept, so TearDown never deletes a null pointer.
  if (object != nullptr) instances_.push_back(object);
  return object;
}

GeBlendableMesh* ImportWorld::getBlendableMesh(const std::string& name, bool isStatic) {
  GeBlendableMesh* object = nullptr;
  printed = captured([&] { object = modelCache->getBlendableMesh(name, isStatic); });
  if (object != nullptr) instances_.push_back(object);
  return object;
}

bool ImportWorld::isPrototype(const GeActor* object) const {
  // Matches by pointer against every cached prototype; a placed copy never matches.
  for (const auto& [name, model] : modelCache->models)
    if (model.second == object) return true;
  return false;
}

void ImportWorld::step(int count) {
  for (int i = 0; i < count; ++i) {
    physXWrapper.scene->simulate(0.02f);
    physXWrapper.scene->flushStream();
    // Waiting for the results of each 0.02 s step keeps the steps strictly one after another.
    physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
  }
}

}  // namespace importtest
