/*
 * Checks that a model's physics actor can carry the vehicle, builds the Character from it, and
 * deletes it again when no wheel shape was made; each refusal prints one line naming the model.
 */
#include "game/vehicle_model.h"

#include <cstdio>

#include "engine/ge_actor.h"
#include "game/character.h"

bool canBecomeVehicle(const GeActor* prototype, const char* modelName) {
    if (prototype == nullptr || prototype->actor == nullptr) {
        printf("Error: no model \"%s\" to build the vehicle from\n", modelName);
        return false;
    }
    const NxActor& actor = *prototype->actor;
    // The shape count is checked before shapes[0] is read.
    if (actor.getNbShapes() == 0 || actor.getShapes()[0]->isSphere() == nullptr) {
        printf("Error: model \"%s\" cannot be the vehicle: its first shape is not a sphere\n", modelName);
        return false;
    }
    if (actor.getNbShapes() < 2) {
        printf("Error: model \"%s\" cannot be the vehicle: it has no second shape\n", modelName);
        return false;
    }
    return true;
}

Character* vehicleFromModel(GeActor* prototype, const char* modelName) {
    if (!canBecomeVehicle(prototype, modelName)) return nullptr;
    auto* vehicle = new Character(*prototype);
    if (vehicle->wheel == nullptr) {
        printf("Error: model \"%s\" cannot be the vehicle: its wheel shape could not be made\n", modelName);
        // The destructor releases the actor taken from the prototype and both materials.
        delete vehicle;
        return nullptr;
    }
    return vehicle;
}
