#include "app/window.h"

#include <GL/glew.h>

#include <cstdio>

#include "platform/glfw/glfw2.h"

Window* window = nullptr;
Settings* windowSettings = nullptr;

Window::Window(Settings* record) {
    windowSettings = record;
    int mode = (record->flags & FLAG_FULLSCREEN) ? glfw2::FULLSCREEN : glfw2::WINDOW;
    // 16 stencil bits are asked for; the shadow passes count in what the machine gives.
    if (!glfw2::openWindow(static_cast<int>(record->width), static_cast<int>(record->height),
                           0, 0, 0, 0, 16, 16, mode)) {
        printf("Could not create window");
        fflush(stdout);
        glfw2::terminate();
    }
    // Without a window these do nothing; start-up then stops at GLEW.
    if (glfw2::windowOpen()) {
        glViewport(0, 0, static_cast<GLsizei>(record->width), static_cast<GLsizei>(record->height));
    }
    glfw2::setWindowTitle(WINDOW_TITLE);
    glfw2::setWindowSizeCallback(onWindowResize);
    glfw2::swapInterval(0);
}

Window::~Window() {
    glfw2::closeWindow();
}

void fitToAspect(int reportedWidth, int reportedHeight, float aspect, int* width, int* height) {
    // A height of 0 makes the ratio infinite (or NaN for 0 by 0); both fall
    // through to a 0 by 0 size without a division fault.
    float ratio = (static_cast<float>(reportedWidth) / static_cast<float>(reportedHeight)) / aspect;
    if (ratio > 1.0f) {
        *width = static_cast<int>(static_cast<float>(reportedHeight) * aspect + 0.5f);
        *height = reportedHeight;
    } else {
        *width = reportedWidth;
        *height = static_cast<int>(static_cast<float>(reportedWidth) / aspect + 0.5f);
    }
}

WindowFit fitWindow(int windowWidth, int windowHeight, float aspect, bool fullscreen) {
    WindowFit fit{};
    fitToAspect(windowWidth, windowHeight, aspect, &fit.width, &fit.height);
    if (fullscreen) {
        fit.windowWidth = windowWidth;
        fit.windowHeight = windowHeight;
        fit.x = (windowWidth - fit.width) / 2;
        fit.y = (windowHeight - fit.height) / 2;
    } else {
        fit.windowWidth = fit.width;
        fit.windowHeight = fit.height;
    }
    return fit;
}

void onWindowResize(int reportedWidth, int reportedHeight) {
    Settings* record = windowSettings;
    // Sizes asked for back to back arrive as a queue of reports, each older
    // than the window's size by the time it is handled. Bending an old report
    // and setting it would undo the newer size, whose own report would then
    // undo ours, for good, inside the event poll. So the size the window has
    // now is the one bent and kept; the report stands in only without a window.
    int currentWidth = reportedWidth, currentHeight = reportedHeight;
    if (glfw2::windowOpen()) glfw2::getWindowSize(&currentWidth, &currentHeight);
    const bool fullscreen = (record->flags & FLAG_FULLSCREEN) != 0;
    const WindowFit fit = fitWindow(currentWidth, currentHeight, record->aspect, fullscreen);
    // The settings hold the picture's size, which the HUD places its texts
    // in, and the window's centre, where the pointer is held.
    record->width = static_cast<uint32_t>(fit.width);
    record->height = static_cast<uint32_t>(fit.height);
    record->halfWidth = fit.windowWidth / 2;
    record->halfHeight = fit.windowHeight / 2;
    if (glfw2::windowOpen()) glViewport(fit.x, fit.y, fit.width, fit.height);

    // The window system reports the corrected size through this same callback,
    // which then finds nothing left to change. A full-screen window is never
    // asked: it keeps the screen's size.
    if (currentWidth != fit.windowWidth || currentHeight != fit.windowHeight) {
        glfw2::setWindowSize(fit.windowWidth, fit.windowHeight);
    }
}
