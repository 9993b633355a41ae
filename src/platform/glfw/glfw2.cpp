/*
 * Keeps one GLFW window and the game's callbacks in file-level state, and installs forwarding GLFW
 * callbacks on the window when it opens. Key codes and actions are translated between GLFW 3 and
 * the GLFW 2 numbering on the way through. A GLFW event reaches a forwarder, which converts it and
 * calls the stored callback if one is set; the scroll forwarder instead adds to a counter that
 * getMouseWheel reads. init must succeed before openWindow. closeWindow, which terminate also
 * calls, destroys the window and drops every stored callback and the wheel count. Calls that need
 * the window check for it first, and without one they do nothing or answer 0 or RELEASE.
 */
#include "platform/glfw/glfw2.h"

#include <GLFW/glfw3.h>

#include <cmath>

namespace glfw2 {
namespace {

// The one window of the process and the callbacks registered for it.
GLFWwindow* currentWindow = nullptr;
// The game's callbacks, each null until registered; closeWindow clears them all, so after a window
// is reopened they must be registered again.
WindowSizeFun sizeCallback = nullptr;
KeyFun keyCallback = nullptr;
MouseButtonFun mouseButtonCallback = nullptr;
MousePosFun mousePosCallback = nullptr;
WindowCloseFun closeCallback = nullptr;
double wheelOffset = 0.0;   // accumulated scroll steps, read as an int counter

// One row of the key table: our code and GLFW 3's code for the same key. Both directions search
// the table linearly.
struct KeyPair {
    int ours;
    int glfw3;
};

// Non-printable keys. Printable keys below 256 share their codes in both numberings.
constexpr KeyPair SPECIAL_KEYS[] = {
    {KEY_ESC, GLFW_KEY_ESCAPE},       {KEY_UP, GLFW_KEY_UP},
    {KEY_DOWN, GLFW_KEY_DOWN},        {KEY_LEFT, GLFW_KEY_LEFT},
    {KEY_RIGHT, GLFW_KEY_RIGHT},      {KEY_LSHIFT, GLFW_KEY_LEFT_SHIFT},
    {KEY_RSHIFT, GLFW_KEY_RIGHT_SHIFT}, {KEY_LCTRL, GLFW_KEY_LEFT_CONTROL},
    {KEY_RCTRL, GLFW_KEY_RIGHT_CONTROL}, {KEY_LALT, GLFW_KEY_LEFT_ALT},
    {KEY_RALT, GLFW_KEY_RIGHT_ALT},   {KEY_TAB, GLFW_KEY_TAB},
    {KEY_ENTER, GLFW_KEY_ENTER},      {KEY_BACKSPACE, GLFW_KEY_BACKSPACE},
    {KEY_INSERT, GLFW_KEY_INSERT},    {KEY_DEL, GLFW_KEY_DELETE},
    {KEY_PAGEUP, GLFW_KEY_PAGE_UP},   {KEY_PAGEDOWN, GLFW_KEY_PAGE_DOWN},
    {KEY_HOME, GLFW_KEY_HOME},        {KEY_END, GLFW_KEY_END},
    {KEY_KP_DIVIDE, GLFW_KEY_KP_DIVIDE}, {KEY_KP_MULTIPLY, GLFW_KEY_KP_MULTIPLY},
    {KEY_KP_SUBTRACT, GLFW_KEY_KP_SUBTRACT}, {KEY_KP_ADD, GLFW_KEY_KP_ADD},
    {KEY_KP_DECIMAL, GLFW_KEY_KP_DECIMAL}, {KEY_KP_EQUAL, GLFW_KEY_KP_EQUAL},
    {KEY_KP_ENTER, GLFW_KEY_KP_ENTER}, {KEY_KP_NUM_LOCK, GLFW_KEY_NUM_LOCK},
    {KEY_CAPS_LOCK, GLFW_KEY_CAPS_LOCK}, {KEY_SCROLL_LOCK, GLFW_KEY_SCROLL_LOCK},
    {KEY_PAUSE, GLFW_KEY_PAUSE},      {KEY_LSUPER, GLFW_KEY_LEFT_SUPER},
    {KEY_RSUPER, GLFW_KEY_RIGHT_SUPER}, {KEY_MENU, GLFW_KEY_MENU},
};

void onGlfwSize(GLFWwindow*, int width, int height) {
    if (sizeCallback) sizeCallback(width, height);
}

void onGlfwKey(GLFWwindow*, int glfw3Key, int /*scancode*/, int glfw3Action, int /*mods*/) {
    int key = KEY_UNKNOWN, action = RELEASE;
    // The callback runs only when keyEventFromGlfw3 returns true, so repeats and keys without a
    // code of ours never reach it.
    if (keyCallback != nullptr && keyEventFromGlfw3(glfw3Key, glfw3Action, &key, &action)) keyCallback(key, action);
}

void onGlfwMouseButton(GLFWwindow*, int button, int action, int /*mods*/) {
    // Button numbers pass through unchanged; only the action is mapped, and any action other than
    // GLFW_PRESS reports RELEASE.
    if (mouseButtonCallback) mouseButtonCallback(button, action == GLFW_PRESS ? PRESS : RELEASE);
}

void onGlfwCursor(GLFWwindow*, double x, double y) {
    // floor, not truncation: a cursor at x = -0.5, left of the window, becomes -1 and not 0, so
    // negative positions keep their order.
    if (mousePosCallback) mousePosCallback(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

void onGlfwScroll(GLFWwindow*, double /*xOffset*/, double yOffset) {
    // Horizontal scroll is dropped. Fractional offsets add up and are rounded only when read: two
    // offsets of 0.3 give 0.6, which reads as 1.
    wheelOffset += yOffset;
}

void onGlfwClose(GLFWwindow* window) {
    // GLFW only raises a flag that nothing here reads; the window closes
    // when the game closes it.
    glfwSetWindowShouldClose(window, GLFW_FALSE);
    if (closeCallback) closeCallback();
}

}  // namespace

int keyToGlfw3(int key) {
    // Codes 32 to 255 are the same in both numberings. For F3, 260 - 258 = 2 gives GLFW_KEY_F1 +
    // 2.
    if (key >= KEY_SPACE && key < KEY_SPECIAL) return key;
    if (key >= KEY_F1 && key <= KEY_F25) return GLFW_KEY_F1 + (key - KEY_F1);
    // KEY_KP_0 + 9 is 311, keypad 9.
    if (key >= KEY_KP_0 && key <= KEY_KP_0 + 9) return GLFW_KEY_KP_0 + (key - KEY_KP_0);
    // Any remaining key is looked up in the table; codes below 32 and codes with no row give
    // KEY_UNKNOWN, which has the same value as GLFW's unknown key.
    for (const KeyPair& pair : SPECIAL_KEYS) {
        if (pair.ours == key) return pair.glfw3;
    }
    return KEY_UNKNOWN;
}

int keyFromGlfw3(int glfw3Key) {
    // Only codes below 256 pass through unchanged; GLFW 3's own non-printable keys start at 256
    // and go through the F-key, keypad and table cases. Example: GLFW_KEY_F1 + 4 gives KEY_F1 + 4,
    // which is KEY_F5.
    if (glfw3Key >= GLFW_KEY_SPACE && glfw3Key < KEY_SPECIAL) return glfw3Key;
    if (glfw3Key >= GLFW_KEY_F1 && glfw3Key <= GLFW_KEY_F25) return KEY_F1 + (glfw3Key - GLFW_KEY_F1);
    if (glfw3Key >= GLFW_KEY_KP_0 && glfw3Key <= GLFW_KEY_KP_9) return KEY_KP_0 + (glfw3Key - GLFW_KEY_KP_0);
    for (const KeyPair& pair : SPECIAL_KEYS) {
        if (pair.glfw3 == glfw3Key) return pair.ours;
    }
    return KEY_UNKNOWN;
}

bool keyEventFromGlfw3(int glfw3Key, int glfw3Action, int* key, int* action) {
    // Key repeat was never enabled in the old API: a held key reports one press.
    if (glfw3Action == GLFW_REPEAT) return false;
    *key = keyFromGlfw3(glfw3Key);
    *action = glfw3Action == GLFW_PRESS ? PRESS : RELEASE;
    // An unknown key still writes KEY_UNKNOWN and an action into the outputs before false comes
    // back.
    return *key != KEY_UNKNOWN;
}

bool init() {
    return glfwInit() == GLFW_TRUE;
}

void terminate() {
    // The window goes first, so the stored callbacks and the wheel count are reset before GLFW
    // shuts down; without a window, only glfwTerminate runs.
    closeWindow();
    glfwTerminate();
}

bool openWindow(int width, int height, int redBits, int greenBits, int blueBits, int alphaBits,
                int depthBits, int stencilBits, int mode) {
    // One window only: asking again while a window is open returns false and leaves that window as
    // it is.
    if (currentWindow != nullptr) return false;
    // Hints persist in GLFW between window creations, so they are reset here and nothing carries
    // over from an earlier openWindow.
    glfwDefaultWindowHints();
    // 0 colour bits: the platform's default format, as the old API read it.
    if (redBits > 0) glfwWindowHint(GLFW_RED_BITS, redBits);
    if (greenBits > 0) glfwWindowHint(GLFW_GREEN_BITS, greenBits);
    if (blueBits > 0) glfwWindowHint(GLFW_BLUE_BITS, blueBits);
    // An alpha of 0 means no preference (GLFW_DONT_CARE), not a request for zero alpha bits.
    glfwWindowHint(GLFW_ALPHA_BITS, alphaBits > 0 ? alphaBits : GLFW_DONT_CARE);
    // Soft requests: GLFW picks the closest configuration the machine has.
    glfwWindowHint(GLFW_DEPTH_BITS, depthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, stencilBits);
    // Any mode other than FULLSCREEN, WINDOW included, gives a windowed window; fullscreen uses
    // the primary monitor at the requested size.
    GLFWmonitor* monitor = mode == FULLSCREEN ? glfwGetPrimaryMonitor() : nullptr;
    currentWindow = glfwCreateWindow(width, height, "", monitor, nullptr);
    if (currentWindow == nullptr) return false;

    // The context is current before this returns, so GL calls can follow at once. Callbacks are
    // attached only once creation has succeeded.
    glfwMakeContextCurrent(currentWindow);
    glfwSetWindowSizeCallback(currentWindow, onGlfwSize);
    glfwSetKeyCallback(currentWindow, onGlfwKey);
    glfwSetMouseButtonCallback(currentWindow, onGlfwMouseButton);
    glfwSetCursorPosCallback(currentWindow, onGlfwCursor);
    glfwSetScrollCallback(currentWindow, onGlfwScroll);
    glfwSetWindowCloseCallback(currentWindow, onGlfwClose);
    return true;
}

void closeWindow() {
    if (currentWindow == nullptr) return;
    // The window is destroyed first, then every stored callback and the wheel count are cleared,
    // so a later openWindow starts with none.
    glfwDestroyWindow(currentWindow);
    currentWindow = nullptr;
    sizeCallback = nullptr;
    keyCallback = nullptr;
    mouseButtonCallback = nullptr;
    mousePosCallback = nullptr;
    closeCallback = nullptr;
    wheelOffset = 0.0;
}

bool windowOpen() {
    return currentWindow != nullptr;
}

void setWindowTitle(const char* title) {
    if (currentWindow) glfwSetWindowTitle(currentWindow, title);
}

void getWindowSize(int* width, int* height) {
    *width = 0;
    *height = 0;
    // The outputs were zeroed just above, so without a window both read 0.
    if (currentWindow) glfwGetWindowSize(currentWindow, width, height);
}

void setWindowSize(int width, int height) {
    if (currentWindow) glfwSetWindowSize(currentWindow, width, height);
}

void swapInterval(int interval) {
    // glfwSwapInterval acts on the current context, which openWindow made current; without a
    // window there is none, so the call is skipped.
    if (currentWindow) glfwSwapInterval(interval);
}

void swapBuffers() {
    if (currentWindow == nullptr) return;
    glfwSwapBuffers(currentWindow);
    // Polling after the swap means every callback runs between frames, once the frame has been
    // presented.
    glfwPollEvents();
}

void pollEvents() {
    if (currentWindow) glfwPollEvents();
}

void setWindowSizeCallback(WindowSizeFun callback) {
    sizeCallback = callback;
    // The callback is stored before it is called, so a registration with no window still takes
    // effect when one opens later. Registering null only clears the callback.
    if (currentWindow && callback) {
        int width = 0, height = 0;
        glfwGetWindowSize(currentWindow, &width, &height);
        callback(width, height);
    }
}

void setKeyCallback(KeyFun callback) {
    keyCallback = callback;
}

void setMouseButtonCallback(MouseButtonFun callback) {
    mouseButtonCallback = callback;
}

void setMousePosCallback(MousePosFun callback) {
    mousePosCallback = callback;
}

void setWindowCloseCallback(WindowCloseFun callback) {
    closeCallback = callback;
}

int getKey(int key) {
    int glfw3Key = keyToGlfw3(key);
    // A code with no GLFW 3 key reads as RELEASE and is never passed to glfwGetKey.
    if (currentWindow == nullptr || glfw3Key == KEY_UNKNOWN) return RELEASE;
    return glfwGetKey(currentWindow, glfw3Key) == GLFW_PRESS ? PRESS : RELEASE;
}

int getMouseButton(int button) {
    if (currentWindow == nullptr) return RELEASE;
    // The button number goes to GLFW unchanged.
    return glfwGetMouseButton(currentWindow, button) == GLFW_PRESS ? PRESS : RELEASE;
}

void getMousePos(int* x, int* y) {
    double xPos = 0.0, yPos = 0.0;
    // Without a window, both outputs read 0. The floor matches onGlfwCursor, so polled and
    // reported positions agree.
    if (currentWindow) glfwGetCursorPos(currentWindow, &xPos, &yPos);
    *x = static_cast<int>(std::floor(xPos));
    *y = static_cast<int>(std::floor(yPos));
}

void setMousePos(int x, int y) {
    if (currentWindow) glfwSetCursorPos(currentWindow, x, y);
}

int getMouseWheel() {
    // lround rounds halves away from zero: 2.5 reads as 3 and -2.5 as -3.
    return static_cast<int>(std::lround(wheelOffset));
}

void setMouseWheel(int position) {
    // Sets the counter exactly; later scroll offsets add to this value.
    wheelOffset = position;
}

void enable(int feature) {
    // MOUSE_CURSOR is the only feature handled; any other is ignored. GLFW_CURSOR_DISABLED hides
    // the pointer and keeps it in the window while the window has focus.
    if (feature == MOUSE_CURSOR && currentWindow) {
        glfwSetInputMode(currentWindow, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    }
}

void disable(int feature) {
    if (feature == MOUSE_CURSOR && currentWindow) {
        glfwSetInputMode(currentWindow, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
    }
}

}  // namespace glfw2
