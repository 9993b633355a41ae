#include "app/main_loop.h"

#include "app/game_clock.h"
#include "engine/ge_node.h"

bool running = true;

void stepWorld() {
    if (clockRunning) {
        clockNow = readCounter();
        writeClockText();
    }
    root.update();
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
