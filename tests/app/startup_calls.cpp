/*
 * Writes down each wrapped window-layer and physics-SDK call, in order, with what the game had
 * standing at that moment, for the start-up test to read. The linker sends each call to a __wrap_
 * function below, which calls note() to build a Call from the current globals and append it, and
 * then forwards to the __real_ function. Because note() runs before forwarding, each record shows
 * the state just before the call took effect.
 */
#include "startup_calls.h"

#include "engine/ge_camera.h"
#include "app/hud_texts.h"
#include "engine/ge_hud_text.h"
#include "physics/physx_wrapper.h"

namespace startupcalls {
namespace {

// Only note() appends here; it is emptied only through the reference that calls() returns.
std::vector<Call> written;
// Stays null until the game sets a mouse-position callback.
glfw2::MousePosFun lastMouseCallback = nullptr;

// The release wrappers pass their own sdk, so the scene count comes from the object being released
// rather than from physXWrapper.
void note(const char* name, bool given, const NxPhysicsSDK* sdk = physXWrapper.sdk) {
    Call call;
    call.name = name;
    call.given = given;
    call.camera = camera != nullptr && mouseCamera != nullptr;
    call.hudTexts = messageText != nullptr && fpsText != nullptr;
    call.windowOpen = glfw2::windowOpen();
    call.cookingOpen = physXWrapper.cooking != nullptr && physXWrapper.cooking->isInitialised();
    // The -1 for a missing SDK keeps "no SDK" apart from "an SDK with zero scenes".
    call.scenes = sdk != nullptr ? static_cast<int>(sdk->getNbScenes()) : -1;
    written.push_back(call);
}

}  // namespace

std::vector<Call>& calls() { return written; }

// Linear scan from the front, so the earliest match wins; after a clear every name gives -1.
int first(const std::string& name) {
    for (size_t i = 0; i < written.size(); ++i)
        if (written[i].name == name) return static_cast<int>(i);
    return -1;
}

glfw2::MousePosFun mousePosCallback() { return lastMouseCallback; }

}  // namespace startupcalls

// The wrappers, under the names the linker gives them: __wrap_ and __real_
// before each function's mangled name. A member function takes its object
// as the first argument.
extern "C" {

// These declarations bind to the real functions, which the --wrap link renames to __real_ plus the
// mangled name.
void __real__ZN5glfw26enableEi(int feature);
void __real__ZN5glfw27disableEi(int feature);
void __real__ZN5glfw214setKeyCallbackEPFviiE(glfw2::KeyFun callback);
void __real__ZN5glfw219setMousePosCallbackEPFviiE(glfw2::MousePosFun callback);
void __real__ZN5glfw222setMouseButtonCallbackEPFviiE(glfw2::MouseButtonFun callback);
void __real__ZN5glfw222setWindowCloseCallbackEPFvvE(glfw2::WindowCloseFun callback);
void __real__ZN5glfw211closeWindowEv();
void __real__ZN18NxCookingInterface14NxCloseCookingEv(NxCookingInterface* cooking);
void __real__ZN12NxPhysicsSDK12releaseSceneER7NxScene(NxPhysicsSDK* sdk, NxScene* scene);
void __real__ZN12NxPhysicsSDK7releaseEv(NxPhysicsSDK* sdk);

void __wrap__ZN5glfw26enableEi(int feature) {
    // For enable and disable, given is true only when the feature is the mouse cursor.
    startupcalls::note("enable", feature == glfw2::MOUSE_CURSOR);
    __real__ZN5glfw26enableEi(feature);
}

void __wrap__ZN5glfw27disableEi(int feature) {
    startupcalls::note("disable", feature == glfw2::MOUSE_CURSOR);
    __real__ZN5glfw27disableEi(feature);
}

void __wrap__ZN5glfw214setKeyCallbackEPFviiE(glfw2::KeyFun callback) {
    startupcalls::note("setKeyCallback", callback != nullptr);
    __real__ZN5glfw214setKeyCallbackEPFviiE(callback);
}

void __wrap__ZN5glfw219setMousePosCallbackEPFviiE(glfw2::MousePosFun callback) {
    startupcalls::note("setMousePosCallback", callback != nullptr);
    // Kept even when null, so a removal shows up as a null callback.
    startupcalls::lastMouseCallback = callback;
    __real__ZN5glfw219setMousePosCallbackEPFviiE(callback);
}

void __wrap__ZN5glfw222setMouseButtonCallbackEPFviiE(glfw2::MouseButtonFun callback) {
    startupcalls::note("setMouseButtonCallback", callback != nullptr);
    __real__ZN5glfw222setMouseButtonCallbackEPFviiE(callback);
}

void __wrap__ZN5glfw222setWindowCloseCallbackEPFvvE(glfw2::WindowCloseFun callback) {
    startupcalls::note("setWindowCloseCallback", callback != nullptr);
    __real__ZN5glfw222setWindowCloseCallbackEPFvvE(callback);
}

void __wrap__ZN5glfw211closeWindowEv() {
    startupcalls::note("closeWindow", false);
    __real__ZN5glfw211closeWindowEv();
}

void __wrap__ZN18NxCookingInterface14NxCloseCookingEv(NxCookingInterface* cooking) {
    startupcalls::note("NxCloseCooking", false);
    __real__ZN18NxCookingInterface14NxCloseCookingEv(cooking);
}

void __wrap__ZN12NxPhysicsSDK12releaseSceneER7NxScene(NxPhysicsSDK* sdk, NxScene* scene) {
    // The sdk argument is the released object, so its getNbScenes() shows whether the scene is
    // still there.
    startupcalls::note("releaseScene", false, sdk);
    __real__ZN12NxPhysicsSDK12releaseSceneER7NxScene(sdk, scene);
}

void __wrap__ZN12NxPhysicsSDK7releaseEv(NxPhysicsSDK* sdk) {
    startupcalls::note("releaseSdk", false, sdk);
    __real__ZN12NxPhysicsSDK7releaseEv(sdk);
}

}  // extern "C"
