#pragma once
// The main loop: one rendered frame per pass, the frame-rate text refreshed
// every pass, and at most one fixed 0.02 s physics step per pass, taken only
// once more than a step length of real time has passed since the last one.
// The loop never sleeps and never catches up on lost steps.

// The loop runs while set; Esc clears it and the loop ends after that pass.
extern bool running;

// Draws one frame and presents it; the input callbacks run inside the swap.
void renderFrame();

// One physics step and the per-step update of the scene.
void stepWorld();

// One pass: a frame, the frame-rate text, and a physics step when one is due
// (after which the step interval starts again at the counter's reading).
void mainLoopPass();

// Runs passes until `running` is cleared.
void runMainLoop();
