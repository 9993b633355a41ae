#pragma once
// The game's start-up and shutdown, in the fixed orders the rest of the game
// relies on (the item callback registered and the vehicle built before the
// level import, the first physics step started and the clocks read last; the
// input callbacks removed before what they use goes, the physics world
// released before the window closes). main calls them around the main loop
// (app/main_loop.h); everything runs on the main thread.

// Builds the whole game in the working directory: window, physics, FBX
// reader, scene graph, vehicle, level, input and HUD, then starts the first
// physics step and the clocks. False after printing why; the caller then
// runs shutDownTail alone.
bool startUp();

// Undoes what the start-up set up for the loop: the pointer shown and the
// input callbacks removed first, then the textures, the message and
// frame-rate texts, the camera, the model cache and the FBX objects.
void shutDown();

// Releases whatever exists, in an order that is safe after any start-up
// failure: the trigger zones, the physics world (cooking library, scene,
// SDK), then the window and the window layer. The vehicle, the level and the
// remaining HUD texts and shader branch stay until the process ends.
void shutDownTail();
