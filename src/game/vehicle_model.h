#pragma once
// The player's vehicle made from a model: the vehicle rolls on a wheel as wide
// as the model's first shape, a sphere, and turns its second shape with the
// wheel. The start-up makes it through vehicleFromModel, so that a model that
// cannot be the vehicle ends the start-up cleanly, with one line naming it,
// instead of the game crashing in the vehicle's first update.

class Character;
class GeActor;

// True when prototype has a physics actor whose first shape is a sphere and
// which has a second shape. Otherwise prints one line naming the model
// (modelName, as the model cache was asked for it) and returns false; a null
// prototype (the model could not be loaded) is refused the same way.
bool canBecomeVehicle(const GeActor* prototype, const char* modelName);

// The vehicle built from the prototype, which gives it its physics actor
// (the prototype stays with the model cache). Null after one line naming the
// model when canBecomeVehicle refuses it, or when the physics scene would not
// add the wheel shape (a static actor, say); the half-made vehicle is then
// deleted again with the actor it took.
Character* vehicleFromModel(GeActor* prototype, const char* modelName);
