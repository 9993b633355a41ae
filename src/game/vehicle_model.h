#pragma once
// Whether a model can become the player's vehicle: the vehicle rolls on a
// wheel as wide as the model's first shape, a sphere, and turns its second
// shape with the wheel. The start-up asks before it builds the vehicle, so a
// model without them ends the start-up cleanly instead of the game crashing.

class GeActor;

// True when prototype has a physics actor whose first shape is a sphere and
// which has a second shape. Otherwise prints one line naming the model
// (modelName, as the model cache was asked for it) and returns false; a null
// prototype (the model could not be loaded) is refused the same way.
bool canBecomeVehicle(const GeActor* prototype, const char* modelName);
