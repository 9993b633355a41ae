#include "app/startup.h"

#include <vector>

#include "app/hud_texts.h"
#include "app/window.h"
#include "engine/ge_camera.h"
#include "engine/light.h"
#include "engine/texture.h"
#include "import/fbx_sdk_objects.h"
#include "import/model_cache.h"
#include "import/trigger_zones.h"
#include "physics/physx_wrapper.h"
#include "platform/glfw/glfw2.h"

void shutDown() {
    // Nothing may call back into the objects below once they start to go.
    glfw2::enable(glfw2::MOUSE_CURSOR);
    glfw2::setKeyCallback(nullptr);
    glfw2::setMousePosCallback(nullptr);
    glfw2::setMouseButtonCallback(nullptr);
    glfw2::setWindowCloseCallback(nullptr);
    releaseTextures();
    deleteHudTexts();
    // Its frustum actor stays in the scene and goes with it.
    delete camera;
    camera = nullptr;
    mouseCamera = nullptr;
    // It frees its descriptions and the prototypes that gave their actor
    // away; a prototype that kept its actor was placed in the level, and
    // stays there.
    delete modelCache;
    modelCache = nullptr;
    destroyFbxSdk();
}

void shutDownTail() {
    // The zones' records and the lights outlive the list and go once the
    // scene that holds their actors is gone.
    std::vector<TriggerRecord*> records(triggerList.begin(), triggerList.end());
    triggerList.clear();
    // Left by a start-up that failed after making them.
    delete modelCache;
    modelCache = nullptr;
    destroyFbxSdk();
    // A step still in flight is not collected: releasing the scene waits for it.
    physXWrapper.release();
    for (TriggerRecord* record : records) delete record;
    for (Light* light : lightList) delete light;
    lightList.clear();
    if (window != nullptr) {
        delete window;
        window = nullptr;
    }
    glfw2::terminate();
}
