#pragma once
// The game's single window and its OpenGL context. The size callback keeps the
// picture at the aspect ratio of the configured size and keeps `settings` up
// to date with the picture's size and the window's centre. A window is bent
// back to the aspect; a full-screen window keeps the screen's size, and the
// picture sits centred in it between bands of the clear colour.

#include "engine/settings.h"

class Window {
public:
    // Opens the window over the record (full screen by flag 0x1). When it cannot
    // be opened, prints "Could not create window" and terminates the window
    // layer; start-up notices through the GLEW initialisation that follows.
    explicit Window(Settings* record);
    // Closes the window.
    ~Window();

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
};

constexpr const char* WINDOW_TITLE = "Kuvo 1.0";

// The open window; created early in start-up, deleted in the shutdown tail.
extern Window* window;

// The record the window serves (always `settings`); the size callback has no
// other way to reach it.
extern Settings* windowSettings;

// The size callback: fits the picture to the window's current size (the
// reported one when no window is open; a queued report may be older) at the
// configured aspect ratio, stores the picture's size and the window's half in
// the settings, and sets the viewport to the picture. A window (not full
// screen) is asked for the picture's size when it has another.
void onWindowResize(int width, int height);

// The size onWindowResize stores for a reported size at the given aspect.
void fitToAspect(int reportedWidth, int reportedHeight, float aspect, int* width, int* height);

// Where the picture goes in a window of a given size.
struct WindowFit {
    int windowWidth, windowHeight;   // the window once fitted: bent to the picture, or kept in full screen
    int x, y;                        // the viewport's lower left corner in the window
    int width, height;               // the picture, at the configured aspect
};

// A window is bent to the picture, which fills it from (0, 0). A full-screen
// window keeps its size (asking would change the screen's video mode, or do
// nothing), so the picture is centred in it: the bands left over on either
// side are equal, or differ by one pixel, the extra pixel on the right or top.
WindowFit fitWindow(int windowWidth, int windowHeight, float aspect, bool fullscreen);
