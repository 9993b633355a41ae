#pragma once
// The keyboard and mouse callbacks, installed by start-up once the scene is
// built and removed at shutdown. They run inside the buffer swap at the end of
// each frame. The driving keys are not handled here: the vehicle polls them.

// The key callback: acts on presses only, never on releases.
void onKey(int key, int action);
