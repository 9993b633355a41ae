#pragma once
// The game's single window and its OpenGL context. The size callback keeps the
// window at the aspect ratio of the configured size and keeps `settings` up to
// date with the window's size and centre.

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

// The size callback: bends the window's current size (the reported one when
// no window is open; a queued report may be older) back to the configured
// aspect ratio, stores it with its half in the settings, sets the viewport,
// and asks for the bent size when the window has another.
void onWindowResize(int width, int height);

// The size onWindowResize stores for a reported size at the given aspect.
void fitToAspect(int reportedWidth, int reportedHeight, float aspect, int* width, int* height);
