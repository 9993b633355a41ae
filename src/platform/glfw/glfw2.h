#pragma once
// A thin window-and-input layer on GLFW 3 that behaves the way the game was
// written against: one window per process, callbacks without a window handle,
// GLFW 2 key numbering, a size callback delivered once at registration and on
// every change, a mouse-wheel counter, and event polling inside the buffer swap.
//
// Everything here runs on the main thread. Callbacks run from inside
// swapBuffers (or pollEvents), and synchronously from setWindowSizeCallback.
// Every call is safe without an open window: it then does nothing, and queries
// answer 0 or RELEASE.

namespace glfw2 {

// Window modes for openWindow.
constexpr int WINDOW = 0x00010001;
constexpr int FULLSCREEN = 0x00010002;

// Key and button actions.
constexpr int RELEASE = 0;
constexpr int PRESS = 1;

// Feature for enable/disable: the pointer, hidden and held by the window while disabled.
constexpr int MOUSE_CURSOR = 0x00030001;

// Mouse buttons.
constexpr int MOUSE_BUTTON_LEFT = 0;
constexpr int MOUSE_BUTTON_RIGHT = 1;
constexpr int MOUSE_BUTTON_MIDDLE = 2;

// Key codes: printable keys are their (upper-case) character codes; the others
// are numbered from 256 as GLFW 2 numbered them.
constexpr int KEY_UNKNOWN = -1;
constexpr int KEY_SPACE = 32;
constexpr int KEY_SPECIAL = 256;
constexpr int KEY_ESC = 257;
constexpr int KEY_F1 = 258;   // F1..F25 are 258..282
constexpr int KEY_F2 = 259;
constexpr int KEY_F3 = 260;
constexpr int KEY_F4 = 261;
constexpr int KEY_F5 = 262;
constexpr int KEY_F6 = 263;
constexpr int KEY_F7 = 264;
constexpr int KEY_F8 = 265;
constexpr int KEY_F9 = 266;
constexpr int KEY_F10 = 267;
constexpr int KEY_F11 = 268;
constexpr int KEY_F12 = 269;
constexpr int KEY_F25 = 282;
constexpr int KEY_UP = 283;
constexpr int KEY_DOWN = 284;
constexpr int KEY_LEFT = 285;
constexpr int KEY_RIGHT = 286;
constexpr int KEY_LSHIFT = 287;
constexpr int KEY_RSHIFT = 288;
constexpr int KEY_LCTRL = 289;
constexpr int KEY_RCTRL = 290;
constexpr int KEY_LALT = 291;
constexpr int KEY_RALT = 292;
constexpr int KEY_TAB = 293;
constexpr int KEY_ENTER = 294;
constexpr int KEY_BACKSPACE = 295;
constexpr int KEY_INSERT = 296;
constexpr int KEY_DEL = 297;
constexpr int KEY_PAGEUP = 298;
constexpr int KEY_PAGEDOWN = 299;
constexpr int KEY_HOME = 300;
constexpr int KEY_END = 301;
constexpr int KEY_KP_0 = 302;   // KP_0..KP_9 are 302..311
constexpr int KEY_KP_DIVIDE = 312;
constexpr int KEY_KP_MULTIPLY = 313;
constexpr int KEY_KP_SUBTRACT = 314;
constexpr int KEY_KP_ADD = 315;
constexpr int KEY_KP_DECIMAL = 316;
constexpr int KEY_KP_EQUAL = 317;
constexpr int KEY_KP_ENTER = 318;
constexpr int KEY_KP_NUM_LOCK = 319;
constexpr int KEY_CAPS_LOCK = 320;
constexpr int KEY_SCROLL_LOCK = 321;
constexpr int KEY_PAUSE = 322;
constexpr int KEY_LSUPER = 323;
constexpr int KEY_RSUPER = 324;
constexpr int KEY_MENU = 325;
constexpr int KEY_LAST = KEY_MENU;

using WindowSizeFun = void (*)(int width, int height);
using KeyFun = void (*)(int key, int action);
using MouseButtonFun = void (*)(int button, int action);
using MousePosFun = void (*)(int x, int y);
// A request from the window system to close the window (its close button, or
// a window manager's WM_DELETE_WINDOW). The window stays open: the callback
// decides what happens, and closeWindow closes it.
using WindowCloseFun = void (*)();

// Returns false when no window system can be reached (no display).
bool init();
void terminate();

// Opens the window and makes its context current. Colour bits of 0 take the
// platform's default format; depth and stencil bits are requests, and the
// machine's best match is taken (Mesa offers 8 stencil bits for 16 asked).
// Returns false when no window could be opened.
bool openWindow(int width, int height, int redBits, int greenBits, int blueBits, int alphaBits,
                int depthBits, int stencilBits, int mode);
void closeWindow();
bool windowOpen();

void setWindowTitle(const char* title);
void getWindowSize(int* width, int* height);
// Asks the window system for a new size; the size callback reports it when it is applied.
void setWindowSize(int width, int height);
void swapInterval(int interval);
// Presents the frame, then polls events: every callback runs in here.
void swapBuffers();
void pollEvents();

// Registering a size callback calls it at once with the window's current size.
void setWindowSizeCallback(WindowSizeFun callback);
void setKeyCallback(KeyFun callback);
void setMouseButtonCallback(MouseButtonFun callback);
void setMousePosCallback(MousePosFun callback);
void setWindowCloseCallback(WindowCloseFun callback);

// PRESS or RELEASE for a key code of the table above.
int getKey(int key);
int getMouseButton(int button);
void getMousePos(int* x, int* y);
void setMousePos(int x, int y);
// The wheel counter: scroll steps added up since start, or since it was last set.
int getMouseWheel();
void setMouseWheel(int position);

void enable(int feature);
void disable(int feature);

// The GLFW 3 key code for one of ours, and back (KEY_UNKNOWN when there is none).
int keyToGlfw3(int key);
int keyFromGlfw3(int glfw3Key);

// What the key callback receives for a GLFW 3 key event: false for a repeat
// (key repeat was never enabled, so a held key reports one press) and for a
// key without a code of ours; else our key code and PRESS or RELEASE.
bool keyEventFromGlfw3(int glfw3Key, int glfw3Action, int* key, int* action);

}  // namespace glfw2
