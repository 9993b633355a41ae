#include "app/main_loop.h"

#include "app/game_clock.h"
#include "engine/ge_node.h"
#include "engine/ge_sorted_branch.h"
#include "physics/physx_wrapper.h"

bool running = true;

void stepWorld() {
    // Collect the step in flight; the contact and trigger reports run in here.
    physXWrapper.scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    // The transparent actors enter again, in this step's order, during the update walk.
    sortedBranch.clear();
    if (clockRunning) {
        clockNow = readCounter();
        writeClockText();
    }
    root.update();
    // Every change to the physics world is made by now.
    physXWrapper.scene->simulate(STEP_LENGTH);
    physXWrapper.scene->flushStream();
}

void mainLoopPass() {
    renderFrame();
    fps = updateFps();
    writeFpsText(fps);
    if (stepDue()) {
        stepWorld();
        lastStepTime = readCounter();
    }
}

void runMainLoop() {
    while (running) mainLoopPass();
}
