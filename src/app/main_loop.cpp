#include "app/main_loop.h"

#include "app/game_clock.h"

bool running = true;

void stepWorld() {
    if (clockRunning) {
        clockNow = readCounter();
        writeClockText();
    }
}

void runMainLoop() {
    while (running) {
        renderFrame();
        fps = updateFps();
        writeFpsText(fps);
        if (stepDue()) {
            stepWorld();
            lastStepTime = readCounter();
        }
    }
}
