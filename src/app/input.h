#pragma once
// The keyboard and mouse callbacks and the window's close request, installed
// by start-up once the scene is built and removed at shutdown. They run inside
// the buffer swap at the end of each frame, while the physics scene may be
// simulating, so they change only settings, render state, the camera's angles
// and flags. The driving keys are not handled here: the vehicle polls them in
// its per-step update. Space only asks the vehicle to jump: the jump itself
// waits for the scene to be idle.

// The key callback: acts on presses only, never on releases.
void onKey(int key, int action);

// The mouse-button callback: the left button toggles whether the camera
// follows the steering, on its press and again on its release.
void onMouseButton(int button, int action);

// The pointer callback: mouse look at 400 pixels per radian, with the pointer
// held within 40 pixels of the window centre.
void onMouseMove(int x, int y);

// The window's close request (its close button): ends the game as Esc does,
// after the current pass, with the shutdown in its order.
void onWindowClose();

// How mouse look puts the pointer back at the window centre:
// glfw2::setMousePos by default. Tests replace it to see the call without the
// X server's pointer, which every program on a display shares.
using PointerMove = void (*)(int x, int y);
extern PointerMove movePointer;

// Mouse-look state between pointer events.
extern bool mouseArmed;
extern int lastX;
extern int lastY;
