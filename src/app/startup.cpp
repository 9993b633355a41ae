#include "app/startup.h"

#include <GL/glew.h>

#include <cstdio>

#include "app/app_objects.h"
#include "app/config_file.h"
#include "app/game_clock.h"
#include "app/gl_state.h"
#include "app/hud_texts.h"
#include "app/input.h"
#include "app/window.h"
#include "engine/ge_camera.h"
#include "engine/ge_node.h"
#include "engine/light.h"
#include "game/character.h"
#include "game/item_targets.h"
#include "game/vehicle_model.h"
#include "import/fbx_sdk_objects.h"
#include "import/level_import.h"
#include "import/model_cache.h"
#include "import/trigger_zones.h"
#include "physics/physx_debug_renderer.h"
#include "physics/physx_wrapper.h"
#include "platform/glfw/glfw2.h"
#include "platform/timer/performance_counter.h"

bool startUp() {
    // The level's target zones look their callback up by name.
    resetItems();
    triggerCallbacks["itemTarget"] = onItemTarget;
    // A failed initialisation shows up as a failed window below.
    glfw2::init();
    loadConfig(&settings);
    perfFrequency = queryPerformanceFrequency();
    window = new Window(&settings);
    modelCache = new ModelCache("models/");

    GLenum glewError = glewInit();
    if (glewError != GLEW_OK) {
        fprintf(stderr, "Error: %s\n", reinterpret_cast<const char*>(glewGetErrorString(glewError)));
        return false;
    }
    if (!glewGetExtension("GL_ARB_vertex_buffer_object")) {
        fprintf(stderr, "Error: Extention GL_ARB_vertex_buffer_object not supported.\n");
        return false;
    }
    // The physics start-up prints its own message when it fails.
    if (!physXWrapper.init()) return false;
    // So does the FBX reader's.
    if (!createFbxSdk()) return false;

    setFixedGlState();
    // Compiled whatever the shader flag says, so F11 can switch to it later.
    shaderBranch = new GeBranchShader();
    setAmbientLight(0.05f, 0.05f, 0.05f);
    // Sets the projection once and makes the frustum actor, so it needs the
    // window and the physics world.
    camera = new GeCamera(35.0f, settings.aspect, 6.0f, 600.0f);

    root.push_back(&hud);
    root.push_back(camera);
    camera->push_back(shaderBranch);
    shaderBranch->push_back(&world);

    // The vehicle exists before the level, whose start marker moves it. It
    // takes the "tire" prototype's physics actor over; the prototype stays
    // with the model cache.
    character = vehicleFromModel(modelCache->getActor("tire", false), "tire");
    if (character == nullptr) return false;
    startMarkerTarget = character;
    world.push_back(character);

    // A level that cannot be read leaves an empty branch after its message.
    level = importLevel();
    world.push_back(level);

    // The physics debug view starts hidden; F10 shows it.
    debugRenderer.visible = 0;
    debugRenderer.renderable = physXWrapper.scene->getDebugRenderable();
    camera->push_back(&debugRenderer);
    mouseCamera = camera;

    glfw2::setKeyCallback(onKey);
    // The pointer is hidden and held by the window.
    glfw2::disable(glfw2::MOUSE_CURSOR);
    glfw2::setMousePosCallback(onMouseMove);
    glfw2::setMouseButtonCallback(onMouseButton);
    // Closing the window ends the game as Esc does, so the shutdown still
    // runs while the window exists.
    glfw2::setWindowCloseCallback(onWindowClose);

    character->actor->wakeUp(NX_SLEEP_INTERVAL);

    resetHudTexts();
    createHudTexts();

    // The first step simulates while the first frame renders; the first pass
    // of the loop that steps collects it.
    physXWrapper.scene->simulate(STEP_LENGTH);
    physXWrapper.scene->flushStream();
    startClocks();
    return true;
}
