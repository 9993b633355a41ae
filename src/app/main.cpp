// Kuvo's entry point: builds the game in a fixed order, runs the main loop and
// takes the game down again in a fixed order (app/startup.h). Every start-up
// failure prints its message and leaves through the common shutdown tail,
// which releases only what exists; such a run ends with exit code 1, a quit by
// Esc or by the window's close button with 0.

#include "app/main_loop.h"
#include "app/startup.h"

int main(int /*argc*/, char** /*argv*/) {
    if (!startUp()) {
        shutDownTail();
        return 1;
    }
    runMainLoop();
    shutDown();
    shutDownTail();
    return 0;
}
