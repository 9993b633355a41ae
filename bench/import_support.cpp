#include "import_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "engine/ge_actor.h"
#include "engine/light.h"
#include "engine/texture.h"
#include "import/actor_creation.h"
#include "import/fbx_sdk_objects.h"
#include "import/model_cache.h"
#include "import/trigger_zones.h"
#include "physics/physx_wrapper.h"

namespace benchimport {

bool makeContextCurrent() {
  static GLFWwindow* const window = [] {
    if (!glfwInit()) return static_cast<GLFWwindow*>(nullptr);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* w = glfwCreateWindow(64, 64, "Kuvo import bench", nullptr, nullptr);
    if (w == nullptr) return w;
    glfwMakeContextCurrent(w);
    return glewInit() == GLEW_OK ? w : nullptr;
  }();
  if (window == nullptr) return false;
  glfwMakeContextCurrent(window);
  return true;
}

bool startWorld() {
  // releaseWorld deletes every light in the list, so they must all be the
  // import's; and init would make a second world over one still in use.
  if (physXWrapper.scene != nullptr || !lightList.empty()) return false;
  bool started;
  {
    Quiet quiet;
    started = physXWrapper.init() && createFbxSdk();
  }
  modelCache = new ModelCache("models/");
  nextLightId = GL_LIGHT0;
  return started;
}

void releaseWorld(GeBranch* level) {
  auto isPrototype = [](GeNode* node) {
    for (const auto& [name, model] : modelCache->models)
      if (model.second == node) return true;
    return false;
  };
  for (GeNode* node : *level)
    if (!isPrototype(node)) delete static_cast<GeActor*>(node);
  delete level;
  // Prototypes handed out as first instances belong to the scene and so to
  // us; the cache frees the others with the descriptions.
  for (auto& [name, model] : modelCache->models)
    if (model.second->actor != nullptr) {
      delete model.second;
      model.second = nullptr;
    }
  delete modelCache;
  modelCache = nullptr;
  for (Light* light : lightList) delete light;
  lightList.clear();
  for (TriggerRecord* record : triggerList) delete record;
  triggerList.clear();
  // The game leaves its textures' OpenGL names to the closing context; an
  // import run over and over in one context must give them back itself.
  for (const auto& [path, texture] : textureCache) glDeleteTextures(1, &texture->glName);
  releaseTextures();
  destroyFbxSdk();
  physXWrapper.release();
}

Quiet::Quiet() {
  std::fflush(stdout);
  saved_ = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  close(null);
}

Quiet::~Quiet() {
  std::fflush(stdout);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
}

}  // namespace benchimport
